/*
 * Has no cached set-up, so a draw inherits the combiner stages left by earlier draws; only the
 * diffuse texture is bound before and unbound after.
 */
#include "engine/shaders/MultisampleAntiAliasingShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "engine/shaders/EngineShaderSetUp.h"

VORTANE_AUTO_REGISTER(Shader, MultisampleAntiAliasingShader)

void MultisampleAntiAliasingShader::PreRender(const ShaderMaterial* material) const {
    EngineShaderSetUp::BindDiffuse(material);
}

void MultisampleAntiAliasingShader::PostRender(const ShaderMaterial* material) const {
    EngineShaderSetUp::UnbindDiffuse(material);
}
