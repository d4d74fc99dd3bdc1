/*
 * Declares the batch handler that changes the cull state in PreRender and puts it back through its
 * states buffer in PostRender.
 */
#pragma once
// Level meshes drawn from both sides (material class 2).
#include "engine/device/RenderStatesBuffer.h"
#include "engine/models/GimgBatchTypeHandler.h"

class OpaqueDoubleSidedTypeHandler : public GimgBatchTypeHandler {
public:

    bool IsType(GimgMesh* mesh) const override;
    void PreRender() override;
    void PostRender() override { states.Reset(); }
    unsigned GetPriority() const override { return 0u; }

    RenderStatesBuffer states;
};
