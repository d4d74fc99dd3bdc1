#include "effects/EyeLightPassShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(EyeLightPassShader)

void EyeLightPassShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void EyeLightPassShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
