#include "effects/WaterGroundShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(WaterGroundShader)

void WaterGroundShader::PreRenderFlags(const ShaderMaterial*) {}

void WaterGroundShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void WaterGroundShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
