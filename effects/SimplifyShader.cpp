#include "effects/SimplifyShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/InterimShaderSetUp.h"

HALC_FAMILY_SHADER(SimplifyShader)

void SimplifyShader::PreRenderFlags(const ShaderMaterial* material) {
    hasLightMap = material != nullptr && material->GetTexture(5) != nullptr;
}

void SimplifyShader::PreRender(const ShaderMaterial* material) const { InterimShaderSetUp::PreRender(material); }

void SimplifyShader::PostRender(const ShaderMaterial* material) const { InterimShaderSetUp::PostRender(material); }
