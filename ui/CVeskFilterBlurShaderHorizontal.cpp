/*
 * Sets the GX state of the first blur pass and defines the set-up and unbinding that the vertical
 * pass calls as well. BlurPassSetUp binds the picture and configures one TEV stage, after which
 * the PreRender of the pass picks that stage's colour and alpha inputs. PostRender releases the
 * binding and needs the same material to find the texture.
 */
#include "ui/CVeskFilterBlurShaderHorizontal.h"

#include "base/core/VortaneAutoRegister.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"
#include "ui/CVeskFilterBlurMaterial.h"
#include "ui/CVeskShader.h"

namespace {
using CVeskBlurHorizontalClass = CVesk::CVeskFilterBlurShaderHorizontal;
}  // namespace

VORTANE_AUTO_REGISTER_NAMED(Shader, CVeskBlurHorizontalClass, CVESK_VeskFilterBlurShaderHorizontal,
                            "CVESK_VeskFilterBlurShaderHorizontal")

namespace CVesk {

void BlurPassSetUp(const ShaderMaterial* base) {
    const auto* material = static_cast<const CVeskFilterBlurMaterial*>(base);
    TextureBase<TextureImpl>* texture = material != nullptr ? material->GetTexture() : nullptr;
    // Without a material, texture or implementation nothing is bound, but the stage state below is
    // still set.
    if (texture != nullptr && texture->GetImpl() != nullptr)
        TextureUnit::Bind(0, texture->GetImpl()->GetTexObj(), texture->GetImpl());
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    // The identity matrix passes the vertex's texture coordinate through unchanged.
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumIndStages(0);
    GXSetNumTevStages(1);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

void BlurPassUnbind(const ShaderMaterial* base) {
    const auto* material = static_cast<const CVeskFilterBlurMaterial*>(base);
    TextureBase<TextureImpl>* texture = material != nullptr ? material->GetTexture() : nullptr;
    if (texture != nullptr && texture->GetImpl() != nullptr) texture->GetImpl()->Unbind(0);
}

void CVeskFilterBlurShaderHorizontal::CachedPreRender() const {}

void CVeskFilterBlurShaderHorizontal::PreRender(const ShaderMaterial* material) const {
    BlurPassSetUp(material);
    // A TEV stage adds d to the blend of a and b by c. With a, b and c at zero only d is left: the
    // texture colour here, and 0 for alpha on the next line.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
}

void CVeskFilterBlurShaderHorizontal::PostRender(const ShaderMaterial* material) const { BlurPassUnbind(material); }

}  // namespace CVesk
