#pragma once
// The level's sky: opaque, without fog; its matrices turn with the level's clouds.
#include "engine/device/RenderStatesBuffer.h"
#include "engine/models/GimgBatchTypeHandler.h"

class EnvironmentLevel;

class SkyTypeHandler : public GimgBatchTypeHandler {
public:
    explicit SkyTypeHandler(EnvironmentLevel* level_) : level(level_) {}  // not owned

    // Name holding "sky"; the mesh's matrix is handed to the level first.
    bool IsType(GimgMesh* mesh) const override;
    void PreRender() override;
    void PostRender() override { states.Reset(); }
    unsigned GetPriority() const override { return 1000u; }

    RenderStatesBuffer states;

private:
    EnvironmentLevel* level;
};
