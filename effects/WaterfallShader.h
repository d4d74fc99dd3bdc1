#pragma once
// Waterfalls: three scrolling layers of two textures, lit by a light map, alpha blended.
#include "engine/device/RenderStatesBuffer.h"
#include "engine/shaders/Shader.h"

class WaterfallShader : public Shader {
public:
    WaterfallShader() = default;
    // A clone starts with no pushed states of its own: it must never pop
    // the states its source pushed.
    WaterfallShader(const WaterfallShader& other) : Shader(other) {}
    // Interim set-up (slot 0 as the engine's texture shader draws it): the
    // full pipeline set-up comes later.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;

private:
    // The render states pushed in PreRender, popped in PostRender.
    mutable RenderStatesBuffer renderStates;
};
