/*
 * Programs a single TEV stage that outputs one constant colour, so the caster appears as a uniform
 * silhouette.
 */
#include "effects/ShadowCasterShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "effects/DirectionalLight.h"
#include "effects/ShaderColor.h"
#include "platform/gx/GX.h"

VORTANE_AUTO_REGISTER(Shader, ShadowCasterShader)

void ShadowCasterShader::PreRender(const ShaderMaterial*) const {
    const DirectionalLight* light = DirectionalLight::Get();
    // Without a directional light the default colour keeps the pass defined.
    const Color& shadow = light != nullptr ? light->shadowColor : DirectionalLight::DEFAULT_SHADOW_COLOR;
    GXSetNumChans(1);
    GXSetNumTexGens(0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevColor(GX_TEVREG0, ShaderColor::ToGX(shadow));
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    // A stage computes d plus a blend of a and b by c. With the first three inputs zero, only d,
    // the register loaded above, remains.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetNumTevStages(1);
    GXSetNumIndStages(0);
}

// PreRender binds no texture, so there is nothing to release.
void ShadowCasterShader::PostRender(const ShaderMaterial*) const {}
