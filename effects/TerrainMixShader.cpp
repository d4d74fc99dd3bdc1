#include "effects/TerrainMixShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(TerrainMixShader)

void TerrainMixShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void TerrainMixShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
