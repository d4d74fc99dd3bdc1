#include "effects/BlurHorizontalShader.h"

#include "effects/FamilyShaderRegistration.h"

HALC_FAMILY_SHADER(BlurHorizontalShader)

void BlurHorizontalShader::PreRender(const ShaderMaterial*) const {}

void BlurHorizontalShader::PostRender(const ShaderMaterial*) const {}
