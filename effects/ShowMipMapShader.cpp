/*
 * Binds texture slot 0 when the material needs it and passes its texels through one TEV stage
 * unchanged, without lighting or vertex colour.
 */
#include "effects/ShowMipMapShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "effects/MaterialSlotBinding.h"
#include "platform/gx/GX.h"

VORTANE_AUTO_REGISTER(Shader, ShowMipMapShader)

namespace {
// Shared by PreRender and PostRender so that a bind and its unbind depend on the same condition.
// The null test has to come first.
bool ShowMipMapShowsSlot0(const ShaderMaterial* material) {
    return material != nullptr && material->NeedsTexture(0);
}
}  // namespace

void ShowMipMapShader::PreRender(const ShaderMaterial* material) const {
    if (ShowMipMapShowsSlot0(material)) MaterialSlotBinding::Bind(material, 0, 0);
    // The identity matrix passes the vertex's first texture coordinate through untouched.
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    // Zero in the first three inputs leaves d, the texel, as the stage's result.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetNumTexGens(1);
    GXSetNumTevStages(1);
    GXSetNumIndStages(0);
}

void ShowMipMapShader::PostRender(const ShaderMaterial* material) const {
    if (ShowMipMapShowsSlot0(material)) MaterialSlotBinding::Unbind(material, 0, 0);
}
