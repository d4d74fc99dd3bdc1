#pragma once
// The material of DirectionalLightShader (class name "LightShaderMaterial"):
// the texture in slot 0.
#include "engine/shaders/ShaderMaterial.h"

class DirectionalLightShaderMaterial : public ShaderMaterial {
public:
    DirectionalLightShaderMaterial();
};
