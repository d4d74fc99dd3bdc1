/*
 * Draws one light's quad by letting a sphere of normals choose the texel of the light's ramp. The
 * constructor builds the normals; CachedPreRender sets the part common to all lights; PreRender
 * then binds the textures and loads the matrix, colours and blending of one light. The render
 * states set by both steps gather in one mutable buffer, which PostRender leaves alone. CleanUp
 * must therefore follow the last light, or the states, the indirect stage and the pixel format
 * would leak into later drawing.
 */
#include "effects/DynamicLightmapShader.h"

#include <bit>
#include <cmath>

#include "base/image/Image.h"
#include "base/math/Vector3Util.h"
#include "effects/DynamicLightmapLight.h"
#include "effects/DynamicLightmapShaderMaterial.h"
#include "effects/FamilyShaderRegistration.h"
#include "effects/ShaderColor.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"

HALC_FAMILY_SHADER(DynamicLightmapShader)

namespace {

constexpr unsigned kRampUnit = 0;
constexpr unsigned kBumpUnit = 1;
constexpr GXTevStageID kLightmapStage1 = GXTevStageID(1);

// Maps -1..1 to a byte with zero at 128, the value the indirect unit's bias takes away again: -1
// gives 0, 0 gives 128, and 1 would give 256.5 and is capped at 255. The limits are applied before
// the cast because a float outside the byte's range has no defined conversion.
u8 LightmapByte(float c) {
    const float v = std::fmin(128.5f + 128.0f * c, 255.0f);
    return u8(v < 0.0f ? 0.0f : v);
}

void BindLightmapTexture(unsigned unit, TextureBase<TextureImpl>* texture) {
    TextureImpl* impl = texture != nullptr ? texture->GetImpl() : nullptr;
    if (impl != nullptr) TextureUnit::Bind(unit, impl->GetTexObj(), impl);
}

void UnbindLightmapTexture(unsigned unit, TextureBase<TextureImpl>* texture) {
    TextureImpl* impl = texture != nullptr ? texture->GetImpl() : nullptr;
    if (impl != nullptr) {
        impl->Unbind(unit);
    } else {
        // Without an implementation to do it, the unit itself is told to drop its texture.
        TextureUnit::Unbind(unit, nullptr);
    }
}

}  // namespace

DynamicLightmapShader::DynamicLightmapShader() { GenerateSphereBumpMap(); }

// Copying the pointer instead would make two destructors release the same reference.
DynamicLightmapShader::DynamicLightmapShader(const DynamicLightmapShader&) : Shader() { GenerateSphereBumpMap(); }

DynamicLightmapShader::~DynamicLightmapShader() {
    if (sphereBumpMap != nullptr) sphereBumpMap->RemoveReference();
}

// The indirect unit takes its S, T and U offsets from alpha, blue and green, so they arrive as nx,
// ny and nz. Texel (32, 32) is the normal (0, 0, 1) and gives the bytes 128, 255, 128, 128.
void DynamicLightmapShader::SphereBumpTexel(unsigned x, unsigned y, unsigned char out[4]) {
    Vector3 n(2.0f * float(x) / float(kBumpSize) - 1.0f, 2.0f * float(y) / float(kBumpSize) - 1.0f, 0.0f);
    const float rim = n.x * n.x + n.y * n.y;
    // Outside the disc z stays 0 and the normalising below pulls the point back to the rim, so the
    // corners hold rim normals: texel (0, 0) becomes about (-0.707, -0.707, 0), bytes 37, 128, 37,
    // 37.
    if (rim < 1.0f) n.z = std::sqrt(1.0f - rim);
    n.Normalize();
    out[0] = LightmapByte(n.x);
    out[1] = LightmapByte(n.z);
    out[2] = LightmapByte(n.y);
    out[3] = LightmapByte(n.x);
}

void DynamicLightmapShader::GenerateSphereBumpMap() {
    Image image(static_cast<int>(kBumpSize), static_cast<int>(kBumpSize), 32);
    for (unsigned y = 0; y < kBumpSize; ++y) {
        for (unsigned x = 0; x < kBumpSize; ++x) {
            u8 t[4];
            SphereBumpTexel(x, y, t);
            image.SetPixelRGBA(int(x), int(y), ColorRGBA(t[0], t[1], t[2], t[3]));
        }
    }
    sphereBumpMap = new TextureBase<TextureImpl>(kBumpSize, kBumpSize, TEXTURE_FORMAT_RGBA8, 1, 0);
    sphereBumpMap->FromImage(&image, 0);
    sphereBumpMap->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_CLAMP);
    sphereBumpMap->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_T, TEXTURE_ADDRESS_CLAMP);
}

void DynamicLightmapShader::CachedPreRender() const {
    // Without blending a quad replaces what the target holds, which suits a first light; PreRender
    // switches to adding for the others.
    states.Set(RenderState::BlendMode, s32(GX_BM_NONE));
    states.Set(RenderState::BlendSrc, s32(GX_BL_ZERO));
    states.Set(RenderState::BlendDst, s32(GX_BL_ZERO));
    states.Set(RenderState::DepthTest, s32(0));
    states.Set(RenderState::DepthFunc, s32(GX_ALWAYS));
    // RGBA6 keeps the alpha channel, which carries the specular part.
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);

    GXSetNumChans(0);
    GXSetNumTexGens(2);
    // Both coordinates are the same vertex coordinate: the first reads the normals, the second
    // belongs to the ramp look-up.
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);

    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);

    GXSetNumTevStages(2);
    // The STU bias makes the stored bytes signed again. Wrap 0 in both directions drops the
    // regular coordinate, so the ramp texel depends on the indirect offset alone.
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_0, GX_ITW_0, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD1, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    // Stage 0 gives ramp times konst 0, the light's colour, in colour and alpha alike.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_KONST, GX_CC_TEXC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_KONST, GX_CA_TEXA, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    // Stage 1 reads no texture and must be direct; it multiplies the result of stage 0 by konst 1,
    // the material's colour.
    GXSetTevDirect(kLightmapStage1);
    GXSetTevOrder(kLightmapStage1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevKColorSel(kLightmapStage1, GX_TEV_KCSEL_K1);
    GXSetTevKAlphaSel(kLightmapStage1, GX_TEV_KASEL_K1_A);
    GXSetTevColorIn(kLightmapStage1, GX_CC_ZERO, GX_CC_KONST, GX_CC_CPREV, GX_CC_ZERO);
    GXSetTevAlphaIn(kLightmapStage1, GX_CA_ZERO, GX_CA_KONST, GX_CA_APREV, GX_CA_ZERO);
    GXSetTevColorOp(kLightmapStage1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(kLightmapStage1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

void DynamicLightmapShader::PreRender(const ShaderMaterial* shaderMaterial) const {
    // The cast is unchecked: this shader must only be given a DynamicLightmapShaderMaterial.
    const auto* material = static_cast<const DynamicLightmapShaderMaterial*>(shaderMaterial);
    TextureBase<TextureImpl>* ramp = material->GetLightRamp();
    BindLightmapTexture(kRampUnit, ramp);
    BindLightmapTexture(kBumpUnit, sphereBumpMap);
    Matrix4 m = material->viewMatrix;
    for (int c = 0; c < 4; ++c) m(2, c) = -m(2, c);
    const unsigned rampWidth = ramp != nullptr && ramp->GetImpl() != nullptr ? ramp->GetImpl()->GetWidth() : 0;
    if (material->light != nullptr) InitLight(*material->light, rampWidth, m);
    GXSetTevKColor(GX_KCOLOR1, ShaderColor::ToGX(material->color));
    // The first light may replace the target only if no ambient clear has to survive. Three lights
    // without such a clear draw as replace, add, add; with it all three add.
    if (material->LightsUsed >= 1 || material->clearWithAmbient) {
        states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
        states.Set(RenderState::BlendSrc, s32(GX_BL_ONE));
        states.Set(RenderState::BlendDst, s32(GX_BL_ONE));
    }
}

void DynamicLightmapShader::PostRender(const ShaderMaterial* shaderMaterial) const {
    UnbindLightmapTexture(kRampUnit, static_cast<const DynamicLightmapShaderMaterial*>(shaderMaterial)->GetLightRamp());
    UnbindLightmapTexture(kBumpUnit, sphereBumpMap);
}

// The direction becomes the third axis of a basis, and the inverse transpose of m times that basis
// carries the axis into the lightmap's view, as is done for normals. With an identity view, m only
// flips z, so the direction (0, 0, 1) comes out as (0, 0, -1).
void DynamicLightmapShader::InitLight(const DynamicLightmapLight& light, unsigned rampWidth,
                                      const Matrix4& m) const {
    Vector3 a, b, d = light.direction;
    Vector3Util::GenerateOrthonormalBasis(a, b, d, false);
    Matrix4 l(a.x, a.y, a.z, 0.0f, b.x, b.y, b.z, 0.0f, d.x, d.y, d.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    l = l.Inverse();
    l = m * l;
    l = l.Inverse();
    l = l.Transpose();
    InitIndirectLight(l * Vector3(0.0f, 0.0f, 1.0f), rampWidth, light.color);
}

// Each row is a dot product with the normal, the first for v and the second for the half vector.
// The factor -0.5 makes normals facing against v give positive offsets and keeps the entries
// within the matrix's fraction range. For v = (0, 0, -1) and a ramp 64 wide the exponent is 0, and
// the sphere's centre, 127 after the bias, lands at 63.5 texels. A width of 256 gives exponent 2
// and 254 texels. The one exponent, taken from the width, scales both rows.
void DynamicLightmapShader::IndirectMatrix(const Vector3& v, unsigned rampWidth, float out[2][3], int& scaleExp) {
    Vector3 h = v - Vector3(0.0f, 0.0f, 1.0f);
    // When v is exactly (0, 0, 1) the sum is zero and cannot be normalised; it stays zero, and so
    // does the second row.
    if (h.x != 0.0f || h.y != 0.0f || h.z != 0.0f) h.Normalize();
    const Vector3 p = v * -0.5f, q = h * -0.5f;
    out[0][0] = p.x;
    out[0][1] = -p.y;
    out[0][2] = p.z;
    out[1][0] = q.x;
    out[1][1] = -q.y;
    out[1][2] = q.z;
    // floor(log2(width)) - 6; a width of 0 (no ramp) counts 32 leading zeros.
    scaleExp = 25 - std::countl_zero(u32(rampWidth));
}

void DynamicLightmapShader::InitIndirectLight(const Vector3& v, unsigned rampWidth, const Color& color) const {
    float mtx[2][3];
    int scaleExp = 0;
    IndirectMatrix(v, rampWidth, mtx, scaleExp);
    GXSetIndTexMtx(GX_ITM_0, mtx, s8(scaleExp));
    GXSetTevKColor(GX_KCOLOR0, ShaderColor::ToGX(color));
}

void DynamicLightmapShader::CleanUp() const {
    states.Reset();
    // Stage 0 would otherwise go on offsetting its look-ups in later draws; stage 1 was direct all
    // along.
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetNumIndStages(0);
    // With lighting off and the vertex as source, the channels pass plain vertex colours on.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
}
