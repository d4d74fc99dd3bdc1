/*
 * Checks how the engine's matrix stacks turn into graphics calls, and how cameras make the
 * projections that feed them. Matrices are pushed and popped on the one shared engine,
 * ApplyMatrices sends what changed, and the host's recording and register copy show what arrived.
 * Since the engine is shared, a test must pop what it pushed, and changes left by earlier steps
 * must be applied before a recording is judged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/math/Matrix4Util.h"
#include "engine/render/Camera.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/RenderEngine.h"
#include "platform/gx/GXGlobal.h"
#include "platform/gx/GXHost.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

class RenderEngineTest : public devicetest::DeviceTest {
protected:
    // Returns as text the graphics calls that one ApplyMatrices makes. Applying also uses up the
    // pending changes, so some callers ignore the result and call it just to start from a settled
    // state.
    static std::vector<std::string> ApplyCalls() {
        GXHostStartRecording();
        RenderEngine::Instance()->ApplyMatrices();
        GXHostStopRecording();
        return GXHostTakeRecording();
    }
};

Matrix4 Translate(float x, float y, float z) { return Matrix4Util::CreateTranslation(Vector3(x, y, z)); }

}  // namespace

TEST_F(RenderEngineTest, StacksCompositeAndCameras) {
    RenderEngine* engine = RenderEngine::Instance();
    EXPECT_EQ(Matrix4::IDENTITY, engine->GetCompositeMatrix());
    Camera camera;
    // The view matrix is the inverse of the camera's placement, so a camera at z = -10 moves the
    // world by +10.
    camera.GetTransformation().SetTranslation(Vector3(0, 0, -10));
    camera.SetProjection(Matrix4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    const u32 changes = engine->GetChangeCount();
    engine->PushCamera(&camera);
    engine->PushWorldMatrix(Translate(1, 2, 3));
    // projection x view x world: (1, 2, 3) moved by +10 in z, then doubled in x and y.
    const Matrix4 c = engine->GetCompositeMatrix();
    EXPECT_EQ(Vector3(2, 4, 13), c * Vector3(0, 0, 0));
    engine->PopWorldMatrix();
    engine->PopCamera();
    // Four calls add six: a camera brings both a view and a projection, so its push and pop count
    // two each, against one each for the world matrix.
    EXPECT_EQ(changes + 6, engine->GetChangeCount());
    EXPECT_EQ(Matrix4::IDENTITY, engine->GetCompositeMatrix());
    EXPECT_EQ(0u, engine->GetCameraDepth());
    // The world stack keeps its identity base, so its depth goes back to 1, while the camera stack
    // really empties.
    EXPECT_EQ(1u, engine->GetWorldDepth());
}

TEST_F(RenderEngineTest, ApplyMatricesConvertsAndLoadsOnlyChanges) {
    RenderEngine* engine = RenderEngine::Instance();
    ApplyCalls();
    EXPECT_TRUE(ApplyCalls().empty());  // nothing changed: nothing loaded

    const Matrix4 perspective = Matrix4Util::CreatePerspectiveProjection(1.0f, 4.0f / 3.0f, 0.5f, 50.0f);
    engine->PushProjectionMatrix(perspective);
    EXPECT_EQ(std::vector<std::string>{"GXSetProjection(ptr, 0)"}, ApplyCalls());
    const gxi::Context& gx = gxi::Ctx();
    // The stored matrix looks along +z with depth 0 to 1, the processor along -z with depth -1 to
    // 0. Both conversions, here and for the orthographic case below, turn a stored depth d into d
    // - 1.
    EXPECT_FLOAT_EQ(1.0f - perspective(2, 2), gx.proj[2][2]);  // = -n / (f - n)
    EXPECT_FLOAT_EQ(-1.0f, gx.proj[3][2]);
    EXPECT_FLOAT_EQ(perspective(2, 3), gx.proj[2][3]);
    EXPECT_EQ(perspective, engine->GetProjectionMatrix());  // the stored matrix is unchanged

    // Any non-zero [3][3], however small, is orthographic.
    Matrix4 nearlyPerspective = perspective;
    nearlyPerspective(3, 3) = 1e-30f;
    engine->PushProjectionMatrix(nearlyPerspective);
    EXPECT_EQ(std::vector<std::string>{"GXSetProjection(ptr, 1)"}, ApplyCalls());
    EXPECT_FLOAT_EQ(-nearlyPerspective(2, 2), gx.proj[2][2]);
    EXPECT_FLOAT_EQ(nearlyPerspective(2, 3) - 1.0f, gx.proj[2][3]);
    engine->PopProjectionMatrix();
    engine->PopProjectionMatrix();
    // The two pops count as changes too; applying them now keeps a projection load out of the next
    // recording.
    ApplyCalls();

    engine->PushViewMatrix(Translate(0, 0, 5));
    engine->PushWorldMatrix(Translate(1, 2, 3));
    // View and world both changed, yet there is one load, because they are sent multiplied
    // together: z is 5 + 3 = 8 before the sign change.
    EXPECT_EQ(std::vector<std::string>{"GXLoadPosMtxImm(ptr, 0)"}, ApplyCalls());
    EXPECT_FLOAT_EQ(1.0f, gx.posMtx[0][0][3]);
    EXPECT_FLOAT_EQ(2.0f, gx.posMtx[0][1][3]);
    EXPECT_FLOAT_EQ(-8.0f, gx.posMtx[0][2][3]);  // row 2 negated: the processor looks along -z
    EXPECT_FLOAT_EQ(-1.0f, gx.posMtx[0][2][2]);
    EXPECT_TRUE(ApplyCalls().empty());
    engine->PopWorldMatrix();
    engine->PopViewMatrix();
}

TEST_F(RenderEngineTest, CamerasMakeTheirProjections) {
    OrthogonalCamera ortho;
    EXPECT_EQ(640.0f, ortho.right);
    EXPECT_EQ(456.0f, ortho.bottom);
    // The flag is cleared first so that finding it set can only be the work of Update.
    ortho.SetChanged(false);
    ortho.Update(0.0f);
    EXPECT_TRUE(ortho.HasChanged());
    // Pixel (0, 0) to (-1, 1), (640, 456) to (1, -1).
    const Vector4 corner = ortho.GetProjection() * Vector4(640, 456, 0, 1);
    EXPECT_FLOAT_EQ(1.0f, corner.x);
    EXPECT_FLOAT_EQ(-1.0f, corner.y);

    PerspectiveCamera perspective;
    SCHostSetAspectRatio(SC_ASPECT_RATIO_16x9);
    perspective.Update(0.0f);
    EXPECT_FLOAT_EQ(16.0f / 9.0f, perspective.aspectRatio);
    // With the automatic aspect off, Update leaves the 2.0 set by hand and does not put 16:9 back.
    perspective.automaticAspect = false;
    perspective.aspectRatio = 2.0f;
    perspective.Update(0.0f);
    EXPECT_EQ(Matrix4Util::CreatePerspectiveProjection(0.7853982f, 2.0f, 0.2f, 1000.0f), perspective.GetProjection());
}

#ifndef NDEBUG
using RenderEngineDeathTest = RenderEngineTest;

// Compiled for debug builds only, since asserts vanish when NDEBUG is defined and the process
// would not die.
TEST_F(RenderEngineDeathTest, PoppingBelowTheBaseAsserts) {
    EXPECT_DEATH(RenderEngine::Instance()->PopWorldMatrix(), "identity base");
    EXPECT_DEATH(RenderEngine::Instance()->PopCamera(), "no camera");
}
#endif

// The statement runs in a child process, so shutting the device down there leaves the parent's
// device as it was.
TEST(OrthogonalCameraDeathTest, MadeBeforeTheDeviceIsFatal) {
    EXPECT_EXIT(
        {
            RenderDevice::Instance()->Exit();
            OrthogonalCamera camera;
        },
        ::testing::ExitedWithCode(226), "before RenderDevice::Init");
}
