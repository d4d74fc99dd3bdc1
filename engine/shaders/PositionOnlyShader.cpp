/*
 * Feeds constant zero to every colour and alpha input of the combiner and binds no texture, so the
 * material has no influence here.
 */
#include "engine/shaders/PositionOnlyShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "engine/shaders/EngineShaderSetUp.h"

VORTANE_AUTO_REGISTER(Shader, PositionOnlyShader)

void PositionOnlyShader::CachedPreRender() const {
    static const GXTevColorArg kColor[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO};
    static const GXTevAlphaArg kAlpha[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO};
    EngineShaderSetUp::Apply(1, false, kColor, kAlpha);
}
