#include "effects/OneDecalShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(OneDecalShader)

void OneDecalShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void OneDecalShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
