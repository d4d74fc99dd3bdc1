#pragma once
// The engine's material "TextureColorShaderMaterial": the diffuse texture in slot 0, times the vertex colour.
#include "engine/shaders/ShaderMaterial.h"

class TextureColorShaderMaterial : public ShaderMaterial {
public:
    TextureColorShaderMaterial();
};
