#pragma once
// Stands in for a shader the factory could not make: black, zero alpha.
#include "engine/shaders/Shader.h"

class MissingShader : public Shader {
public:
    void CachedPreRender() const override;
};
