#pragma once
// Terrain: two diffuse textures blended by the vertex alpha, then the light map.
#include "engine/shaders/Shader.h"

class TerrainMixShader : public Shader {
public:
    // Interim set-up (slot 0 as the engine's texture shader draws it): the
    // full pipeline set-up comes later.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
