/*
 * Sets the GX state of the second blur pass: the shared set-up first, then the tint and the fade
 * level in two TEV registers that the stage's inputs read.
 */
#include "ui/CVeskFilterBlurShaderVertical.h"

#include "base/core/VortaneAutoRegister.h"
#include "base/math/Vector4.h"
#include "platform/gx/GX.h"
#include "ui/CVeskFilterBlurMaterial.h"
#include "ui/CVeskShader.h"

namespace {
using CVeskBlurVerticalClass = CVesk::CVeskFilterBlurShaderVertical;
}  // namespace

VORTANE_AUTO_REGISTER_NAMED(Shader, CVeskBlurVerticalClass, CVESK_VeskFilterBlurShaderVertical,
                            "CVESK_VeskFilterBlurShaderVertical")

namespace CVesk {

void CVeskFilterBlurShaderVertical::CachedPreRender() const {}

void CVeskFilterBlurShaderVertical::PreRender(const ShaderMaterial* base) const {
    BlurPassSetUp(base);
    const auto* material = static_cast<const CVeskFilterBlurMaterial*>(base);
    // Without a material the tint and alpha are zero, so the picture stays untinted and the output
    // alpha is 0.
    const Color tint = material != nullptr ? material->tint : Color(0.0f, 0.0f, 0.0f, 0.0f);
    const float alpha = material != nullptr ? material->alpha : 0.0f;
    // The stage below reads this register as C0 and A0, and the next one as A1. With a black tint
    // of alpha 0.25, a texel of 0.8 becomes 0.8 x 0.75 = 0.6.
    GXSetTevColor(GX_TEVREG0, CVeskShader::ToRegister(Vector4(tint.r, tint.g, tint.b, tint.a)));
    GXSetTevColor(GX_TEVREG1, CVeskShader::ToRegister(Vector4(0.0f, 0.0f, 0.0f, alpha)));
    // texture x (1 - tint alpha) + tint x tint alpha.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_TEXC, GX_CC_C0, GX_CC_A0, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A1);
}

void CVeskFilterBlurShaderVertical::PostRender(const ShaderMaterial* material) const { BlurPassUnbind(material); }

}  // namespace CVesk
