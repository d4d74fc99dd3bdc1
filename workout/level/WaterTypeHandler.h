#pragma once
// The level's water and ocean meshes: each accepted mesh tells the level which water it needs.
#include "engine/device/RenderStatesBuffer.h"
#include "engine/models/GimgBatchTypeHandler.h"

class EnvironmentLevel;

class WaterTypeHandler : public GimgBatchTypeHandler {
public:
    explicit WaterTypeHandler(EnvironmentLevel* level_) : level(level_) {}  // not owned

    // A mesh that needs water; the level is told which (the last call wins).
    bool IsType(GimgMesh* mesh) const override;
    void PreRender() override;
    void PostRender() override { states.Reset(); }
    unsigned GetPriority() const override { return 10000u; }

    RenderStatesBuffer states;

private:
    EnvironmentLevel* level;
};
