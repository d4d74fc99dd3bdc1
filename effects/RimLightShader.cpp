#include "effects/RimLightShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(RimLightShader)

void RimLightShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void RimLightShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
