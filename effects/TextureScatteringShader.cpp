/*
 * Binds material slot 0 to unit 0 before drawing and unbinds the same pair afterwards, so the two
 * calls must keep matching numbers.
 */
#include "effects/TextureScatteringShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "effects/MaterialSlotBinding.h"

VORTANE_AUTO_REGISTER(Shader, TextureScatteringShader)

void TextureScatteringShader::PreRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Bind(material, 0, 0);
}

void TextureScatteringShader::PostRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Unbind(material, 0, 0);
}
