/*
 * Registers a shader whose own render hooks are empty, so it programs nothing around a draw.
 */
#include "effects/BlurHorizontalShader.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(Shader, BlurHorizontalShader)

void BlurHorizontalShader::PreRender(const ShaderMaterial*) const {}

void BlurHorizontalShader::PostRender(const ShaderMaterial*) const {}
