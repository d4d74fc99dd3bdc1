/*
 * Registers the shader and sets up one untextured stage with one colour channel.
 */
#include "engine/shaders/ColorShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "engine/shaders/EngineShaderSetUp.h"

VORTANE_AUTO_REGISTER(Shader, ColorShader)

void ColorShader::CachedPreRender() const {
    // The stage computes d plus a blend of a and b by c, so zeros leave d.
    static const GXTevColorArg kColor[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC};
    static const GXTevAlphaArg kAlpha[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA};
    EngineShaderSetUp::Apply(1, false, kColor, kAlpha);
}
