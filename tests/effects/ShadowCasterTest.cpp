// The shadow pass: the shared 256 x 256 target, the states and shader lock
// it holds between Begin and End, and the projective matrix from the light
// camera that was pushed (centre of the view to the texture's centre, right
// to u = 1, top to v = 0).
#include "effects/ShadowCaster.h"

#include <gtest/gtest.h>

#include "base/math/Vector4.h"
#include "engine/device/BackBuffer.h"
#include "engine/shaders/Shader.h"
#include "engine/device/RenderDevice.h"
#include "engine/textures/TextureBase.h"
#include "engine/device/ImmediateRenderer.h"
#include "engine/device/RenderStatesStack.h"
#include "engine/device/RenderTarget.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

class ShadowCasterTest : public devicetest::DeviceTest {
protected:
    void TearDown() override {
        ShadowCaster::ExitRenderTargets();
        DeviceTest::TearDown();
    }
};

TEST_F(ShadowCasterTest, TargetLivesFromInitToExitAndIsShared) {
    EXPECT_FALSE(ShadowCaster::AreRenderTargetsInitialised());
    ShadowCaster::InitRenderTargets();
    ASSERT_TRUE(ShadowCaster::AreRenderTargetsInitialised());
    const RenderTarget* target = ShadowCaster::GetRenderTarget();
    EXPECT_EQ(256u, target->GetWidth());
    EXPECT_EQ(256u, target->GetHeight());
    ShadowCaster::InitRenderTargets();  // a second call keeps the same target
    EXPECT_EQ(target, ShadowCaster::GetRenderTarget());
    ShadowCaster first;
    ShadowCaster second;
    EXPECT_NE(nullptr, first.GetShadowTexture());
    EXPECT_EQ(first.GetShadowTexture(), second.GetShadowTexture());
    ShadowCaster::ExitRenderTargets();
    EXPECT_FALSE(ShadowCaster::AreRenderTargetsInitialised());
    EXPECT_EQ(nullptr, first.GetShadowTexture());
}

TEST_F(ShadowCasterTest, ProjectiveMatrixMapsTheLightViewOntoTheTexture) {
    ShadowCaster::InitRenderTargets();
    ShadowCaster caster;
    OrthogonalCamera light;
    light.left = -10.0f;
    light.right = 10.0f;
    light.top = 10.0f;
    light.bottom = -10.0f;
    light.nearZ = 1.0f;
    light.farZ = 100.0f;
    light.Update(0.0f);
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushCamera(&light);
    const size_t locked = ImmediateRenderer::GetLockedCount();
    caster.BeginRender();
    EXPECT_EQ(locked + 1, ImmediateRenderer::GetLockedCount());
    caster.EndRender();
    EXPECT_EQ(locked, ImmediateRenderer::GetLockedCount());
    engine->PopCamera();

    struct Row {
        float X, Y, U, V;
    };
    const Row rows[] = {
        {0.0f, 0.0f, 0.5f, 0.5f},
        {10.0f, 0.0f, 1.0f, 0.5f},
        {-10.0f, 0.0f, 0.0f, 0.5f},
        {0.0f, 10.0f, 0.5f, 0.0f},
        {0.0f, -10.0f, 0.5f, 1.0f},
        {5.0f, 5.0f, 0.75f, 0.25f},
    };
    for (const Row& row : rows) {
        const Vector4 p = ShadowCaster::GetProjectiveMatrix() * Vector4(row.X, row.Y, -50.0f, 1.0f);
        EXPECT_NEAR(row.U, p.x / p.w, 1e-5f) << row.X << "," << row.Y;
        EXPECT_NEAR(row.V, p.y / p.w, 1e-5f) << row.X << "," << row.Y;
    }
}

// Counts its set-ups: a draw that reached it was not replaced by the lock.
class CountingShadowTestShader : public Shader {
public:
    void PreRender(const ShaderMaterial*) const override { ++preRenders; }
    mutable int preRenders = 0;
};

// Nothing drawn between Begin and End: the target is all white (no shadow),
// whatever the frame buffer held; a draw in between runs the shadow shader
// instead of its own, and its own again after End.
TEST_F(ShadowCasterTest, EmptyPassLeavesTheTargetWhiteAndDrawsBetweenUseTheShadowShader) {
    ShadowCaster::InitRenderTargets();
    ShadowCaster caster;
    RenderDevice* device = RenderDevice::Instance();
    device->GetBackBuffer()->BeginRender();
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 255), 1.0f, 0);
    device->GetBackBuffer()->EndRender();
    CountingShadowTestShader own;
    ImmediateRenderer renderer;
    caster.BeginRender();
    renderer.RenderPrimitives(&own, nullptr, DrawCall{});
    caster.EndRender();
    EXPECT_EQ(0, own.preRenders);
    renderer.RenderPrimitives(&own, nullptr, DrawCall{});
    EXPECT_EQ(1, own.preRenders);

    TextureImpl* impl = caster.GetShadowTexture()->GetImpl();
    ASSERT_NE(nullptr, impl);
    for (const u32 xy : {0u, 128u, 255u}) {
        const GXColor c = GXHostDecodeTexel(impl->GetStorage(), 256, 256, GX_TF_I4, xy, 255 - xy);
        EXPECT_EQ(255, c.r) << xy;
    }
}

// Without InitRenderTargets the pass does nothing: no lock, no state pushed,
// the projective matrix kept.
TEST_F(ShadowCasterTest, WithoutTheTargetBeginAndEndDoNothing) {
    ShadowCaster caster;
    const Matrix4 before = ShadowCaster::GetProjectiveMatrix();
    OrthogonalCamera light;
    light.left = -3.0f;
    light.right = 5.0f;
    light.Update(0.0f);
    RenderEngine::Instance()->PushCamera(&light);
    const size_t locked = ImmediateRenderer::GetLockedCount();
    const s32 depth = RenderStatesStack::GetDepth();
    caster.BeginRender();
    EXPECT_EQ(locked, ImmediateRenderer::GetLockedCount());
    EXPECT_EQ(depth, RenderStatesStack::GetDepth());
    caster.EndRender();
    RenderEngine::Instance()->PopCamera();
    EXPECT_EQ(locked, ImmediateRenderer::GetLockedCount());
    EXPECT_EQ(before, ShadowCaster::GetProjectiveMatrix());
    EXPECT_EQ(nullptr, caster.GetShadowTexture());
}

}  // namespace
