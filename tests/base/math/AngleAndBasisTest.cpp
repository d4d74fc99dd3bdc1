/*
 * Checks the signed angle difference and the construction of an orthonormal basis against values
 * worked out by hand. Angles are tried within one turn, across several turns and at values no loop
 * could reduce. The basis is tested by exact axes first, then by its defining properties for
 * directions of other lengths.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "base/math/Math.h"
#include "base/math/MathUtil.h"
#include "base/math/Vector3Util.h"

using namespace mathtest;

// The result is b - a brought into the range above -pi up to and including pi. From pi to 0 the
// raw difference is -pi, which becomes pi.
TEST(MathUtil, GetAngleDifferenceIsShortestSignedTurn)
{
    const float pi = Math::PI;
    const struct
    {
        float a, b, expected;
    } cases[] = {
        {0.1f, 6.2f, 6.2f - 0.1f - Math::TWO_PI},  // about -0.1832
        {0.0f, pi, pi},
        {pi, 0.0f, pi},  // the range includes pi from both sides
        {6.0f, 0.2f, 0.2f - 6.0f + Math::TWO_PI},
        {0.0f, -0.1f, -0.1f},
        {-pi / 2.0f, pi / 4.0f, 3.0f * pi / 4.0f},
        {pi / 4.0f, -pi / 2.0f, -3.0f * pi / 4.0f},
        {1.0f, 1.0f + 4.0f * Math::TWO_PI + 0.25f, 0.25f},
        {-3.0f * Math::TWO_PI, 0.5f, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MathUtil::GetAngleDifference(c.a, c.b), c.expected, 1e-4f) << c.a << " -> " << c.b;
    EXPECT_NEAR(MathUtil::GetAngleDifference(0.1f, 6.2f), -0.1832f, 1e-4f);
}

TEST(MathUtil, GetAngleDifferenceTerminatesOnHugeAndNonFiniteAngles)
{
    // Stepping by 2 pi cannot move such values; the call must still return.
    const float d = MathUtil::GetAngleDifference(1e30f, 0.0f);
    // Neighbouring floats near 1e30 are far more than 2 pi apart, so the exact angle means
    // nothing; only a finite result within the range is required.
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_GT(d, -Math::PI - 1e-4f);
    EXPECT_LE(d, Math::PI + 1e-4f);
    EXPECT_FALSE(std::isfinite(MathUtil::GetAngleDifference(std::numeric_limits<float>::infinity(), 0.0f)));
    EXPECT_TRUE(std::isnan(MathUtil::GetAngleDifference(std::nanf(""), 0.0f)));
}

TEST(Vector3Util, BasisHandWorkedForBothBranches)
{
    const struct
    {
        Vector3 w, u, v;
    } cases[] = {
        {Vector3::Z_AXIS, Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f)},  // |x| >= |y|
        {Vector3::Y_AXIS, Vector3(0.0f, 0.0f, -1.0f), Vector3(-1.0f, 0.0f, 0.0f)},  // |x| < |y|
        {Vector3::X_AXIS, Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, -1.0f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        // The function takes w by reference, so it works on a copy of the constant case.
        Vector3 u, v, w = c.w;
        // With true, w counts as unit length already and comes back unchanged. With false, as in
        // the next test, it is normalized in place.
        Vector3Util::GenerateOrthonormalBasis(u, v, w, true);
        ExpectNear(u, c.u);
        ExpectNear(v, c.v);
        EXPECT_EQ(w, c.w);
    }
}

TEST(Vector3Util, BasisIsOrthonormalAndRightHanded)
{
    // Both branches: |x| >= |y| and |x| < |y|; directions not of unit length.
    const Vector3 directions[] = {Vector3(3.0f, 1.0f, -2.0f), Vector3(0.5f, -4.0f, 1.0f), Vector3(0.0f, 2.0f, 0.0f),
                                  Vector3(-7.0f, 0.0f, 0.0f)};
    for (const Vector3& d : directions)
    {
        Vector3 u, v, w = d;
        Vector3Util::GenerateOrthonormalBasis(u, v, w, false);
        ExpectNear(w, d / d.Length());
        EXPECT_NEAR(u.Length(), 1.0f, kTol);
        EXPECT_NEAR(v.Length(), 1.0f, kTol);
        EXPECT_NEAR(u.Dot(v), 0.0f, kTol);
        EXPECT_NEAR(u.Dot(w), 0.0f, kTol);
        EXPECT_NEAR(v.Dot(w), 0.0f, kTol);
        // Lengths and dot products would also accept a mirrored basis; only u x v = w fixes the
        // handedness.
        ExpectNear(u.Cross(v), w);
    }
}
