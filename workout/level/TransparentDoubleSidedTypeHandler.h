#pragma once
// Alpha-tested level meshes seen from both sides: material class 3, leaves and flowers.
#include "engine/device/RenderStatesBuffer.h"
#include "engine/models/GimgBatchTypeHandler.h"

class TransparentDoubleSidedTypeHandler : public GimgBatchTypeHandler {
public:

    bool IsType(GimgMesh* mesh) const override;
    void PreRender() override;
    void PostRender() override { states.Reset(); }
    unsigned GetPriority() const override { return 0u; }

    RenderStatesBuffer states;
};
