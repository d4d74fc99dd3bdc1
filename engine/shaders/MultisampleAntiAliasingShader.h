#pragma once
// Binds the material's slot-0 texture and draws with whatever pipeline set-up
// is in place (it has no set-up of its own).
#include "engine/shaders/Shader.h"

class MultisampleAntiAliasingShader : public Shader {
public:
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
