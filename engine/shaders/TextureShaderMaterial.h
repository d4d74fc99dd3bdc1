#pragma once
// The engine's material "TextureShaderMaterial": the diffuse texture in slot 0.
#include "engine/shaders/ShaderMaterial.h"

class TextureShaderMaterial : public ShaderMaterial {
public:
    TextureShaderMaterial();
};
