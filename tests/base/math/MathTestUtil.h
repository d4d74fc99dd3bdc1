/*
 * Compares vectors, quaternions and matrices element by element with an absolute tolerance, for
 * results that carry rounding errors. Each overload reports elements separately, so one failing
 * call can show several wrong components. Quaternions are compared by component, so q and -q count
 * as different although they describe the same rotation.
 */
#pragma once
// Approximate comparisons for the math tests.
#include <gtest/gtest.h>

#include "base/math/Matrix3.h"
#include "base/math/Matrix4.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3.h"
#include "base/math/Vector4.h"

// Namespaced: every test file of base links into one binary.
namespace mathtest
{
inline constexpr float kTol = 1e-5f;

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tol = kTol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

inline void ExpectNear(const Vector4& actual, const Vector4& expected, float tol = kTol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
    EXPECT_NEAR(actual.w, expected.w, tol);
}

inline void ExpectNear(const Quaternion& actual, const Quaternion& expected, float tol = kTol)
{
    EXPECT_NEAR(actual.w, expected.w, tol);
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

inline void ExpectNear(const Matrix3& actual, const Matrix3& expected, float tol = kTol)
{
    // The flat index is split into row and column for the message: in a 3x3 matrix stored row by
    // row, i = 5 is reported as element 1,2.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tol) << "element " << i / 3 << "," << i % 3;
}

inline void ExpectNear(const Matrix4& actual, const Matrix4& expected, float tol = kTol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tol) << "element " << i / 4 << "," << i % 4;
}
}  // namespace mathtest
