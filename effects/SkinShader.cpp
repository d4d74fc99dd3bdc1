#include "effects/SkinShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(SkinShader)

void SkinShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void SkinShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
