/*
 * Registers a shader whose two render callbacks are both empty.
 */
#include "effects/AmbientCubeShader.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(Shader, AmbientCubeShader)

void AmbientCubeShader::PreRender(const ShaderMaterial*) const {}

void AmbientCubeShader::PostRender(const ShaderMaterial*) const {}
