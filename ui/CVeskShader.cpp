/*
 * Sets up the graphics processor for the panel renderer's draws, using the values in
 * CVeskShaderMaterial. PreRender binds the textures, chooses where texture coordinates come from
 * and programs four combiner stages, each feeding the next: vertex colour times current colour,
 * times texture, times multipliers, plus offsets. PostRender switches the colour channel off and
 * unbinds the same textures, so the material must keep them unchanged between the two calls.
 */
#include "ui/CVeskShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "base/math/Vector4.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"
#include "ui/CVeskShaderMaterial.h"

namespace {
using CVeskShaderClass = CVesk::CVeskShader;

constexpr GXTevStageID kCVeskStage1 = GXTevStageID(1);
constexpr GXTevStageID kCVeskStage2 = GXTevStageID(2);
constexpr GXTevStageID kCVeskStage3 = GXTevStageID(3);

// Transform multipliers above 1 and negative offsets reach the material
// as they are: clamp first, so no component wraps or turns unsigned.
u8 CVeskShaderComponent(float v) {
    // Written as a negated test so that NaN gives 0 as well. A multiplier of 2 becomes 255, an
    // offset of -0.25 becomes 0, and 0.5 becomes 127 because the fraction is cut off.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return u8(v * 255.0f);
}

void CVeskShaderBind(TextureBase<TextureImpl>* texture, unsigned map) {
    TextureImpl* impl = texture != nullptr ? texture->GetImpl() : nullptr;
    // Without a texture the map is left as it was, not cleared.
    if (impl != nullptr) TextureUnit::Bind(map, impl->GetTexObj(), impl);
}

void CVeskShaderUnbind(TextureBase<TextureImpl>* texture, unsigned map) {
    TextureImpl* impl = texture != nullptr ? texture->GetImpl() : nullptr;
    if (impl != nullptr) impl->Unbind(map);
}

void CVeskShaderStage(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d,
                      GXTevAlphaArg aa, GXTevAlphaArg ab, GXTevAlphaArg ac, GXTevAlphaArg ad) {
    // A stage computes d + (1 - c) x a + c x b, so with a and d at zero it is a plain product of b
    // and c.
    GXSetTevColorIn(stage, a, b, c, d);
    GXSetTevAlphaIn(stage, aa, ab, ac, ad);
    // No bias, no scaling, and the result is clamped. It goes to the register that the next stage
    // reads as CPREV and APREV.
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}
}  // namespace

// The quoted name is the one CVeskRenderer passes to CreateShader, so the two must stay the same.
VORTANE_AUTO_REGISTER_NAMED(Shader, CVeskShaderClass, CVESK_VeskShader, "CVESK_VeskShader")

namespace CVesk {

GXColor CVeskShader::ToRegister(const Vector4& v) {
    return GXColor{CVeskShaderComponent(v.x), CVeskShaderComponent(v.y), CVeskShaderComponent(v.z),
                   CVeskShaderComponent(v.w)};
}

void CVeskShader::PreRenderFlags(const ShaderMaterial*) {}
void CVeskShader::CachedPreRender() const {}

void CVeskShader::PreRender(const ShaderMaterial* base) const {
    // The cast is unchecked: this shader may only be used with a CVeskShaderMaterial.
    const auto* material = static_cast<const CVeskShaderMaterial*>(base);
    if (material == nullptr) return;
    CVeskShaderBind(material->destinationTexture, 0);
    // Map 1 is the one the texture stage samples below.
    CVeskShaderBind(material->GetTexture(), 1);

    GXSetNumChans(1);
    // Lighting is off and the material source is the vertex, so the rasterised colour is the
    // vertex colour itself.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    const bool textured = material->textured;
    GXSetNumTexGens(textured ? 1 : 0);
    if (textured) {
        if (material->coordinatesFromPosition) {
            const Matrix4& t = material->textureMatrix;
            // A 2x4 load reads only the first two rows. The renderer sends z as 1, so s = m0 x +
            // m1 y + m2 + m3: with m0 = 0.01, m2 = 0, m3 = 0.5 and x + m1 y reduced to x = 50, s
            // is 1.
            Mtx m = {{t.m[0], t.m[1], t.m[2], t.m[3]}, {t.m[4], t.m[5], t.m[6], t.m[7]}, {0, 0, 1, 0}};
            GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX2x4);
            GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_POS, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
        } else {
            GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
        }
    }
    GXSetNumIndStages(0);
    // The count stays at four without a texture too, which is why the texture stage then has to
    // hand its input on.
    GXSetNumTevStages(4);
    for (int s = 0; s < 4; ++s) GXSetTevDirect(GXTevStageID(s));

    // Vertex colour x current colour (register 2).
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    CVeskShaderStage(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_RASC, GX_CC_C2, GX_CC_ZERO, GX_CA_ZERO, GX_CA_RASA, GX_CA_A2,
                     GX_CA_ZERO);
    // x texture, or passed on.
    if (textured) {
        GXSetTevOrder(kCVeskStage1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
        CVeskShaderStage(kCVeskStage1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO, GX_CA_ZERO, GX_CA_TEXA,
                         GX_CA_APREV, GX_CA_ZERO);
    } else {
        GXSetTevOrder(kCVeskStage1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
        // With b and c at zero only d is left, the previous stage's result.
        CVeskShaderStage(kCVeskStage1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV, GX_CA_ZERO, GX_CA_ZERO,
                         GX_CA_ZERO, GX_CA_APREV);
    }
    // x multipliers (register 0).
    GXSetTevOrder(kCVeskStage2, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    CVeskShaderStage(kCVeskStage2, GX_CC_ZERO, GX_CC_CPREV, GX_CC_C0, GX_CC_ZERO, GX_CA_ZERO, GX_CA_APREV, GX_CA_A0,
                     GX_CA_ZERO);
    // + vertex alpha x offsets (register 1).
    GXSetTevOrder(kCVeskStage3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    // The offset is weighted by vertex alpha: an offset of 100 adds about 50 at alpha 128 and
    // nothing at alpha 0. The sum stops at 255.
    CVeskShaderStage(kCVeskStage3, GX_CC_ZERO, GX_CC_C1, GX_CC_RASA, GX_CC_CPREV, GX_CA_ZERO, GX_CA_A1, GX_CA_RASA,
                     GX_CA_APREV);

    // Multipliers, offsets and current colour go to the registers that the stages above read as
    // C0, C1 and C2.
    GXSetTevColor(GX_TEVREG0, ToRegister(material->multipliers));
    GXSetTevColor(GX_TEVREG1, ToRegister(material->offsets));
    GXSetTevColor(GX_TEVREG2, ToRegister(material->color));
}

void CVeskShader::PostRender(const ShaderMaterial* base) const {
    GXSetNumChans(0);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    const auto* material = static_cast<const CVeskShaderMaterial*>(base);
    // The channel reset above needs no material, so it is done even when there is none to unbind.
    if (material == nullptr) return;
    CVeskShaderUnbind(material->destinationTexture, 0);
    CVeskShaderUnbind(material->GetTexture(), 1);
}

}  // namespace CVesk
