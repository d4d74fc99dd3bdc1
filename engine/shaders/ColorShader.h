#pragma once
// Draws the rasterised colour and alpha.
#include "engine/shaders/Shader.h"

class ColorShader : public Shader {
public:
    void CachedPreRender() const override;
};
