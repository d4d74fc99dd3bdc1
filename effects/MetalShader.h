#pragma once
// Metal surfaces: diffuse x light map x 2 (x the shadow with "Render
// shadows?"), blended toward a sphere-mapped reflection ("Cubemap") by
// "Reflection intensity". Four coordinates and four stages in either case.
#include "engine/shaders/Shader.h"

class MetalShader : public Shader {
public:
    // Slot 0 on unit 0, slot 5 on unit 1, slot 6 on unit 2 (each when present).
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
