/*
 * Checks the 4x4 matrix: block access, transposition, bitwise equality, products with vectors of
 * three and four components, and inversion. Two fixed matrices serve most tests, a general one
 * with a non-trivial fourth row and an affine one built from translation, rotation and scale.
 * Exact comparison is used where values are only moved around, and a tolerance where they are
 * computed. Longer chains of products get a wider tolerance.
 */
#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "base/math/Math.h"
#include "base/math/Matrix4.h"
#include "base/math/Matrix4Util.h"

using namespace mathtest;

namespace
{
// A general (non-affine) matrix with a well-conditioned inverse.
const Matrix4 kP(2.0f, 0.5f, -1.0f, 3.0f, 0.0f, 1.5f, 0.25f, -2.0f, 1.0f, -0.5f, 3.0f, 0.5f, 0.1f, 0.2f, -0.3f, 1.0f);
// Applied right to left: scale, rotate, then translate. The axis (0, 0.8, 0.6) has unit length,
// and the uneven scale means the inverse of the upper block is not simply its transpose.
const Matrix4 kAffine = Matrix4Util::CreateTranslation(Vector3(4.0f, -2.0f, 7.0f)) *
                        Matrix4Util::CreateRotation(Vector3(0.0f, 0.8f, 0.6f), 0.9f) *
                        Matrix4Util::CreateScale(Vector3(1.5f, 2.0f, 0.5f));
}

TEST(Matrix4, FromMatrix3AndBlockAccess)
{
    const Matrix3 r(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(Matrix4(r), Matrix4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1));

    // Consecutive numbers make every element identifiable. The translation is the fourth column,
    // elements 3, 7 and 11, which hold 4, 8 and 12.
    Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m(2, 3), 12.0f);
    EXPECT_EQ(m[3][1], 14.0f);
    EXPECT_EQ(m.GetTranslation(), Vector3(4.0f, 8.0f, 12.0f));
    EXPECT_EQ(m.GetMatrix3().m[5], 7.0f);

    // Setting one block must leave the others alone: the translation column and the fourth row 13
    // to 16 survive.
    m.SetMatrix3(Matrix3::ZERO);
    EXPECT_EQ(m, Matrix4(0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 12, 13, 14, 15, 16));
    m.SetTranslation(Vector3(-1.0f, -2.0f, -3.0f));
    EXPECT_EQ(m, Matrix4(0, 0, 0, -1, 0, 0, 0, -2, 0, 0, 0, -3, 13, 14, 15, 16));
}

TEST(Matrix4, TransposeAndBitwiseEquality)
{
    const Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m.Transpose(), Matrix4(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
    EXPECT_EQ(m.Transpose().Transpose(), m);

    Matrix4 negativeZero = Matrix4::IDENTITY;
    // As floats -0 and 0 compare equal, but their bits differ, and equality here goes by the bits.
    negativeZero(1, 0) = -0.0f;
    EXPECT_TRUE(negativeZero != Matrix4::IDENTITY);
    EXPECT_TRUE(Matrix4() == Matrix4::IDENTITY);
}

TEST(Matrix4, ProductsAndVectorTransforms)
{
    const Vector4 v(0.5f, -1.0f, 2.0f, 1.0f);
    ExpectNear((kP * kAffine) * v, kP * (kAffine * v), 1e-4f);
    // Multiplying by the x unit vector with w = 0 picks out the first column.
    ExpectNear(kP * Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(2.0f, 0.0f, 1.0f, 0.1f));

    // Point transform: translation applies, fourth row is ignored.
    ExpectNear(Matrix4Util::CreateTranslation(Vector3(1.0f, 2.0f, 3.0f)) * Vector3(1.0f, 1.0f, 1.0f),
               Vector3(2.0f, 3.0f, 4.0f));
    const Matrix4 projection = Matrix4Util::CreatePerspectiveProjection(Math::HALF_PI, 1.0f, 1.0f, 100.0f);
    ExpectNear(projection * Vector3(0.0f, 0.0f, 1.0f), Vector3::ZERO);
    ExpectNear(kP * Vector3(1.0f, 1.0f, 1.0f), Vector3(4.5f, -0.25f, 4.0f));
}

TEST(Matrix4, InverseUndoesAndReversesProducts)
{
    ExpectNear(kP * kP.Inverse(), Matrix4::IDENTITY, 1e-5f);
    ExpectNear(kAffine.Inverse() * kAffine, Matrix4::IDENTITY, 1e-5f);
    ExpectNear((kP * kAffine).Inverse(), kAffine.Inverse() * kP.Inverse(), 1e-4f);

    // An affine inverse stays affine and undoes the point transform.
    const Matrix4 inv = kAffine.Inverse();
    // The fourth row must come out as (0, 0, 0, 1); otherwise the inverse would no longer be
    // affine.
    ExpectNear(Vector4(inv(3, 0), inv(3, 1), inv(3, 2), inv(3, 3)), Vector4::W_AXIS);
    const Vector3 p(3.0f, -1.0f, 0.25f);
    ExpectNear(inv * (kAffine * p), p, 1e-4f);
}

TEST(Matrix4, SingularInvertsToZero)
{
    // The last determinant is 1e-3 * 1e-3 * 1e-2 = 1e-8: small enough to count as singular
    // although no row depends on the others.
    const Matrix4 singular[] = {
        Matrix4(1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4),  // all rows equal
        Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0),  // fourth row a sum of the others
        Matrix4Util::CreateScale(Vector3(1e-3f, 1e-3f, 1e-2f)),    // determinant below epsilon
    };
    for (const Matrix4& m : singular)
        EXPECT_EQ(m.Inverse(), Matrix4::ZERO);
}
