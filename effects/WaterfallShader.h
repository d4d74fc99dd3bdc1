#pragma once
// Waterfalls: three layers of two textures scrolling at their own speeds
// ("Diffuse2" by "UV translation 2" at the bottom, "Diffuse1" by "UV
// translation 1" and "UV translation 0" over it, each blended by its alpha),
// lit by the light map (slot 5) and drawn alpha-blended. The only shader of
// the family that pushes render states; PostRender pops them.
#include "base/math/Vector2.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/shaders/Shader.h"

class WaterfallShader : public Shader {
public:
    WaterfallShader() = default;
    // A clone starts with no pushed states of its own: it must never pop
    // the states its source pushed.
    WaterfallShader(const WaterfallShader& other) : Shader(other) {}
    // Slot 0 on unit 0, slot 1 on unit 1, slot 5 on unit 2 (each when
    // present); pushes blending by source alpha; advances the three scroll
    // offsets by the frame's time step (once per batch drawn).
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;

    // The offsets every waterfall batch shares; never wrapped (the textures
    // repeat).
    static const Vector2& GetUvTranslation(unsigned layer) { return uvTranslation[layer < 3 ? layer : 2]; }

private:
    // The render states pushed in PreRender, popped in PostRender.
    mutable RenderStatesBuffer renderStates;
    static inline Vector2 uvTranslation[3] = {Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f)};
};
