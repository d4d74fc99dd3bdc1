#pragma once
// The material of AmbientCubeShader: no textures and no tunables.
#include "engine/shaders/ShaderMaterial.h"

class AmbientCubeShaderMaterial : public ShaderMaterial {
public:
    AmbientCubeShaderMaterial();
};
