// World-pose builders and the linear transform blend.
#include <gtest/gtest.h>

#include <cmath>

#include "animation_format/MarrowTransformBlend.h"
#include "animation_format/MarrowWorldPose.h"

namespace {

using namespace marrow;

constexpr f32 Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr f32 S = 0.70710677f;

transform Make(u32 Flags) {
    transform t{};
    t.Flags = Flags;
    t.Position[0] = 1, t.Position[1] = 2, t.Position[2] = 3;
    t.Orientation[2] = S, t.Orientation[3] = S;  // 90 degrees about z
    t.ScaleShear[0][0] = 2, t.ScaleShear[1][1] = 1, t.ScaleShear[2][2] = 1;
    return t;
}

// Maps a point through a matrix (row-vector convention).
void Apply(const f32* M, const f32* p, f32* out) {
    for (s32 c = 0; c < 3; ++c) {
        out[c] = p[0] * M[c] + p[1] * M[4 + c] + p[2] * M[8 + c] + M[12 + c];
    }
}

TEST(MarrowWorldPose, DispatchPicksTheBuilderByFlags) {
    f32 m[16];
    const f32 x[3] = {1, 0, 0};
    f32 out[3];
    BWP_Dispatch(Make(0), Identity, m);
    Apply(m, x, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);

    BWP_Dispatch(Make(HasPosition), Identity, m);
    Apply(m, x, out);
    EXPECT_FLOAT_EQ(out[0], 2.0f);
    EXPECT_FLOAT_EQ(out[1], 2.0f);

    // Rotation by 90 degrees about z takes x to y, then the translation.
    BWP_Dispatch(Make(HasPosition | HasOrientation), Identity, m);
    Apply(m, x, out);
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out[1], 3.0f, 1e-6f);

    // Scale/shear applies before the rotation.
    BWP_Dispatch(Make(HasScaleShear), Identity, m);
    Apply(m, x, out);
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out[1], 4.0f, 1e-6f);
    EXPECT_NEAR(out[2], 3.0f, 1e-6f);
}

TEST(MarrowWorldPose, ChildComposesWithItsParent) {
    f32 parent[16], child[16];
    BWP_Dispatch(Make(HasPosition | HasOrientation), Identity, parent);
    transform local{};
    local.Flags = HasPosition;
    local.Position[0] = 1.0f;
    local.Orientation[3] = 1.0f;
    BWP_Dispatch(local, parent, child);
    const f32 origin[3] = {0, 0, 0};
    f32 out[3];
    Apply(child, origin, out);
    // The child's offset along x is turned to y by the parent.
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out[1], 3.0f, 1e-6f);
    EXPECT_NEAR(out[2], 3.0f, 1e-6f);
    f32 same[16];
    BuildIdentityWorldPoseOnly(parent, same);
    for (s32 i = 0; i < 16; ++i) {
        EXPECT_EQ(same[i], parent[i]);
    }
}

TEST(MarrowWorldPose, LinearBlendTakesTheShorterWay) {
    transform a = Make(HasPosition);
    transform b = Make(HasOrientation);
    b.Position[0] = 3;
    // The same rotation stored with the opposite sign.
    a.Orientation[2] = -S, a.Orientation[3] = -S;
    transform r;
    LinearBlendTransform(&r, a, 0.25f, b);
    EXPECT_EQ(r.Flags, u32(HasPosition | HasOrientation));
    EXPECT_FLOAT_EQ(r.Position[0], 1.5f);
    EXPECT_NEAR(std::fabs(r.Orientation[2]), S, 1e-6f);
    EXPECT_NEAR(std::fabs(r.Orientation[3]), S, 1e-6f);
    LinearBlendTransform(&r, a, 1.0f, b);
    EXPECT_FLOAT_EQ(r.Position[0], 3.0f);
    EXPECT_FLOAT_EQ(r.ScaleShear[0][0], 2.0f);
}

}  // namespace
