/*
 * Checks quaternion products, rotation of vectors, inversion, and conversion to and from
 * axis-angle form and matrices. The components are written w first, and a product applies its
 * right factor first, the same order as for matrices. Several tests turn quaternions into matrices
 * and compare there, which ties both representations to one convention. That also avoids the
 * ambiguity that q and -q stand for the same rotation.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "base/math/Math.h"
#include "base/math/Matrix3.h"
#include "base/math/Quaternion.h"

using namespace mathtest;

namespace
{
// Turns the output parameter of ToRotationMatrix into a return value, so that conversions can
// stand inside expressions.
Matrix3 RotationOf(const Quaternion& q)
{
    Matrix3 m;
    q.ToRotationMatrix(m);
    return m;
}
}

TEST(Quaternion, HamiltonProductOfUnits)
{
    // The units multiply in a cycle, i j = k, j k = i, k i = j, and a swapped pair changes the
    // sign. The scalar part of the last case below is 1*5 - 2*6 - 3*7 - 4*8 = -60.
    const Quaternion one(1, 0, 0, 0), i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    const struct
    {
        Quaternion a, b, product;
    } cases[] = {
        {i, j, k},
        {j, k, i},
        {k, i, j},
        {j, i, Quaternion(0, 0, 0, -1)},
        {i, i, Quaternion(-1, 0, 0, 0)},
        {one, k, k},
        {Quaternion(1, 2, 3, 4), Quaternion(5, 6, 7, 8), Quaternion(-60, 12, 30, 24)},
    };
    for (const auto& c : cases)
        ExpectNear(c.a * c.b, c.product);

    Quaternion q = i;
    q *= j;
    ExpectNear(q, k);
}

TEST(Quaternion, AxisAngleRotatesAndRoundTrips)
{
    const Quaternion q(Vector3::Z_AXIS, Math::HALF_PI);
    ExpectNear(q.Rotate(Vector3::X_AXIS), Vector3::Y_AXIS);
    // Multiplying by a vector rotates it just as Rotate does: a quarter turn about z takes y to
    // -x.
    ExpectNear(q * Vector3::Y_AXIS, -Vector3::X_AXIS);

    Vector3 axis;
    float angle;
    q.ToAxisAngle(axis, angle);
    ExpectNear(axis, Vector3::Z_AXIS);
    EXPECT_NEAR(angle, Math::HALF_PI, kTol);

    // The identity has no axis of its own; the x axis is returned with angle 0, so callers still
    // get a unit vector.
    Quaternion::IDENTITY.ToAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vector3::X_AXIS);

    // Same rotation as the matrix builder for an arbitrary axis.
    const Vector3 a(0.48f, -0.6f, 0.64f);
    ExpectNear(RotationOf(Quaternion(a, 2.2f)), Matrix3().FromAxisAngle(a, 2.2f));
}

TEST(Quaternion, ProductComposesRotations)
{
    // The two axes differ, so the rotations do not commute and a reversed order would be noticed.
    const Quaternion a(Vector3(0.6f, 0.0f, 0.8f), 0.7f), b(Vector3::Y_AXIS, -1.9f);
    ExpectNear(RotationOf(a * b), RotationOf(a) * RotationOf(b));
    const Vector3 v(1.0f, -2.0f, 0.5f);
    ExpectNear((a * b).Rotate(v), a.Rotate(b.Rotate(v)));
}

TEST(Quaternion, Inverse)
{
    // The inverse is the conjugate divided by the squared length: for w = 2 that is 2 / 4 = 0.5. A
    // zero quaternion has no inverse and gives zero instead of a division by zero.
    EXPECT_EQ(Quaternion(0, 0, 0, 0).Inverse(), Quaternion::ZERO);
    EXPECT_EQ(Quaternion(2, 0, 0, 0).Inverse(), Quaternion(0.5f, 0, 0, 0));
    EXPECT_EQ(Quaternion::IDENTITY.Inverse(), Quaternion::IDENTITY);

    const Quaternion q(2.0f, -1.0f, 0.5f, 3.0f);  // not of unit length
    ExpectNear(q * q.Inverse(), Quaternion::IDENTITY);
    ExpectNear(q.Inverse() * q, Quaternion::IDENTITY);
}

TEST(Quaternion, FromRotationMatrixTakesEveryBranch)
{
    // Rotation of pi about x: trace -1, largest diagonal element at 0.
    const Quaternion halfTurn(Matrix3(1, 0, 0, 0, -1, 0, 0, 0, -1));
    ExpectNear(halfTurn, Quaternion(0, 1, 0, 0));

    // Positive trace and each of the three largest-diagonal cases.
    const struct
    {
        // The trace of a rotation is 1 + 2 cos(angle): about 2.76 for 0.5, but about -0.98 for
        // 3.0. With a negative trace the largest diagonal element belongs to the largest axis
        // component, so 0.96 in x, y and z in turn selects each case.
        Vector3 axis;
        float angle;
    } rotations[] = {
        {Vector3(0.0f, 0.6f, 0.8f), 0.5f},
        {Vector3(0.96f, 0.28f, 0.0f), 3.0f},
        {Vector3(0.28f, 0.96f, 0.0f), 3.0f},
        {Vector3(0.0f, 0.28f, 0.96f), 3.0f},
        {Vector3::Y_AXIS, Math::PI},
    };
    for (const auto& r : rotations)
    {
        const Quaternion expected(r.axis, r.angle);
        const Quaternion q(RotationOf(expected));
        // q and -q are the same rotation.
        const float sign = (q.w * expected.w + q.x * expected.x + q.y * expected.y + q.z * expected.z) < 0 ? -1.0f : 1.0f;
        ExpectNear(Quaternion(sign * q.w, sign * q.x, sign * q.y, sign * q.z), expected);
    }
}
