/*
 * Programs the fixed pipeline state for a single-stage shader and binds or unbinds the material's
 * first texture. Apply does not touch texture objects, so a textured shader needs BindDiffuse as
 * well.
 */
#include "engine/shaders/EngineShaderSetUp.h"

#include "engine/shaders/ShaderMaterial.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"

void EngineShaderSetUp::Apply(u8 channels, bool texture, const GXTevColorArg colorIn[4],
                              const GXTevAlphaArg alphaIn[4]) {
    // Pipeline state persists between draws, so indirect texturing from an earlier draw is
    // switched off explicitly.
    GXSetNumIndStages(0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetNumChans(channels);
    GXSetNumTexGens(texture ? 1 : 0);
    GXSetNumTevStages(1);
    if (texture) GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    // Inputs the stage does not use are set to the null names, so it does not refer to a
    // coordinate, map or channel that was not enabled above.
    GXSetTevOrder(GX_TEVSTAGE0, texture ? GX_TEXCOORD0 : GX_TEXCOORD_NULL, texture ? GX_TEXMAP0 : GX_TEXMAP_NULL,
                  channels ? GX_COLOR0A0 : GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, colorIn[0], colorIn[1], colorIn[2], colorIn[3]);
    GXSetTevAlphaIn(GX_TEVSTAGE0, alphaIn[0], alphaIn[1], alphaIn[2], alphaIn[3]);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

void EngineShaderSetUp::BindDiffuse(const ShaderMaterial* material) {
    TextureBase<TextureImpl>* texture = material ? material->GetTexture(0) : nullptr;
    TextureImpl* impl = texture ? texture->GetImpl() : nullptr;
    // Without a material, texture or implementation, stage 0 is left as it was.
    if (impl != nullptr) TextureUnit::Bind(0, impl->GetTexObj(), impl);
}

// Looks the texture up again, so it must run while the material still holds the texture that was
// bound; otherwise stage 0 is cleared directly.
void EngineShaderSetUp::UnbindDiffuse(const ShaderMaterial* material) {
    TextureBase<TextureImpl>* texture = material ? material->GetTexture(0) : nullptr;
    TextureImpl* impl = texture ? texture->GetImpl() : nullptr;
    if (impl != nullptr) {
        impl->Unbind(0);
    } else {
        TextureUnit::Unbind(0, nullptr);
    }
}
