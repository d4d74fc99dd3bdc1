/*
 * Draws with one hardware light and a single texture stage. PreRender binds the texture, loads the
 * normal matrix, turns the scene light's direction into a distant light position and sets up the
 * channels and the stage. PostRender must follow, or later draws inherit the lit channels.
 */
#include "effects/DirectionalLightShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "effects/DirectionalLight.h"
#include "effects/MaterialSlotBinding.h"
#include "effects/ShaderColor.h"
#include "effects/ShaderUtil.h"
#include "platform/gx/GX.h"

VORTANE_AUTO_REGISTER(Shader, DirectionalLightShader)

namespace {
// Far enough that the light's rays are parallel over any scene.
constexpr float kDirectionalLightDistance = 1000000.0f;
constexpr GXColor kLightShaderMaterialWhite{255, 255, 255, 255};
}  // namespace

// Does nothing: the whole state is set in PreRender.
void DirectionalLightShader::CachedPreRender() const {}

void DirectionalLightShader::PreRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Bind(material, 0, 0);

    float view[3][4];
    // The matrix comes back in view so that the light direction can go through it too; normals and
    // light must share one space for their dot product to mean anything.
    ShaderUtil::SetupNormalMatrix(view);

    const DirectionalLight* light = DirectionalLight::Get();
    const Vector3& d = light != nullptr ? light->GetLightDirection() : DirectionalLight::DEFAULT_DIRECTION;
    const Color& color = light != nullptr ? light->color : DirectionalLight::DEFAULT_COLOR;
    const Color& ambient = light != nullptr ? light->ambientColor : DirectionalLight::DEFAULT_AMBIENT_COLOR;

    // The direction in the space the normal matrix maps normals into.
    float eye[3];
    // Only the 3x3 part is used: a direction must not pick up the translation in the fourth
    // column.
    for (int r = 0; r < 3; ++r) eye[r] = view[r][0] * d.x + view[r][1] * d.y + view[r][2] * d.z;
    GXLightObj lightObj{};
    // The hardware wants a position, while d is the way the light travels, so the light is placed
    // backwards along it. With an identity matrix, d = (0, -1, 0) puts it at y = +1000000, shining
    // down.
    const float far = -kDirectionalLightDistance;
    GXInitLightPos(&lightObj, far * eye[0], far * eye[1], far * eye[2]);
    GXInitLightColor(&lightObj, ShaderColor::ToGX(color));
    GXLoadLightObjImm(&lightObj, GX_LIGHT0);

    GXSetNumChans(1);
    // GX_DF_CLAMP keeps surfaces facing away at the ambient level instead of going below it.
    // GX_AF_NONE switches attenuation off, so the huge distance does not dim the light.
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    // Alpha is not lit; the stage below takes its alpha from the texture alone.
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_NONE, GX_AF_NONE);
    GXColor ambientByte = ShaderColor::ToGX(ambient);
    ambientByte.a = 255;  // the alpha channel's ambient register
    GXSetChanAmbColor(GX_COLOR0A0, ambientByte);
    GXSetChanMatColor(GX_COLOR0A0, kLightShaderMaterialWhite);

    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTexGens(1);
    GXSetTevDirect(GX_TEVSTAGE0);

    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    // The stage computes (1 - c) x a + c x b + d with a and d zero, leaving texture x lit colour:
    // a texel of 0.5 under light of 0.5 gives 0.25.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetNumTevStages(1);
    GXSetNumIndStages(0);
}

void DirectionalLightShader::PostRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Unbind(material, 0, 0);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT0, GX_DF_NONE, GX_AF_NONE);
}
