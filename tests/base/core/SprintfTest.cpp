#include "base/core/Sprintf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "base/core/String.h"
#include "base/math/Color.h"
#include "base/math/FRect.h"
#include "base/math/IRect.h"
#include "base/math/IVector3.h"
#include "base/math/Matrix3.h"
#include "base/math/Matrix4.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector2.h"
#include "base/math/Vector3.h"
#include "base/math/Vector4.h"

namespace {

// Formats with extended conversions on.
template <typename... Args>
std::string X(const char* format, Args... args) {
    char buffer[1024];
    xsnprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

// Extended conversions off.
template <typename... Args>
std::string P(const char* format, Args... args) {
    char buffer[1024];
    snprintf(buffer, int(sizeof(buffer)), format, args...);
    return buffer;
}

TEST(Sprintf, Integers) {
    struct Case {
        std::string got;
        const char* expected;
    };
    const Case cases[] = {
        {X("%5d", 42), "   42"},
        {X("%-5d|", 42), "42   |"},
        {X("%05d", -42), "-0042"},
        {X("%+d", 7), "+7"},
        {X("% d", 7), " 7"},
        {X("%+d", -7), "-7"},
        {X("[%.0d]", 0), "[]"},
        {X("%.3d", 7), "007"},
        {X("%d", int(0x80000000u)), "-2147483648"},
        {X("%i", 12), "12"},
        {X("%x", 255), "ff"},
        {X("%X", 255), "FF"},
        {X("%#x", 255), "0xff"},
        {X("%#X", 255), "0XFF"},
        {X("%#x", 0), "0x0"},
        {X("%#o", 8), "010"},
        {X("%o", 8), "10"},
        {X("%u", 4294967295u), "4294967295"},
        {X("%p", reinterpret_cast<void*>(0x1F)), "0x0000001f"},
        {X("%lld", -1ll), "-1"},
        {X("%lld", (long long)(-9223372036854775807ll - 1)), "-9223372036854775808"},
        {X("%I64u", 18446744073709551615ull), "18446744073709551615"},
        {X("%I64d", -5ll), "-5"},
        {X("%I32d", -5), "-5"},
        {X("%Id", 9), "9"},
        {X("%hd", 65535), "-1"},
        {X("%hu", 65537), "1"},
        // "h" narrows only u: x, X and o print all 32 bits of their argument.
        {X("%hx", 0x12345u), "12345"},
        {X("%hX", 0xABCDEF01u), "ABCDEF01"},
        {X("%ho", 0x10000u), "200000"},
        {X("%#hx|%08hx", 0x10001u, 0x10001u), "0x10001|00010001"},
        {X("%5ld", 3), "    3"},
        {X("%llx", 0x123456789abcdefull), "123456789abcdef"},
        {X("%*d|", 4, 5), "   5|"},
        {X("%*d|", -4, 5), "5|"},  // a negative field width pads nothing
        {X("%*d|", INT_MIN, 5), "5|"},
        {X("%-*x|", INT_MIN + 1, 255), "ff|"},
        {X("%c%c", 'o', 'k'), "ok"},
        {X("%s", static_cast<const char*>(nullptr)), "(null)"},
        {X("%s and %s", "this", "that"), "this and that"},
        {X("%-6s|", "ab"), "ab    |"},
        {X("%.2s", "abcdef"), "ab"},
        {X("100%%"), "100%"},
        {X("%%d"), "%d"},
        {X("a%qb"), "ab"},  // unknown conversion: no text
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Sprintf, FloatsMatchTheCLibrary) {
    const char* specs[] = {"%.2f", "%8.3e", "%f", "%g", "%G", "%E", "%-12.4f|", "%+.1f", "%010.3f", "%lf"};
    const double values[] = {1.005, -3.25e-7, 123456.789, 0.0, 1e300};
    for (const char* spec : specs) {
        for (double v : values) {
            char expected[600];
            std::snprintf(expected, sizeof(expected), spec, v);
            EXPECT_EQ(X(spec, v), expected) << spec << " " << v;
        }
    }
    char expected[64];
    std::snprintf(expected, sizeof(expected), "%*.2f", 9, 2.5);
    EXPECT_EQ(X("%*.2f", 9, 2.5), expected);
    // A star width of exactly -1 is still a given width (left-justified,
    // width 1): the C library must receive it, or it reads an argument that
    // was never passed.
    for (int star : {-1, -6, 0, 1}) {
        std::snprintf(expected, sizeof(expected), "%*.1f|%d", star, 2.5, 7);
        EXPECT_EQ(X("%*.1f|%d", star, 2.5, 7), expected) << star;
    }
    EXPECT_EQ(X("%*.1f|%d", -1, 2.5, 7), "2.5|7");
    EXPECT_EQ(X("[%*.1f]", -6, 2.5), "[2.5   ]");
    // Size prefixes still take a double; the C library never sees them.
    EXPECT_EQ(X("%llf|%.1I64f|%hf", 1.5, 2.5, 3.5), "1.500000|2.5|3.500000");
    EXPECT_EQ(X("%.1f %d", 1.25, 7), "1.2 7");  // the arguments stay in step
}

// A star width of -1 in a float conversion must reach the C library, whatever
// came before it in the text and the arguments: taken as "no width", the
// library reads its width from whatever the register holds. In optimised
// builds that was a leftover from copying the conversion text, so the cases
// with a precision came out padded; unoptimised builds happen to hold -1.
TEST(Sprintf, FloatStarWidthOfMinusOneIsPassedOn) {
    struct Case {
        std::string got;
        const char* expected;
    };
    const Case cases[] = {
        {X("%*f", -1, 2.5), "2.500000"},
        {X("%-*f|", -1, 2.5), "2.500000|"},
        {X("%+*.3f", -1, 2.5), "+2.500"},
        {X("%*.2e", -1, 1250.0), "1.25e+03"},
        {X("%*g", -1, 0.5), "0.5"},
        {X("%*lf", -1, 2.5), "2.500000"},
        {X("%*.1I64f", -1, 2.5), "2.5"},
        {X("%*.1llf", -1, 2.5), "2.5"},
        {X("%d %s %*.1f", 7, "ab", -1, 2.5), "7 ab 2.5"},
        {X("%c%*.1f%d", 'x', -1, 2.5, 9), "x2.59"},
        {X("%.1f %*.1f %.1f", 1.5, -1, 2.5, 3.5), "1.5 2.5 3.5"},
        {X("%*.1f %*.1f", 4, 1.5, -1, 2.5), " 1.5 2.5"},
        {X("%*d|%-*s|%*.1f", -1, 5, -1, "s", -1, 2.5), "5|s|2.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(Sprintf, FloatTextIsBoundedByTheRecord) {
    // 1e300 with 400 decimals would be far longer than the 512-byte record.
    std::string s = X("%.400f", 1e300);
    EXPECT_EQ(s.size(), 511u);
    EXPECT_EQ(s.substr(0, 4), "1000");
}

TEST(Sprintf, Truncation) {
    char buffer[8];
    std::memset(buffer, 'z', sizeof(buffer));
    int n = xsnprintf(buffer, 4, "abcdef");
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'z');
    EXPECT_EQ(n, 3);

    std::memset(buffer, 'z', sizeof(buffer));
    EXPECT_EQ(xsnprintf(buffer, 0, "abcdef"), 0);
    EXPECT_EQ(buffer[0], 'z');  // size 0 writes nothing, not even the NUL
    EXPECT_EQ(xsnprintf(nullptr, 10, "abc"), 0);

    // The count includes the whole conversion at which the space ran out.
    std::memset(buffer, 'z', sizeof(buffer));
    n = xsnprintf(buffer, 4, "ab%s", "cdefgh");
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(n, 8);
    n = xsnprintf(buffer, 4, "%10d", 1);
    EXPECT_STREQ(buffer, "   ");
    EXPECT_EQ(n, 10);

    // Huge widths and precisions are clamped, never overflowing anything.
    n = xsnprintf(buffer, 8, "%999999999999d", 1);
    EXPECT_STREQ(buffer, "       ");
    EXPECT_GT(n, 7);
    n = xsnprintf(buffer, 8, "%.999999999999d", 1);
    EXPECT_STREQ(buffer, "0000000");
}

TEST(Sprintf, SizePrefixes) {
    struct Case {
        char c;
        const char* next;
        int code;
        int skip;
    };
    const Case cases[] = {
        {'h', "d", 0, 0},  {'l', "d", 1, 0},  {'l', "ld", 2, 1}, {'I', "d", 3, 0},
        {'I', "x", 3, 0},  {'I', "32d", 4, 2}, {'I', "64u", 5, 2}, {'I', "V", 6, 0},
        {'I', "", 6, 0},   {'d', "", 6, 0},   {'I', "3", 6, 0},
    };
    for (const Case& c : cases) {
        int skip = -1;
        EXPECT_EQ(GetMsSizeSpecifier(c.c, c.next, skip), c.code) << c.c << c.next;
        EXPECT_EQ(skip, c.skip) << c.c << c.next;
    }
}

TEST(Sprintf, WideStrings) {
    const char16_t hello[] = u"Hello";
    EXPECT_EQ(X("%S", hello), "Hello");
    EXPECT_EQ(X("%ls!", hello), "Hello!");
    EXPECT_EQ(X("%S", static_cast<const char16_t*>(nullptr)), "(null)");
    const char16_t accented[] = u"caf\u00e9";
    EXPECT_EQ(X("%S", accented), "caf\xC3\xA9");
    EXPECT_EQ(X("[%8S]", hello), "[   Hello]");
}

TEST(Sprintf, PackedWideText) {
    const char packed[] = "\x80\x80\xC1";  // one 'A'
    EXPECT_EQ(X("%s", packed), "A");
    const char high[] = "\x80\x81\x80\x80\x80\xC2";  // 0x80 then 'B'
    EXPECT_EQ(X("%s", high), "~B");
    const char early[] = "\x80\x80\xC1\x80\x80\x80\x80\x80\xC2";  // 0 ends the text
    EXPECT_EQ(X("%s|", early), "A|");
    // The width is measured against the packed bytes.
    EXPECT_EQ(X("[%4s]", packed), "[ A]");
    // Output space bounds the groups written.
    char buffer[3];
    const char two[] = "\x80\x80\xC1\x80\x80\xC2";
    xsnprintf(buffer, sizeof(buffer), "%s", two);
    EXPECT_STREQ(buffer, "AB");
    xsnprintf(buffer, 2, "%s", two);
    EXPECT_STREQ(buffer, "A");
}

TEST(Sprintf, ExtendedConversions) {
    Vector3 v3(1, 2, 3);
    EXPECT_EQ(X("%VEC3", &v3), "x = 1.000000 y = 2.000000 z = 3.000000");
    Vector2 v2(1, 2);
    EXPECT_EQ(X("[%30VEC2]", &v2), "[     x = 1.000000 y = 2.000000]");
    EXPECT_EQ(X("[%-26VEC2]", &v2), "[x = 1.000000 y = 2.000000 ]");
    Vector4 v4(1, 2, 3, 4);
    EXPECT_EQ(X("%VEC4", &v4), "x = 1.000000 y = 2.000000 z = 3.000000 w = 4.000000");
    IVector3 i3(1, -2, 3);
    EXPECT_EQ(X("%IVEC3.", &i3), "x = 1 y = -2 z = 3.");
    Color c(1.0f, 0.5f, 0.25f, 1.0f);
    EXPECT_EQ(X("%COL", &c), "r = 1.000000 g = 0.500000 b = 0.250000 a = 1.000000");
    FRect fr(1, 2, 3, 4);
    EXPECT_EQ(X("%FRECT", &fr), "x = 1.000000 y = 2.000000 w = 3.000000 h = 4.000000");
    IRect ir(1, 2, 3, 4);
    EXPECT_EQ(X("%IRECT", &ir), "x = 1 y = 2 w = 3 h = 4");
    EXPECT_EQ(X("%FOURCC", 0x44434241u), "ABCD");
    EXPECT_EQ(X("<%FOURCC>%d", 0x44434241u, 5), "<ABCD>5");

    Matrix3 m3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(X("%MAT3", &m3),
              " e0 = 1.000000 e1 = 2.000000 e2 = 3.000000 e3 = 4.000000 e4 = 5.000000 e5 = 6.000000"
              " e6 = 7.000000 e7 = 8.000000 e8 = 9.000000");
    Matrix4 m4;  // identity
    m4(0, 3) = 7;
    std::string s4 = X("%MAT4", &m4);
    EXPECT_EQ(s4.substr(0, 60), "  e0 = 1.000000  e1 = 0.000000  e2 = 0.000000  e3 = 7.000000");
    EXPECT_NE(s4.find("e15 = 1.000000"), std::string::npos);

    Quaternion q(Vector3(0, 0, 1), 1.5f);
    EXPECT_EQ(X("%QUAT", &q), "axis = 0.000000 0.000000 1.000000 angle = 1.500000");

    // A null pointer is not followed.
    EXPECT_EQ(X("%VEC3|%MAT4", static_cast<Vector3*>(nullptr), static_cast<Matrix4*>(nullptr)),
              "(null)|(null)");

    // Off: 'V' is an unknown conversion followed by plain text.
    EXPECT_EQ(P("%VEC3", &v3), "EC3");
    EXPECT_EQ(P("%d", 5), "5");
}

TEST(Sprintf, HugeMatrixStaysInsideTheRecord) {
    Matrix4 big(3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f,
                3e38f, 3e38f, 3e38f, 3e38f);
    std::string s = X("%MAT4", &big);
    EXPECT_EQ(s.size(), 511u);
}

TEST(Sprintf, StringFormatUsesTheEngine) {
    Vector2 v(0.5f, 1.5f);
    EXPECT_STREQ(String::Create("v: %VEC2 n=%I64d", &v, 7ll).c_str(),
                 "v: x = 0.500000 y = 1.500000 n=7");
}

}  // namespace
