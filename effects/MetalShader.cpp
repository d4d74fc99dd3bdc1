#include "effects/MetalShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(MetalShader)

void MetalShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void MetalShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
