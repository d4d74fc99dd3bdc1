// The shadow pass: the shared 256 x 256 target, the states and shader lock
// it holds between Begin and End, and the projective matrix from the light
// camera that was pushed (centre of the view to the texture's centre, right
// to u = 1, top to v = 0).
#include "effects/ShadowCaster.h"

#include <gtest/gtest.h>

#include "base/math/Vector4.h"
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

}  // namespace
