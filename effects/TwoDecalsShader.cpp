#include "effects/TwoDecalsShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(TwoDecalsShader)

void TwoDecalsShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void TwoDecalsShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
