#include "effects/CausticShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(CausticShader)

void CausticShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void CausticShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
