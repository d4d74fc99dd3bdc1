#pragma once
// The level's glass: blended over what is behind it.
#include "engine/device/RenderStatesBuffer.h"
#include "engine/models/GimgBatchTypeHandler.h"

class GlassTypeHandler : public GimgBatchTypeHandler {
public:

    bool IsType(GimgMesh* mesh) const override;
    void PreRender() override;
    void PostRender() override { states.Reset(); }
    unsigned GetPriority() const override { return 1000u; }

    RenderStatesBuffer states;
};
