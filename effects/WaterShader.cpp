/*
 * Sets up the water surface from three shared maps, the camera and the material. PreRender binds
 * the maps, advances the motion, derives the pitch weight z and the heading from the camera, then
 * loads three texture matrices, one constant colour and the stages. The weight z feeds both the
 * reflection matrix and the constant colour. PostRender unbinds the maps and restores the stage
 * state.
 */
#include "effects/WaterShader.h"

#include <cmath>

#include "base/math/Matrix4Util.h"
#include "effects/FamilyShaderRegistration.h"
#include "effects/ShaderColor.h"
#include "effects/ShaderUtil.h"
#include "effects/SharedTextureBinding.h"
#include "effects/TextureMatrixLoad.h"
#include "effects/WaterShaderMaterial.h"
#include "effects/WaterSurfaceStages.h"
#include "engine/frame/TimeInfo.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/RenderEngine.h"
#include "platform/gx/GX.h"

HALC_FAMILY_SHADER(WaterShader)

void WaterShader::PreRenderFlags(const ShaderMaterial*) {}

void WaterShader::PreRender(const ShaderMaterial* material) const {
    SharedTextureBinding::Bind(0, GetFresnel());
    SharedTextureBinding::Bind(1, GetReflection());
    SharedTextureBinding::Bind(2, GetNormal());
    UpdateWater(TimeInfo::Instance()->timeStep);

    const PerspectiveCamera* camera = GetPerspectiveCamera();
    float z = 1.0f;
    // A default camera supplies the aspect ratio when none is set.
    float aspect = PerspectiveCamera().aspectRatio;
    if (camera != nullptr) {
        const Matrix4& m = camera->GetTransformation().GetMatrix();
        Vector3 forward(m(0, 2), m(1, 2), m(2, 2));
        // The forward vector's y measures the pitch, and the absolute value treats up and down
        // alike. Looking down 30 degrees gives y = -0.5 and z = 0.5.
        z = 1.0f - std::fabs(forward.Dot(Vector3::Y_AXIS));
        // Dropping y leaves the heading on the ground plane, so pitch does not affect the angle
        // given to Turn. z has to be taken before this.
        forward.y = 0.0f;
        forward.Normalize();
        motion.Turn(std::atan2(forward.z, forward.x), 0.25f);
        aspect = camera->aspectRatio;
    }

    // Another class of material (or none) is drawn with the defaults.
    const auto* water = dynamic_cast<const WaterShaderMaterial*>(material);
    const Matrix4& composite = RenderEngine::Instance()->GetCompositeMatrix();
    // Maps clip space -1..1 to texture space 0..1 with y flipped: x = -1 goes to 0 and y = 1 goes
    // to 0. The translation is multiplied by w, so it still comes out as 0.5 after the projective
    // divide.
    const Matrix4 bias = Matrix4Util::CreateTranslation(Vector3(0.5f, 0.5f, 0.0f)) *
                         Matrix4Util::CreateScale(Vector3(0.5f, -0.5f, 1.0f));
    ShaderUtil::SetupProjectiveTextureMatrix(bias * composite, GX_TEXMTX0);
    // Read from right to left: project, scale, shift along y, rotate about z, then bias. Looking
    // level (z = 1) the shift is 3 and the y scale 1.5; straight down (z = 0) they are 0 and 0.5.
    const Matrix4 reflection = bias * Matrix4Util::CreateRotation(Vector3::Z_AXIS, motion.GetZAxisRotation()) *
                               Matrix4Util::CreateTranslation(Vector3(0.0f, 3.0f * z, 0.0f)) *
                               Matrix4Util::CreateScale(Vector3(0.5f * aspect, z + 0.5f, 1.0f)) * composite;
    ShaderUtil::SetupProjectiveTextureMatrix(reflection, GX_TEXMTX1);
    const float u = water != nullptr ? water->uvScale.x : 1.0f;
    const float w = water != nullptr ? water->waveSpeeds.x : 0.075f;
    const Vector3& wave2 = motion.GetWave(2);
    // Same layout as the scroll in WaterGroundShader, but driven by wave 2; only the x parts of
    // the material's scale and speed are used.
    const Matrix4 scroll(u, 0.0f, 0.0f, w * wave2.x, 0.0f, u, 0.0f, w * wave2.y, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                         0.0f, 1.0f);
    TextureMatrixLoad::Load2x4(scroll, GX_TEXMTX2);

    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX1, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX2, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTexGens(3);

    // The weight goes into all four components, so the stages can read it as a colour or as an
    // alpha.
    const u8 k = ShaderColor::ToByte(z);
    GXSetTevKColor(GX_KCOLOR0, GXColor{k, k, k, k});
    WaterSurfaceStages::Program(water != nullptr ? water->refractionScale.x : 0.155f);
}

void WaterShader::PostRender(const ShaderMaterial*) const {
    // The getters are read again here, so the maps must not be changed between PreRender and
    // PostRender, or other textures are unbound than were bound.
    SharedTextureBinding::Unbind(0, GetFresnel());
    SharedTextureBinding::Unbind(1, GetReflection());
    SharedTextureBinding::Unbind(2, GetNormal());
    WaterSurfaceStages::Restore();
}
