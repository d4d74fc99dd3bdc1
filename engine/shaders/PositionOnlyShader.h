#pragma once
// Draws zero colour and alpha (depth and stencil-like passes).
#include "engine/shaders/Shader.h"

class PositionOnlyShader : public Shader {
public:
    void CachedPreRender() const override;
};
