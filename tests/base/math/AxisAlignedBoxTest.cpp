/*
 * Checks AxisAlignedBox: its empty state, growing by another box, and transforming by an affine
 * matrix. The empty box is stored inverted, with min at the largest float and max at its negative,
 * so that unions need no special case. Transformed boxes are compared with a slow reference that
 * moves all eight corners.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "base/math/AxisAlignedBox.h"
#include "base/math/Math.h"
#include "base/math/Matrix4.h"
#include "base/math/Matrix4Util.h"

using namespace mathtest;

namespace
{
const float M = Math::FLOAT_MAX_VALUE;

// Compares exactly, without tolerance, since emptiness is defined by these very values.
void ExpectEmpty(const AxisAlignedBox& box)
{
    EXPECT_EQ(box.min, Vector3(M, M, M));
    EXPECT_EQ(box.max, Vector3(-M, -M, -M));
}

// Reference: bounds of all eight corners transformed one by one.
AxisAlignedBox BruteForceTransform(const AxisAlignedBox& box, const Matrix4& m)
{
    Vector3 lo(M, M, M), hi(-M, -M, -M);
    for (int i = 0; i < 8; ++i)
    {
        // The three low bits of i choose max or min per axis: i = 5 gives (max.x, min.y, max.z).
        const Vector3 corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                             (i & 4) ? box.max.z : box.min.z);
        const Vector3 p = m * corner;
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    return AxisAlignedBox(lo, hi);
}
}

TEST(AxisAlignedBox, DefaultIsEmptyAndNeutralForUnion)
{
    ExpectEmpty(AxisAlignedBox());

    const AxisAlignedBox box(Vector3(-1.0f, 2.0f, -3.0f), Vector3(4.0f, 5.0f, 6.0f));
    // Each min starts at M and each max at -M, so the first real box replaces both.
    const AxisAlignedBox u = AxisAlignedBox().Union(box);
    EXPECT_EQ(u.min, box.min);
    EXPECT_EQ(u.max, box.max);

    AxisAlignedBox grown;
    grown.Grow(AxisAlignedBox());
    ExpectEmpty(grown);

    AxisAlignedBox reset = box;
    reset.Reset();
    ExpectEmpty(reset);
}

TEST(AxisAlignedBox, UnionTakesComponentwiseExtremes)
{
    AxisAlignedBox a(Vector3(0.0f, -5.0f, 1.0f), Vector3(1.0f, 0.0f, 2.0f));
    const AxisAlignedBox b(Vector3(-1.0f, -2.0f, 1.5f), Vector3(0.5f, 3.0f, 1.75f));
    a.Grow(b);
    EXPECT_EQ(a.min, Vector3(-1.0f, -5.0f, 1.0f));
    EXPECT_EQ(a.max, Vector3(1.0f, 3.0f, 2.0f));
}

TEST(AxisAlignedBox, TransformByQuarterTurnAboutZ)
{
    AxisAlignedBox box(Vector3::ZERO, Vector3::ONE);
    // A quarter turn about z takes (x, y) to (-y, x), so the unit cube ends up spanning x from -1
    // to 0. Rounded sines and cosines make the result only nearly exact.
    box.Transform(Matrix4Util::CreateRotation(Vector3::Z_AXIS, Math::HALF_PI));
    ExpectNear(box.min, Vector3(-1.0f, 0.0f, 0.0f));
    ExpectNear(box.max, Vector3(0.0f, 1.0f, 1.0f));
}

TEST(AxisAlignedBox, TransformEqualsBoundsOfAllCorners)
{
    const AxisAlignedBox box(Vector3(-1.0f, 0.5f, 2.0f), Vector3(3.0f, 1.5f, 2.25f));
    // The scale of -0.5 flips the y axis, so an old maximum can become a new minimum. Moving only
    // the min and max corners would fail there and under rotation or shear.
    const Matrix4 transforms[] = {
        Matrix4::IDENTITY,
        Matrix4Util::CreateTranslation(Vector3(10.0f, -20.0f, 0.5f)),
        Matrix4Util::CreateTranslation(Vector3(1.0f, 2.0f, 3.0f)) *
            Matrix4Util::CreateRotation(Quaternion(Vector3(0.0f, 0.6f, 0.8f), 1.1f)) *
            Matrix4Util::CreateScale(Vector3(2.0f, -0.5f, 3.0f)),
        // A shear: not a rotation, still affine.
        Matrix4(1.0f, 0.7f, -0.3f, 0.0f, 0.2f, 1.0f, 0.0f, 5.0f, 0.0f, -0.9f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    };
    for (const Matrix4& m : transforms)
    {
        AxisAlignedBox moved = box;
        moved.Transform(m);
        const AxisAlignedBox expected = BruteForceTransform(box, m);
        ExpectNear(moved.min, expected.min, 1e-4f);
        ExpectNear(moved.max, expected.max, 1e-4f);
    }
}

TEST(AxisAlignedBox, TransformOfEmptyBoxStaysEmpty)
{
    AxisAlignedBox box;
    // The inverted extremes must come through unchanged; rotated like real corners, they would no
    // longer match the exact empty values.
    box.Transform(Matrix4Util::CreateRotation(Vector3::Y_AXIS, 0.3f));
    ExpectEmpty(box);
}
