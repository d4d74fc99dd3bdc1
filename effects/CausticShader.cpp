/*
 * Draws a tinted, rippling surface with an animated caustic texture projected onto it from above.
 * PreRender picks the caustic frame from the running time, binds four textures, builds the
 * projector and scroll matrices, and programs four TEV stages: tinted base, second texture,
 * caustic factor, and their product. PostRender releases the same four textures, relying on the
 * frame PreRender stored, so the two must be called as a pair.
 */
#include "effects/CausticShader.h"

#include <cassert>
#include <cmath>

#include "base/math/Math.h"
#include "base/math/Matrix4Util.h"
#include "effects/CausticShaderMaterial.h"
#include "effects/FamilyShaderRegistration.h"
#include "effects/MaterialSlotBinding.h"
#include "effects/WaterSurfaceTint.h"
#include "effects/ShaderUtil.h"
#include "effects/SharedTextureBinding.h"
#include "effects/TevStageSetUp.h"
#include "effects/TextureMatrixLoad.h"
#include "engine/frame/TimeInfo.h"
#include "engine/render/RenderEngine.h"
#include "platform/gx/GX.h"

HALC_FAMILY_SHADER(CausticShader)

void CausticShader::SetCausticTexture(unsigned index, Texture* texture) {
    assert(index < kCausticFrames && "CausticShader: caustic frame index past the last frame");
    if (index < kCausticFrames) causticTextures[index] = texture;
}

unsigned CausticShader::FrameAt(float speed, float t) {
    // At speed 0.5 this advances 16 frames a second: t = 2.1 gives floor(33.6) = 33, before
    // wrapping.
    const double frames = std::floor(double(speed) * double(t) * 32.0);
    // Converting an infinity or NaN to unsigned is undefined, so such input falls back to frame 0.
    if (!std::isfinite(frames)) return 0;
    const double wrapped = std::fmod(frames, double(kCausticFrames));
    // fmod keeps the sign of its input, so a negative speed needs the shift: frame -1 becomes the
    // last frame.
    return unsigned(wrapped < 0.0 ? wrapped + kCausticFrames : wrapped) % kCausticFrames;
}

void CausticShader::PreRender(const ShaderMaterial* material) const {
    // Another class of material (or none) is drawn with the defaults.
    const auto* caustic = dynamic_cast<const CausticShaderMaterial*>(material);
    const WaterSurfaceTint tint = caustic != nullptr ? WaterSurfaceTint::Of(*caustic) : WaterSurfaceTint();
    const TimeInfo* time = TimeInfo::Instance();
    // Kept in a member so that PostRender unbinds this very frame, even if the running time has
    // moved on by then.
    boundFrame = causticTextures[FrameAt(caustic != nullptr ? caustic->causticSpeed : 0.5f, time->runningTime)];
    MaterialSlotBinding::Bind(material, 0, 0);
    MaterialSlotBinding::Bind(material, 5, 1);
    SharedTextureBinding::Bind(2, boundFrame);
    SharedTextureBinding::Bind(3, normal);

    // The projector looks down from "Projector position".
    const Vector3 p = caustic != nullptr ? caustic->projectorPosition : Vector3(0.0f, 0.0f, 0.0f);
    const float fieldOfView = caustic != nullptr ? caustic->projectorFieldOfView : 30.0f;
    // The target is 0.1 off the vertical because a view straight down would be parallel to the Y
    // up axis and leave the look-at without a sideways direction.
    const Matrix4 look = Matrix4Util::CreateLookAt(p, Vector3(p.x, p.y - 100.0f, p.z - 0.1f), Vector3::Y_AXIS);
    const Matrix4 lens =
        Matrix4Util::CreatePerspectiveProjection(fieldOfView * Math::PI / 180.0f, 1.0f, 1.0f, 1000.0f);
    const float g = caustic != nullptr ? caustic->globalCausticScale : 1.0f;
    // Applied right to left: world, view, lens, caustic scale, then the map from -1..1 to 0..1
    // with y flipped. After the divide, x = 0.25 at scale 2 becomes 0.5 and then 0.75, so the
    // scale works around the texture's centre.
    const Matrix4 projector = Matrix4Util::CreateTranslation(Vector3(0.5f, 0.5f, 0.0f)) *
                              Matrix4Util::CreateScale(Vector3(0.5f, -0.5f, 1.0f)) *
                              Matrix4Util::CreateScale(Vector3(g, g, g)) * lens * look *
                              RenderEngine::Instance()->GetWorldMatrix();
    ShaderUtil::SetupProjectiveTextureMatrix(projector, GX_TEXMTX0);

    motion.Update(time->timeStep);
    const float u = tint.uvScale;
    const float w = tint.waveSpeed;
    const Vector3& wave = motion.GetWave();
    // Scales the coordinate, then shifts it: uvScale 2, waveSpeed 0.5 and wave.x 0.2 take s = 0.25
    // to 0.6.
    const Matrix4 scroll(u, 0.0f, 0.0f, w * wave.x, 0.0f, u, 0.0f, w * wave.y, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                         0.0f, 1.0f);
    TextureMatrixLoad::Load2x4(scroll, GX_TEXMTX1);

    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD3, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTexGens(4);
    // Channel 0 carries the vertex colour and alpha unlit.
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);

    GXSetTevColor(GX_TEVREG1, tint.Register());

    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD3, GX_TEXMAP3);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    // The STU bias subtracts 128 from each 8-bit component, so a texel of 128 displaces nothing.
    // The last argument of GXSetIndTexMtx doubles the matrix: refraction 0.25 and a component of
    // 192 shift the lookup by 64 x 0.25 x 2 = 32 texels.
    const f32 offsets[2][3] = {{tint.refraction, 0.0f, 0.0f}, {0.0f, tint.refraction, 0.0f}};
    GXSetIndTexMtx(GX_ITM_0, offsets, 1);

    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    // Blends from the texture colour to the tint colour by the tint register's alpha; only this
    // stage's lookup is displaced.
    TevStageSetUp::Color(0, GX_CC_TEXC, GX_CC_C1, GX_CC_A1, GX_CC_ZERO);
    TevStageSetUp::Alpha(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);

    GXSetTevDirect(GXTevStageID(1));
    GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
    // The doubling makes a texel of one half neutral. The result goes to register 0 because the
    // next stage overwrites the previous-colour register with the caustic factor.
    TevStageSetUp::Color(1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, GX_CS_SCALE_2, GX_TEVREG0);
    TevStageSetUp::Alpha(1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV, GX_CS_SCALE_1, GX_TEVREG0);

    // ((1 - vertex alpha) / 2 + caustic x vertex alpha + 1/2) / 2.
    GXSetTevDirect(GXTevStageID(2));
    GXSetTevOrder(GXTevStageID(2), GX_TEXCOORD2, GX_TEXMAP2, GX_COLOR0A0);
    TevStageSetUp::Color(2, GX_CC_HALF, GX_CC_TEXC, GX_CC_RASA, GX_CC_ZERO, GX_CS_DIVIDE_2, GX_TEVPREV,
                         GX_TB_ADDHALF);
    TevStageSetUp::Alpha(2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);

    GXSetTevDirect(GXTevStageID(3));
    GXSetTevOrder(GXTevStageID(3), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    // Doubling makes a factor of 1/2 neutral: vertex alpha 0 gives (1/2 + 1/2) / 2 = 1/2, so the
    // surface is unchanged. At alpha 1, a caustic of 0 gives 1/4 and halves the colour, while a
    // caustic of 1 gives 3/4 and brightens it by half.
    TevStageSetUp::Color(3, GX_CC_ZERO, GX_CC_C0, GX_CC_CPREV, GX_CC_ZERO, GX_CS_SCALE_2);
    TevStageSetUp::Alpha(3, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    GXSetNumTevStages(4);
}

void CausticShader::PostRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Unbind(material, 0, 0);
    MaterialSlotBinding::Unbind(material, 5, 1);
    SharedTextureBinding::Unbind(2, boundFrame);
    SharedTextureBinding::Unbind(3, normal);
    // Stage 0 is the one PreRender made indirect; left so, it would go on displacing lookups for a
    // later shader that does not set this itself.
    GXSetTevDirect(GX_TEVSTAGE0);
}
