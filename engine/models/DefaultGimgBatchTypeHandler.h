#pragma once
// Receives the meshes no other handler takes; draws them without blending.
#include "engine/device/RenderStatesBuffer.h"
#include "engine/models/GimgBatchTypeHandler.h"

class DefaultGimgBatchTypeHandler : public GimgBatchTypeHandler {
public:
    // Claims nothing: the queue falls back to it.
    bool IsType(GimgMesh*) const override { return false; }
    void PreRender() override;
    void PostRender() override;

    RenderStatesBuffer states;
};
