/*
 * Registers a shader that neither sets up nor restores anything around a draw.
 */
#include "effects/BlurVerticalShader.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(Shader, BlurVerticalShader)

void BlurVerticalShader::PreRender(const ShaderMaterial*) const {}

void BlurVerticalShader::PostRender(const ShaderMaterial*) const {}
