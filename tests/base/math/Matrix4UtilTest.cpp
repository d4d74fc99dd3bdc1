/*
 * Checks the builders for projection, view and transform matrices by sending known points through
 * them. Both projections map depth to 0..1 from the near to the far plane and look along +z. The
 * perspective one leaves the depth in w, so its results have to be divided by w before they can be
 * compared with the unit range. The transform builders are then combined to fix the order in which
 * they apply.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "base/math/Math.h"
#include "base/math/Matrix4Util.h"

using namespace mathtest;

TEST(Matrix4Util, PerspectiveMapsNearToZeroAndFarToOne)
{
    const Matrix4 p = Matrix4Util::CreatePerspectiveProjection(Math::HALF_PI, 1.0f, 1.0f, 100.0f);
    ExpectNear(p * Vector4(0.0f, 0.0f, 1.0f, 1.0f), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    // Before the division z is far * (z - near) / (far - near) = 100 * 99 / 99 = 100 and w is the
    // depth 100, so z / w = 1.
    ExpectNear(p * Vector4(0.0f, 0.0f, 100.0f, 1.0f), Vector4(0.0f, 0.0f, 100.0f, 100.0f), 1e-3f);

    // The frustum's top edge at depth z is y = z tan(fov/2); x shrinks by aspect.
    const float fov = 1.0f, aspect = 16.0f / 9.0f, z = 10.0f;
    const Matrix4 q = Matrix4Util::CreatePerspectiveProjection(fov, aspect, 0.5f, 50.0f);
    const Vector4 corner = q * Vector4(z * std::tan(fov / 2) * aspect, z * std::tan(fov / 2), z, 1.0f);
    EXPECT_NEAR(corner.x / corner.w, 1.0f, kTol);
    EXPECT_NEAR(corner.y / corner.w, 1.0f, kTol);
    // Depth is not linear: 5 lies near the front of the range 0.5 to 50, yet it already maps to
    // 225 / 247.5 = 0.909.
    const Vector4 mid = q * Vector4(0.0f, 0.0f, 5.0f, 1.0f);
    // far (z - near) / (z (far - near)) for z = 5
    EXPECT_NEAR(mid.z / mid.w, 50.0f * 4.5f / (5.0f * 49.5f), kTol);
}

TEST(Matrix4Util, OrthogonalMapsFirstYArgumentToPlusOne)
{
    // The third argument is the y that lands on +1 and the fourth the one that lands on -1. With 0
    // and 480 this gives a screen whose y grows downwards: (0, 0) is the top left corner.
    const Matrix4 o = Matrix4Util::CreateOrthogonalProjection(0.0f, 640.0f, 0.0f, 480.0f, 0.0f, 1.0f);
    ExpectNear(o * Vector3(0.0f, 0.0f, 0.0f), Vector3(-1.0f, 1.0f, 0.0f));
    ExpectNear(o * Vector3(640.0f, 480.0f, 1.0f), Vector3(1.0f, -1.0f, 1.0f));
    ExpectNear(o * Vector3(320.0f, 240.0f, 0.5f), Vector3(0.0f, 0.0f, 0.5f));

    // Here y grows upwards, and a depth range that does not start at 0 is still mapped to 0..1: 10
    // gives 0 and 20 gives 1.
    const Matrix4 d = Matrix4Util::CreateOrthogonalProjection(-2.0f, 2.0f, 1.0f, -1.0f, 10.0f, 20.0f);
    ExpectNear(d * Vector3(-2.0f, 1.0f, 10.0f), Vector3(-1.0f, 1.0f, 0.0f));
    ExpectNear(d * Vector3(2.0f, -1.0f, 20.0f), Vector3(1.0f, -1.0f, 1.0f));
}

TEST(Matrix4Util, LookAtHoldsAxesAsColumns)
{
    // The axes form an identity block here, so this case checks the offsets only; the second case
    // tells rows from columns.
    ExpectNear(Matrix4Util::CreateLookAt(Vector3(0, 0, -5), Vector3::ZERO, Vector3::Y_AXIS),
               Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1));

    // Looking along +x from (2, 3, 4): F = (1,0,0), R = up x F = (0,0,-1),
    // U = F x R = (0,1,0); offsets -(R.eye, U.eye, F.eye) = (4, -3, -2).
    const Matrix4 m = Matrix4Util::CreateLookAt(Vector3(2, 3, 4), Vector3(7, 3, 4), Vector3(0, 2, 0));
    ExpectNear(m, Matrix4(0, 0, 1, 4, 0, 1, 0, -3, -1, 0, 0, -2, 0, 0, 0, 1));
}

TEST(Matrix4Util, TransformBuilders)
{
    EXPECT_EQ(Matrix4Util::CreateTranslation(Vector3(1, 2, 3)), Matrix4(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1));
    EXPECT_EQ(Matrix4Util::CreateScale(Vector3(2, 3, 4)), Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1));

    const Matrix4 r = Matrix4Util::CreateRotation(Vector3::Z_AXIS, Math::HALF_PI);
    ExpectNear(r, Matrix4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    const Vector3 axis(0.0f, -0.6f, 0.8f);
    ExpectNear(Matrix4Util::CreateRotation(Quaternion(axis, 1.3f)), Matrix4Util::CreateRotation(axis, 1.3f));

    // Scale, then rotate, then translate, applied right to left.
    const Matrix4 trs = Matrix4Util::CreateTranslation(Vector3(10, 0, 0)) * r *
                        Matrix4Util::CreateScale(Vector3(2, 2, 2));
    // Worked through: scaling gives (2, 0, 0), the quarter turn about z gives (0, 2, 0) and the
    // translation gives (10, 2, 0).
    ExpectNear(trs * Vector3(1, 0, 0), Vector3(10, 2, 0));
}
