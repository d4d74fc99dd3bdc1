#pragma once
// The level's pool basin, drawn in a pass of its own.
#include "engine/device/RenderStatesBuffer.h"
#include "engine/models/GimgBatchTypeHandler.h"

class PoolTypeHandler : public GimgBatchTypeHandler {
public:

    bool IsType(GimgMesh* mesh) const override;
    void PreRender() override;
    void PostRender() override { states.Reset(); }
    unsigned GetPriority() const override { return 1000u; }

    RenderStatesBuffer states;
};
