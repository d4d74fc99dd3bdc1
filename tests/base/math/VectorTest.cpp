/*
 * Checks the vector types along with the constants, rectangles and helpers around them, and fixes
 * at compile time the sizes of all the math value types. Much of it covers input without an
 * ordinary answer: division by zero, normalising a zero or NaN vector, arc cosine outside its
 * domain and integer overflow. In these cases defined values are expected in place of NaN or
 * infinity. Equality of the float types goes by bits, which the exact comparisons in the tests
 * rely on.
 */
#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <type_traits>

#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "base/math/AxisAlignedBox.h"
#include "base/math/Color.h"
#include "base/math/ColorRGBA.h"
#include "base/math/FRect.h"
#include "base/math/IRect.h"
#include "base/math/IVector2.h"
#include "base/math/IVector3.h"
#include "base/math/IVector4.h"
#include "base/math/Math.h"
#include "base/math/Matrix3.h"
#include "base/math/Matrix4.h"
#include "base/math/Plane.h"
#include "base/math/Quaternion.h"
#include "base/math/Sphere.h"
#include "base/math/Vector2.h"
#include "base/math/Vector3.h"
#include "base/math/Vector4.h"

using namespace mathtest;

// The streams, vertex data and graphics memory copy these types as plain
// bytes in field order.
template <typename T, std::size_t Size>
constexpr bool kPlainValue = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> && sizeof(T) == Size;
// The sizes leave no room for padding: three floats are 12 bytes, four are 16. An added field or a
// virtual function stops the build here.
static_assert(kPlainValue<Vector2, 8> && kPlainValue<Vector3, 12> && kPlainValue<Vector4, 16>);
static_assert(kPlainValue<IVector2, 8> && kPlainValue<IVector3, 12> && kPlainValue<IVector4, 16>);
static_assert(kPlainValue<Color, 16> && kPlainValue<ColorRGBA, 4>);
static_assert(kPlainValue<FRect, 16> && kPlainValue<IRect, 16>);
static_assert(kPlainValue<AxisAlignedBox, 24> && kPlainValue<Sphere, 16> && kPlainValue<Plane, 16>);
static_assert(kPlainValue<Matrix3, 36> && kPlainValue<Matrix4, 64> && kPlainValue<Quaternion, 16>);

TEST(MathConstants, BitPatterns)
{
    EXPECT_EQ(std::bit_cast<u32>(Math::FLOAT_MAX_VALUE), 0x7F7FFFFFu);
    // FLOAT_MIN_VALUE is the most negative finite float, the pattern above with the sign bit set,
    // and not the smallest positive one as FLT_MIN is.
    EXPECT_EQ(std::bit_cast<u32>(Math::FLOAT_MIN_VALUE), 0xFF7FFFFFu);
    EXPECT_EQ(std::bit_cast<u32>(Math::FLOAT_EPSILON), 0x34000000u);
    EXPECT_EQ(std::bit_cast<u32>(Math::ZERO_TOLERANCE), 0x358637BDu);
}

TEST(MathACos, SaturatesOutsideDomain)
{
    const struct
    {
        // std::acos gives NaN outside -1..1, which a dot product of unit vectors can leave by
        // rounding. Here 1.5 is treated like 1 and gives 0, and -2 is treated like -1 and gives
        // pi.
        float in, out;
    } cases[] = {{1.5f, 0.0f}, {1.0f, 0.0f}, {-1.0f, Math::PI}, {-2.0f, Math::PI},
                 {0.0f, Math::HALF_PI}, {0.5f, std::acos(0.5f)}, {-0.5f, std::acos(-0.5f)}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Math::ACos(c.in), c.out) << "x = " << c.in;
}

TEST(Vector3, NormalizeReturnsLengthAndDegeneratesToMax)
{
    Vector3 v(3.0f, 4.0f, 0.0f);
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    ExpectNear(v, Vector3(0.6f, 0.8f, 0.0f));

    const float M = Math::FLOAT_MAX_VALUE;
    Vector3 zero;
    EXPECT_EQ(zero.Normalize(), 0.0f);
    // A vector without a direction becomes the largest float in all components, so the result is
    // not a unit vector. Callers can tell from the returned length of 0.
    EXPECT_EQ(zero, Vector3(M, M, M));

    Vector3 nan(std::nanf(""), 0.0f, 0.0f);
    // NaN fails every ordered comparison, so this input reaches the same fallback only if the
    // length test is written to catch it.
    nan.Normalize();
    EXPECT_EQ(nan, Vector3(M, M, M));
}

TEST(Vector3, DivisionByZeroGivesMax)
{
    const float M = Math::FLOAT_MAX_VALUE;
    const Vector3 v(1.0f, -2.0f, 4.0f);
    // Every component becomes the positive maximum, whatever its own sign or that of the zero: -2
    // / 0 gives M, not -M.
    EXPECT_EQ(v / 0.0f, Vector3(M, M, M));
    EXPECT_EQ(v / -0.0f, Vector3(M, M, M));
    EXPECT_EQ(v / 2.0f, Vector3(0.5f, -1.0f, 2.0f));
    Vector3 w = v;
    w /= 0.0f;
    EXPECT_EQ(w, Vector3(M, M, M));
}

TEST(Vector3, ArithmeticAndProducts)
{
    const Vector3 a(1.0f, 2.0f, 3.0f), b(4.0f, 5.0f, 6.0f);
    EXPECT_EQ(a + b, Vector3(5.0f, 7.0f, 9.0f));
    EXPECT_EQ(b - a, Vector3(3.0f, 3.0f, 3.0f));
    EXPECT_EQ(-a, Vector3(-1.0f, -2.0f, -3.0f));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_FLOAT_EQ(a.Dot(b), 32.0f);
    EXPECT_FLOAT_EQ(a.SquaredLength(), 14.0f);
    // The squared length is 1 + 4 + 9 = 14.
    EXPECT_FLOAT_EQ(a.Length(), std::sqrt(14.0f));

    const struct
    {
        // The axes follow the right-hand rule, x cross y = z, and swapping the operands flips the
        // sign. For a and b the first component is 2 * 6 - 3 * 5 = -3.
        Vector3 u, v, cross;
    } crosses[] = {{Vector3::X_AXIS, Vector3::Y_AXIS, Vector3::Z_AXIS},
                   {Vector3::Y_AXIS, Vector3::Z_AXIS, Vector3::X_AXIS},
                   {Vector3::Z_AXIS, Vector3::X_AXIS, Vector3::Y_AXIS},
                   {Vector3::Y_AXIS, Vector3::X_AXIS, -Vector3::Z_AXIS},
                   {a, b, Vector3(-3.0f, 6.0f, -3.0f)}};
    for (const auto& c : crosses)
        ExpectNear(c.u.Cross(c.v), c.cross);

    Vector3 c = a;
    c += b;
    c -= a;
    c *= 0.5f;
    EXPECT_EQ(c, Vector3(2.0f, 2.5f, 3.0f));
}

TEST(Vector3, IndexReadsAndWritesComponents)
{
    Vector3 v(1.0f, 2.0f, 3.0f);
    v[1] = 7.0f;
    // The const reference selects the read-only index operator, while the write above goes through
    // the other one.
    const Vector3& cv = v;
    EXPECT_EQ(cv[0], 1.0f);
    EXPECT_EQ(cv[1], 7.0f);
    EXPECT_EQ(cv[2], 3.0f);
    EXPECT_EQ(v.y, 7.0f);

    Vector4 w(1.0f, 2.0f, 3.0f, 4.0f);
    w[3] = 9.0f;
    EXPECT_EQ(w, Vector4(1.0f, 2.0f, 3.0f, 9.0f));
    EXPECT_EQ(static_cast<const Vector4&>(w)[2], 3.0f);
}

TEST(VectorEquality, IsBitwise)
{
    // Comparing bits departs from float comparison in two ways: 0 and -0 differ, and a NaN equals
    // a NaN with the same bits.
    EXPECT_TRUE(Vector3(0.0f, -0.0f, 0.0f) != Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Vector2(-0.0f, 0.0f) != Vector2::ZERO);
    EXPECT_TRUE(Vector4(0.0f, 0.0f, 0.0f, -0.0f) != Vector4::ZERO);
    EXPECT_TRUE(Quaternion(1.0f, -0.0f, 0.0f, 0.0f) != Quaternion::IDENTITY);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Vector3(nan, 1.0f, 2.0f) != Vector3(nan, 1.0f, 2.0f));
    EXPECT_FALSE(Quaternion(nan, 0.0f, 0.0f, 0.0f) != Quaternion(nan, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Vector2(1.0f, 2.0f) != Vector2(1.0f, 2.5f));
}

TEST(Vector2And4, Operators)
{
    Vector2 a(1.0f, 2.0f);
    EXPECT_EQ(a + Vector2::ONE, Vector2(2.0f, 3.0f));
    EXPECT_EQ(a * 3.0f, Vector2(3.0f, 6.0f));
    a += Vector2::X_AXIS;
    EXPECT_EQ(a, Vector2(2.0f, 2.0f));

    const Vector4 b(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(b + Vector4::W_AXIS, Vector4(1.0f, 2.0f, 3.0f, 5.0f));
    EXPECT_EQ(b - Vector4::ONE, Vector4(0.0f, 1.0f, 2.0f, 3.0f));
    EXPECT_EQ(b * -0.5f, Vector4(-0.5f, -1.0f, -1.5f, -2.0f));
}

TEST(Vector2And4, DotAndLength)
{
    // Lengths chosen so the square root is exact: 3-4-5 and 1-2-2-4-5.
    EXPECT_EQ(Vector2(3.0f, -4.0f).Length(), 5.0f);
    EXPECT_EQ(Vector2(1.0f, 2.0f).Dot(Vector2(-3.0f, 5.0f)), 7.0f);
    EXPECT_EQ(Vector2::ZERO.Length(), 0.0f);

    // 1 + 4 + 4 + 16 = 25, so the root is exactly 5 and can be compared without tolerance.
    EXPECT_EQ(Vector4(1.0f, -2.0f, 2.0f, 4.0f).Length(), 5.0f);
    // Every component takes part, w included.
    EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 4.0f).Dot(Vector4(5.0f, -6.0f, 7.0f, 8.0f)), 5.0f - 12.0f + 21.0f + 32.0f);
    EXPECT_EQ(Vector4::W_AXIS.Dot(Vector4(9.0f, 9.0f, 9.0f, 2.0f)), 2.0f);
}

TEST(IVector, DifferenceAndEquality)
{
    // Both differences below step over the end of the range: INT_MIN - 1 wraps to INT_MAX, and
    // INT_MAX - (-1) wraps to INT_MIN. Plain signed arithmetic would be undefined there.
    EXPECT_EQ(IVector2(5, -3) - IVector2(2, 4), IVector2(3, -7));
    // Wraps like the console's integers instead of overflowing.
    EXPECT_EQ(IVector2(INT_MIN, INT_MAX) - IVector2(1, -1), IVector2(INT_MAX, INT_MIN));
    EXPECT_TRUE(IVector3(1, 2, 3) != IVector3(1, 2, 4));
    EXPECT_FALSE(IVector4(1, 2, 3, 4) != IVector4(1, 2, 3, 4));
    EXPECT_TRUE(IVector4::W_AXIS != IVector4::Z_AXIS);
}

TEST(FRect, FromIRectConvertsEveryField)
{
    // The negative x shows that the integers are converted as signed values.
    const FRect f(IRect(-3, 4, 640, 480));
    EXPECT_EQ(f.x, -3.0f);
    EXPECT_EQ(f.y, 4.0f);
    EXPECT_EQ(f.width, 640.0f);
    EXPECT_EQ(f.height, 480.0f);
}
