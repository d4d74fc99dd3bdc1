#include "effects/TextureScatteringShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/MaterialSlotBinding.h"

HALC_FAMILY_SHADER(TextureScatteringShader)

void TextureScatteringShader::PreRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Bind(material, 0, 0);
}

void TextureScatteringShader::PostRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Unbind(material, 0, 0);
}
