/*
 * Draws water with three shared textures that are projected from vertex positions, not from stored
 * coordinates. PreRender updates the heading kept in motion, builds one matrix per texture from it
 * and has WaterSurfaceStages program the stages; PostRender unbinds the units and calls Restore.
 * As motion outlives the call, the last heading is still there when a later batch has no usable
 * one.
 */
#include "effects/OceanShader.h"

#include <cmath>

#include "base/math/Matrix4Util.h"
#include "effects/FamilyShaderRegistration.h"
#include "effects/ShaderUtil.h"
#include "effects/SharedTextureBinding.h"
#include "effects/WaterSurfaceStages.h"
#include "engine/frame/TimeInfo.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/RenderEngine.h"
#include "platform/gx/GX.h"

HALC_FAMILY_SHADER(OceanShader)

namespace {
constexpr float kOceanRefraction = 0.015f;
}  // namespace

void OceanShader::PreRender(const ShaderMaterial*) const {
    Texture* fresnel = GetFresnel();
    // The turn shifts the fresnel texture's S coordinate beyond 0 to 1, so it has to repeat.
    if (fresnel != nullptr && fresnel->GetImpl() != nullptr)
        fresnel->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_REPEAT);
    SharedTextureBinding::Bind(0, fresnel);
    SharedTextureBinding::Bind(1, GetReflection());
    SharedTextureBinding::Bind(2, GetNormal());
    const TimeInfo* time = TimeInfo::Instance();
    UpdateWater(0.5f * time->timeStep);

    const PerspectiveCamera* camera = GetPerspectiveCamera();
    // Without a camera the aspect of a newly constructed one is used, with the origin as position
    // and the heading as last kept.
    float aspect = PerspectiveCamera().aspectRatio;
    Vector3 position(0.0f, 0.0f, 0.0f);
    if (camera != nullptr) {
        const Matrix4& m = camera->GetTransformation().GetMatrix();
        // Takes the camera's z axis without its height, so pitch does not affect the heading.
        Vector3 forward(m(0, 2), 0.0f, m(2, 2));
        // Looking straight down the heading is undefined: keep the last one.
        if (forward.Normalize() > 0.0f) motion.lastForward = forward;
        motion.Turn(std::atan2(motion.lastForward.z, motion.lastForward.x), 1.0f);
        position = Vector3(m(0, 3), m(1, 3), m(2, 3));
        aspect = camera->aspectRatio;
    }

    const RenderEngine* engine = RenderEngine::Instance();
    // The look-at is rebuilt from the level heading alone, so the textures do not follow pitch or
    // roll. A heading of (0, 0, 1) looks at a point 1000 units along negative z.
    const Vector3& f = motion.lastForward;
    const Matrix4 look =
        Matrix4Util::CreateLookAt(position, position + 1000.0f * Vector3(f.x, 0.0f, -f.z), Vector3::Y_AXIS);
    const Matrix4 viewProjection = engine->GetProjectionMatrix() * look * engine->GetWorldMatrix();
    const float turn = motion.GetZAxisRotation();
    const float t = time->runningTime;
    // The rightmost matrix applies first: -1 to 1 becomes 0 to 1, with y flipped, so y = 1 gives
    // 0.
    const Matrix4 bias = Matrix4Util::CreateTranslation(Vector3(0.5f, 0.5f, 0.0f)) *
                         Matrix4Util::CreateScale(Vector3(0.5f, -0.5f, 1.0f));
    // Here y is not flipped and the steps cancel out: y = 0 goes to -1, -0.5, then 0, and y = 1
    // gives 1.
    const Matrix4 fresnelMatrix = Matrix4Util::CreateTranslation(Vector3(0.5f, 0.5f, 0.0f)) *
                                  Matrix4Util::CreateScale(Vector3(0.5f, 0.5f, 1.0f)) *
                                  Matrix4Util::CreateTranslation(Vector3(0.0f, -1.0f, 0.0f)) *
                                  Matrix4Util::CreateScale(Vector3(1.0f, 2.0f, 1.0f)) *
                                  Matrix4Util::CreateTranslation(Vector3(-2.0f * turn, 0.0f, 0.0f)) * viewProjection;
    const Matrix4 reflection = bias * Matrix4Util::CreateScale(Vector3(0.5f * aspect, 2.5f, 1.0f)) *
                               Matrix4Util::CreateTranslation(Vector3(-turn, 0.0f, 0.0f)) * viewProjection;
    // The sine sways the ripples sideways by at most 0.05 before scaling, while the second term
    // scrolls them steadily with running time.
    const Matrix4 ripples =
        bias * Matrix4Util::CreateScale(Vector3(10.0f, 18.0f, 1.0f)) *
        Matrix4Util::CreateTranslation(Vector3(-2.0f * turn + 0.05f * std::sin(0.5f * t), -0.02f * t, 0.0f)) *
        viewProjection;
    ShaderUtil::SetupProjectiveTextureMatrix(fresnelMatrix, GX_TEXMTX0);
    ShaderUtil::SetupProjectiveTextureMatrix(reflection, GX_TEXMTX1);
    ShaderUtil::SetupProjectiveTextureMatrix(ripples, GX_TEXMTX2);

    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX1, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX2, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTexGens(3);
    // Constant colour 0 stays as an earlier batch left it.
    WaterSurfaceStages::Program(kOceanRefraction);
}

void OceanShader::PostRender(const ShaderMaterial*) const {
    SharedTextureBinding::Unbind(0, GetFresnel());
    SharedTextureBinding::Unbind(1, GetReflection());
    SharedTextureBinding::Unbind(2, GetNormal());
    WaterSurfaceStages::Restore();
}
