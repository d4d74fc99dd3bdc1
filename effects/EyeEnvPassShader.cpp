#include "effects/EyeEnvPassShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(EyeEnvPassShader)

void EyeEnvPassShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void EyeEnvPassShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
