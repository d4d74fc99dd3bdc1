#pragma once
// The engine's material "ColorShaderMaterial": no parameters, no textures.
#include "engine/shaders/ShaderMaterial.h"

class ColorShaderMaterial : public ShaderMaterial {
public:
    ColorShaderMaterial();
};
