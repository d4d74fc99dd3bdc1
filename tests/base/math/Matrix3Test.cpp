/*
 * Checks the 3x3 matrix: storage order, products, axis-angle and Euler construction, inversion and
 * orthonormalisation. The expected rotations come from three reference builders written out with
 * sine and cosine, so the class is measured against formulas and not against itself. Vectors are
 * columns on the right, which means the rightmost factor of a product acts first. The two Euler
 * tests also pin down which angle is set to zero when the decomposition is not unique.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "base/math/Math.h"
#include "base/math/Matrix3.h"

using namespace mathtest;

namespace
{
// Reference rotations for column vectors, counter-clockwise for a positive angle when the axis
// points at the viewer: Rz(90 degrees) takes x to y.
Matrix3 Rx(float a) { return Matrix3(1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)); }
Matrix3 Ry(float a) { return Matrix3(std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)); }
Matrix3 Rz(float a) { return Matrix3(std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1); }

// Neither matrix is symmetric and the two do not commute, so a swapped factor or a transposed
// operand changes the results below.
const Matrix3 kA(2.0f, -1.0f, 0.5f, 0.0f, 3.0f, 1.0f, 4.0f, 0.25f, -2.0f);
const Matrix3 kB(1.0f, 2.0f, 0.0f, -1.0f, 0.5f, 3.0f, 0.0f, 1.0f, 1.0f);
}

TEST(Matrix3, LayoutIsRowByRow)
{
    Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m(1, 2), 6.0f);
    EXPECT_EQ(m[2][0], 7.0f);
    m(0, 1) = 20.0f;
    EXPECT_EQ(m.m[1], 20.0f);
    EXPECT_EQ(Matrix3().m[4], 1.0f);
    EXPECT_EQ(Matrix3().m[1], 0.0f);
}

// First element of the product, worked through: row 0 of A times column 0 of B is 2 * 1 + (-1) *
// (-1) + 0.5 * 0 = 3.
TEST(Matrix3, ProductIsRowTimesColumn)
{
    // Hand-worked: A * B.
    ExpectNear(kA * kB, Matrix3(3.0f, 4.0f, -2.5f, -3.0f, 2.5f, 10.0f, 3.75f, 6.125f, -1.25f));
    // Column vector on the right.
    ExpectNear(kA * Vector3(1.0f, 2.0f, 3.0f), Vector3(1.5f, 9.0f, -1.5f));
    // Composition: (A B) v = A (B v).
    const Vector3 v(0.3f, -2.0f, 1.5f);
    ExpectNear((kA * kB) * v, kA * (kB * v));
}

TEST(Matrix3, FromAxisAngleMatchesBasicRotations)
{
    ExpectNear(Matrix3().FromAxisAngle(Vector3::Z_AXIS, Math::HALF_PI) * Vector3::X_AXIS, Vector3::Y_AXIS);
    for (float a : {0.3f, -1.2f, 2.5f})
    {
        ExpectNear(Matrix3().FromAxisAngle(Vector3::X_AXIS, a), Rx(a));
        ExpectNear(Matrix3().FromAxisAngle(Vector3::Y_AXIS, a), Ry(a));
        ExpectNear(Matrix3().FromAxisAngle(Vector3::Z_AXIS, a), Rz(a));
    }
    // A rotation about (1,1,1)/sqrt 3 by 120 degrees cycles the axes.
    const float s = 1.0f / std::sqrt(3.0f);
    const Matrix3 cycle = Matrix3().FromAxisAngle(Vector3(s, s, s), 2.0f * Math::PI / 3.0f);
    ExpectNear(cycle * Vector3::X_AXIS, Vector3::Y_AXIS);
    ExpectNear(cycle * Vector3::Y_AXIS, Vector3::Z_AXIS);
}

TEST(Matrix3, InverseUndoesAndReversesProducts)
{
    ExpectNear(kA * kA.Inverse(), Matrix3::IDENTITY);
    ExpectNear(kA.Inverse() * kA, Matrix3::IDENTITY);
    // The inverse of a product takes the factors in reverse order, because the factor applied last
    // has to be undone first.
    ExpectNear((kA * kB).Inverse(), kB.Inverse() * kA.Inverse());
    // A rotation's inverse is its transpose.
    const Matrix3 r = Matrix3().FromEulerAnglesXYZ(0.4f, -0.7f, 1.9f);
    const Matrix3 inv = r.Inverse();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(inv(i, j), r(j, i), kTol);
}

TEST(Matrix3, SingularInvertsToZero)
{
    // The first, second and last entries have a determinant of 0. The third is invertible in
    // theory, but its determinant is 1e-3 cubed = 1e-9, which is treated as singular too. Callers
    // recognise failure by the zero matrix, as nothing else is reported.
    const Matrix3 singular[] = {
        Matrix3(1, 2, 3, 1, 2, 3, 1, 2, 3),                      // all rows equal
        Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9),                      // dependent rows
        Matrix3(1e-3f, 0, 0, 0, 1e-3f, 0, 0, 0, 1e-3f),          // determinant below epsilon
        Matrix3::ZERO,
    };
    for (const Matrix3& m : singular)
    {
        const Matrix3 inv = m.Inverse();
        for (float e : inv.m)
            EXPECT_EQ(e, 0.0f);
    }
}

TEST(Matrix3, OrthonormalizeKeepsFirstColumnDirection)
{
    // The columns are (2, 0, 0), (1, 1, 0.5) and (0.3, -1, 2). Taking the x part out of the second
    // leaves (0, 1, 0.5), hence the ratio z / y = 0.5 checked at the end.
    Matrix3 m(2.0f, 1.0f, 0.3f, 0.0f, 1.0f, -1.0f, 0.0f, 0.5f, 2.0f);
    m.Orthonormalize();
    const Vector3 c0(m(0, 0), m(1, 0), m(2, 0)), c1(m(0, 1), m(1, 1), m(2, 1)), c2(m(0, 2), m(1, 2), m(2, 2));
    ExpectNear(c0, Vector3::X_AXIS);
    EXPECT_NEAR(c1.Length(), 1.0f, kTol);
    EXPECT_NEAR(c2.Length(), 1.0f, kTol);
    EXPECT_NEAR(c0.Dot(c1), 0.0f, kTol);
    EXPECT_NEAR(c0.Dot(c2), 0.0f, kTol);
    EXPECT_NEAR(c1.Dot(c2), 0.0f, kTol);
    // Column 1 stays in the plane of the old columns 0 and 1.
    EXPECT_GT(c1.y, 0.0f);
    EXPECT_NEAR(c1.z / c1.y, 0.5f, kTol);
}

TEST(Matrix3, EulerXYZRoundTripAndGimbalLock)
{
    const Matrix3 m = Matrix3().FromEulerAnglesXYZ(0.1f, 0.2f, 0.3f);
    ExpectNear(m, Rx(0.1f) * Ry(0.2f) * Rz(0.3f));
    float x, y, z;
    EXPECT_TRUE(m.ToEulerAnglesXYZ(x, y, z));
    EXPECT_NEAR(x, 0.1f, kTol);
    EXPECT_NEAR(y, 0.2f, kTol);
    EXPECT_NEAR(z, 0.3f, kTol);

    // In Rx * Ry * Rz element (0, 2) is sin y. At y = 90 degrees the x and z rotations turn about
    // the same axis, so only a combination of them can be recovered: z is reported as 0, x carries
    // the whole turn and the return value is false.
    Matrix3 locked = Rx(0.5f) * Ry(Math::HALF_PI);
    // Writing exactly 1 puts the matrix on the pole whatever rounding the sine and the product
    // left behind.
    locked(0, 2) = 1.0f;
    EXPECT_FALSE(locked.ToEulerAnglesXYZ(x, y, z));
    EXPECT_FLOAT_EQ(y, Math::HALF_PI);
    EXPECT_EQ(z, 0.0f);
    EXPECT_NEAR(x, 0.5f, kTol);

    locked = Rx(0.5f) * Ry(-Math::HALF_PI);
    locked(0, 2) = -1.0f;
    EXPECT_FALSE(locked.ToEulerAnglesXYZ(x, y, z));
    EXPECT_FLOAT_EQ(y, -Math::HALF_PI);
    EXPECT_EQ(z, 0.0f);
    EXPECT_NEAR(x, 0.5f, kTol);
}

TEST(Matrix3, EulerYXZRoundTripAndGimbalLock)
{
    const Matrix3 m = Ry(-0.6f) * Rx(0.25f) * Rz(1.3f);
    float x, y, z;
    // The angles are passed in the order of the factors, y before x, unlike in the XYZ variant.
    EXPECT_TRUE(m.ToEulerAnglesYXZ(y, x, z));
    EXPECT_NEAR(y, -0.6f, kTol);
    EXPECT_NEAR(x, 0.25f, kTol);
    EXPECT_NEAR(z, 1.3f, kTol);

    Matrix3 locked = Ry(0.7f) * Rx(Math::HALF_PI);
    // In Ry * Rx * Rz element (1, 2) is -sin x, so the signs are reversed against the XYZ case: -1
    // means x = +90 degrees and +1 means x = -90 degrees.
    locked(1, 2) = -1.0f;
    EXPECT_FALSE(locked.ToEulerAnglesYXZ(y, x, z));
    EXPECT_FLOAT_EQ(x, Math::HALF_PI);
    EXPECT_EQ(z, 0.0f);
    EXPECT_NEAR(y, 0.7f, kTol);

    // Only this one element is changed, so the matrix is no longer a rotation and just the sign of
    // x is checked.
    locked(1, 2) = 1.0f;
    EXPECT_FALSE(locked.ToEulerAnglesYXZ(y, x, z));
    EXPECT_FLOAT_EQ(x, -Math::HALF_PI);
}
