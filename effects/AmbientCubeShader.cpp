#include "effects/AmbientCubeShader.h"

#include "effects/FamilyShaderRegistration.h"

HALC_FAMILY_SHADER(AmbientCubeShader)

void AmbientCubeShader::PreRender(const ShaderMaterial*) const {}

void AmbientCubeShader::PostRender(const ShaderMaterial*) const {}
