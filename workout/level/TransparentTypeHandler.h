/*
 * PreRender fills the state buffer and PostRender resets it, so the two belong in that order
 * around a batch.
 */
#pragma once
// Alpha-tested level meshes (material class 1).
#include "engine/device/RenderStatesBuffer.h"
#include "engine/models/GimgBatchTypeHandler.h"

class TransparentTypeHandler : public GimgBatchTypeHandler {
public:

    bool IsType(GimgMesh* mesh) const override;
    void PreRender() override;
    void PostRender() override { states.Reset(); }
    unsigned GetPriority() const override { return 0u; }

    RenderStatesBuffer states;
};
