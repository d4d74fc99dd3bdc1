#include "effects/BlurVerticalShader.h"

#include "effects/FamilyShaderRegistration.h"

HALC_FAMILY_SHADER(BlurVerticalShader)

void BlurVerticalShader::PreRender(const ShaderMaterial*) const {}

void BlurVerticalShader::PostRender(const ShaderMaterial*) const {}
