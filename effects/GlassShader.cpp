#include "effects/GlassShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(GlassShader)

void GlassShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void GlassShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
