// The shader matrices, read back from the graphics stand-in: known answers
// worked by hand for chosen world and view matrices, and finite matrices
// when the world or view has no inverse.
#include "effects/ShaderUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/math/Matrix4Util.h"
#include "base/math/Plane.h"
#include "engine/render/RenderEngine.h"
#include "platform/gx/GXGlobal.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

// A view turning the world a quarter turn about z, then moving it by (1, 2, 3).
constexpr Matrix4 kQuarterTurnView(0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1);

class ShaderUtilTest : public devicetest::DeviceTest {
protected:
    void TearDown() override {
        RenderEngine* engine = RenderEngine::Instance();
        while (pushedWorld-- > 0) engine->PopWorldMatrix();
        while (pushedView-- > 0) engine->PopViewMatrix();
        DeviceTest::TearDown();
    }
    void Push(const Matrix4& world, const Matrix4& view) {
        RenderEngine::Instance()->PushWorldMatrix(world);
        RenderEngine::Instance()->PushViewMatrix(view);
        ++pushedWorld;
        ++pushedView;
    }
    // The loaded normal matrix of slot 0 applied to n.
    static Vector3 Normal(const Vector3& n) {
        const f32(*m)[3] = gxi::Ctx().nrmMtx[0];
        return Vector3(m[0][0] * n.x + m[0][1] * n.y + m[0][2] * n.z, m[1][0] * n.x + m[1][1] * n.y + m[1][2] * n.z,
                       m[2][0] * n.x + m[2][1] * n.y + m[2][2] * n.z);
    }
    // Texture matrix 0 (2 x 4) applied to the normal (x, y, z, 1).
    static Vector2 Lightmap(const Vector3& n) {
        const f32(*m)[4] = gxi::Ctx().texMtx[0];
        return Vector2(m[0][0] * n.x + m[0][1] * n.y + m[0][2] * n.z + m[0][3],
                       m[1][0] * n.x + m[1][1] * n.y + m[1][2] * n.z + m[1][3]);
    }
    static bool AllFinite(const float* values, int count) {
        for (int i = 0; i < count; ++i)
            if (!std::isfinite(values[i])) return false;
        return true;
    }
    int pushedWorld = 0;
    int pushedView = 0;
};

void ExpectVectorNear(const Vector3& expected, const Vector3& actual) {
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}

// The view's inverse C is rows (0, 1, 0, -2), (-1, 0, 0, 1), (0, 0, 1, -3);
// the pipeline view takes columns of C, negating rows 0 and 2.
TEST_F(ShaderUtilTest, NormalMatrixRowsForAChosenView) {
    Push(Matrix4::IDENTITY, kQuarterTurnView);
    float out[3][4];
    ShaderUtil::SetupNormalMatrix(out);
    const float expected[3][4] = {{0, 1, 0, 2}, {1, 0, 0, 1}, {0, 0, -1, 3}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(expected[r][c], out[r][c], 1e-6f) << r << "," << c;
    // Normal matrix = transpose(inverse(rotation)) = the rotation itself here.
    ExpectVectorNear(Vector3(0, 1, 0), Normal(Vector3(1, 0, 0)));
    ExpectVectorNear(Vector3(1, 0, 0), Normal(Vector3(0, 1, 0)));
    ExpectVectorNear(Vector3(0, 0, -1), Normal(Vector3(0, 0, 1)));
}

TEST_F(ShaderUtilTest, NormalMatrixUndoesTheWorldsScale) {
    // A world stretching x by 2: normals' x shrinks by 2 (inverse transpose).
    Push(Matrix4Util::CreateScale(Vector3(2, 1, 1)), Matrix4::IDENTITY);
    float out[3][4];
    ShaderUtil::SetupNormalMatrix(out);
    ExpectVectorNear(Vector3(-0.5f, 0, 0), Normal(Vector3(1, 0, 0)));
    ExpectVectorNear(Vector3(0, 1, 0), Normal(Vector3(0, 1, 0)));
    ExpectVectorNear(Vector3(0, 0, -1), Normal(Vector3(0, 0, 1)));
}

TEST_F(ShaderUtilTest, LightmapMatrixWithIdentityWorldAndView) {
    Push(Matrix4::IDENTITY, Matrix4::IDENTITY);
    ShaderUtil::SetupDynaicLightmapNormalMatrix();
    EXPECT_EQ(u32(GX_PNMTX0), gxi::Ctx().curMtx);
    EXPECT_EQ(u8(GX_MTX2x4), gxi::Ctx().texMtxType[0]);
    ExpectVectorNear(Vector3(0, 0, -1), Normal(Vector3(0, 0, 1)));
    const Vector2 front = Lightmap(Vector3(0, 0, 1));
    EXPECT_NEAR(0.5f, front.x, 1e-6f);
    EXPECT_NEAR(0.5f, front.y, 1e-6f);
    const Vector2 right = Lightmap(Vector3(1, 0, 0));
    EXPECT_NEAR(1.0f, right.x, 1e-6f);
    EXPECT_NEAR(0.5f, right.y, 1e-6f);
    const Vector2 up = Lightmap(Vector3(0, 1, 0));  // t grows downward
    EXPECT_NEAR(0.5f, up.x, 1e-6f);
    EXPECT_NEAR(0.0f, up.y, 1e-6f);
}

TEST_F(ShaderUtilTest, LightmapMatrixIgnoresTheWorldsScale) {
    const Matrix4 turn = Matrix4Util::CreateRotation(Vector3(0, 1, 0), 0.5f) *
                         Matrix4Util::CreateTranslation(Vector3(3, 4, 5));
    Push(turn, kQuarterTurnView);
    ShaderUtil::SetupDynaicLightmapNormalMatrix();
    float plain[3][4];
    std::memcpy(plain, gxi::Ctx().texMtx[0], sizeof plain);
    RenderEngine::Instance()->PushWorldMatrix(turn * Matrix4Util::CreateScale(Vector3(2, 2, 2)));
    ++pushedWorld;
    ShaderUtil::SetupDynaicLightmapNormalMatrix();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(plain[r][c], gxi::Ctx().texMtx[0][r][c], 1e-5f) << r << "," << c;
}

TEST_F(ShaderUtilTest, ProjectiveMatrixPutsWInTheThirdRow) {
    ShaderUtil::SetupProjectiveTextureMatrix(Matrix4::IDENTITY, GX_TEXMTX1);
    const float expected[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(u8(GX_MTX3x4), gxi::Ctx().texMtxType[1]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(expected[r][c], gxi::Ctx().texMtx[1][r][c]) << r << "," << c;
    const Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    ShaderUtil::SetupProjectiveTextureMatrix(m, GX_TEXMTX2);
    const float rows[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {13, 14, 15, 16}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(rows[r][c], gxi::Ctx().texMtx[2][r][c]) << r << "," << c;
}

// View moves the world by (0, 0, 5): T = transpose(inverse) has the last row
// (0, 0, -5, 1), so the plane z = 3 (normal (0, 0, 1), distance -3) becomes
// c = (0, 0, 1, -8) and row 2 = (0, 0, 2, -8).
TEST_F(ShaderUtilTest, ObliqueClippingReplacesOnlyRowTwo) {
    const Matrix4 projection = Matrix4Util::CreatePerspectiveProjection(1.0f, 4.0f / 3.0f, 1.0f, 100.0f);
    const Matrix4 result = ShaderUtil::CreateObliqueClippingMatrix(
        Plane(Vector3(0, 0, 1), -3.0f), Matrix4::IDENTITY, Matrix4Util::CreateTranslation(Vector3(0, 0, 5)),
        projection);
    for (int r : {0, 1, 3})
        for (int c = 0; c < 4; ++c) EXPECT_EQ(projection(r, c), result(r, c)) << r << "," << c;
    const float row2[4] = {0, 0, 2, -8};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(row2[c], result(2, c), 1e-5f) << c;

    // The quarter-turn view: T's rotation is the view's, its last row the
    // offsets turned back, (-2, 1, -3, 1); the plane y = 1 (normal (0, 1, 0),
    // distance -1) gives c = (-1, 0, 0, 1 - 1) = (-1, 0, 0, 0).
    const Matrix4 turned = ShaderUtil::CreateObliqueClippingMatrix(Plane(Vector3(0, 1, 0), -1.0f), Matrix4::IDENTITY,
                                                                   kQuarterTurnView, projection);
    const float turnedRow2[4] = {-1, 0, 1, 0};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(turnedRow2[c], turned(2, c), 1e-5f) << c;
}

// Zero scales have no inverse: identity stands in, nothing is NaN.
TEST_F(ShaderUtilTest, ZeroScaleWorldOrViewLoadsIdentity) {
    const Matrix4 flat = Matrix4Util::CreateScale(Vector3(0, 0, 0));
    struct Case {
        const char* what;
        Matrix4 world, view;
    };
    const Case cases[] = {{"world", flat, Matrix4::IDENTITY}, {"view", Matrix4::IDENTITY, flat}};
    for (const Case& c : cases) {
        Push(c.world, c.view);
        float out[3][4];
        ShaderUtil::SetupNormalMatrix(out);
        EXPECT_TRUE(AllFinite(&out[0][0], 12)) << c.what;
        EXPECT_TRUE(AllFinite(&gxi::Ctx().nrmMtx[0][0][0], 9)) << c.what;
        ExpectVectorNear(Vector3(0, 1, 0), Normal(Vector3(0, 1, 0)));
        ShaderUtil::SetupDynaicLightmapNormalMatrix();
        EXPECT_TRUE(AllFinite(&gxi::Ctx().nrmMtx[0][0][0], 9)) << c.what;
        EXPECT_TRUE(AllFinite(&gxi::Ctx().texMtx[0][0][0], 8)) << c.what;
        const Matrix4 oblique =
            ShaderUtil::CreateObliqueClippingMatrix(Plane(Vector3(0, 1, 0), 2.0f), c.world, c.view, Matrix4::IDENTITY);
        EXPECT_TRUE(AllFinite(oblique.m, 16)) << c.what;
    }
}

}  // namespace
