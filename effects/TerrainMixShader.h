#pragma once
// Terrain: two diffuse textures blended by the vertex alpha, then the light map.
#include "engine/shaders/Shader.h"

class TerrainMixShader : public Shader {
public:
    // Binds the material's textures (present slots only) and programs the stages.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
