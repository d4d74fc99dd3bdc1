#include "effects/ReflectionShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(ReflectionShader)

void ReflectionShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void ReflectionShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
