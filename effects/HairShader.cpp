#include "effects/HairShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(HairShader)

void HairShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void HairShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
