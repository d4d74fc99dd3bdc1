/*
 * Binds the material's slot 0 to unit 0 for the draw, then releases that same pair in PostRender.
 */
#include "effects/ReflectionShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/MaterialSlotBinding.h"

HALC_FAMILY_SHADER(ReflectionShader)

void ReflectionShader::PreRender(const ShaderMaterial* material) const { MaterialSlotBinding::Bind(material, 0, 0); }

void ReflectionShader::PostRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Unbind(material, 0, 0);
}
