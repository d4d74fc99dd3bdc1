#pragma once
// The level's clouds: blended without fog; their matrices turn with the level's clouds.
#include "engine/device/RenderStatesBuffer.h"
#include "engine/models/GimgBatchTypeHandler.h"

class EnvironmentLevel;

class CloudsTypeHandler : public GimgBatchTypeHandler {
public:
    explicit CloudsTypeHandler(EnvironmentLevel* level_) : level(level_) {}  // not owned

    // Name holding "cloud"; the mesh's matrix is handed to the level first.
    bool IsType(GimgMesh* mesh) const override;
    void PreRender() override;
    void PostRender() override { states.Reset(); }
    unsigned GetPriority() const override { return 1000u; }

    RenderStatesBuffer states;

private:
    EnvironmentLevel* level;
};
