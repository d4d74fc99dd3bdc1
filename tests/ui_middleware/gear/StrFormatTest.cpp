/*
 * Checks the printf-like formatter, its float-to-text helper and the conversions between 8-bit and
 * 16-bit text. Most cases go through one table: a format and its expected text are written once in
 * 8-bit, then run for char and char16_t with string arguments widened to suit, and both texts and
 * lengths must agree. Other tests cover the limits: cut buffers, measuring without a buffer, huge
 * widths and long matrix texts. The expected texts differ from standard printf in several places,
 * so they, not the C rules, define the behaviour.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstring>
#include <string>
#include <utility>

#include "tests/ui_middleware/MemoryHooks.h"
#include "ui_middleware/MemAllocStub.h"
#include "ui_middleware/Util.h"
#include "ui_middleware/gear/StrFormat.h"

namespace {

using VeskGear::StrFormat;
using VeskGear::Str::Private::FtoA;

// A string argument, handed to each width's formatter in that width.
struct Text {
    const char* text;
};

template <typename C>
std::basic_string<C> Widen(const char* text) {
    std::basic_string<C> out;
    // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed char would be
    // widened to 0xFFE9.
    for (const char* p = text; *p != 0; ++p) out.push_back(C(static_cast<unsigned char>(*p)));
    return out;
}

template <typename C, typename T>
T Pass(T value, std::basic_string<C>&) {
    return value;
}

template <typename C>
const C* Pass(Text value, std::basic_string<C>& keep) {
    // A null text stays null, so that the formatter's own handling of it is tested.
    if (value.text == nullptr) return nullptr;
    keep = Widen<C>(value.text);
    return keep.c_str();
}

template <typename C, std::size_t... I, typename... Args>
std::basic_string<C> RunIndexed(const char* format, int& length, std::index_sequence<I...>, Args... args) {
    std::basic_string<C> f = Widen<C>(format);
    // Holds the widened arguments until snprintf has returned, since Pass hands out pointers into
    // them. The extra element keeps the array from having size zero when there are no arguments.
    std::basic_string<C> keep[sizeof...(Args) + 1];
    C buffer[300];
    length = StrFormat::snprintf(buffer, 300, f.c_str(), Pass<C>(args, keep[I])...);
    return buffer;
}

template <typename C, typename... Args>
std::basic_string<C> Run(const char* format, int& length, Args... args) {
    return RunIndexed<C>(format, length, std::index_sequence_for<Args...>{}, args...);
}

// Formats with both widths and compares with the expected 8-bit text.
template <typename... Args>
void Expect(const char* expected, const char* format, Args... args) {
    SCOPED_TRACE(format);
    int length8 = -1;
    int length16 = -1;
    EXPECT_EQ(Run<char>(format, length8, args...), expected);
    EXPECT_EQ(Run<char16_t>(format, length16, args...), Widen<char16_t>(expected));
    // The returned length leaves out the terminator.
    EXPECT_EQ(length8, int(std::string(expected).size()));
    EXPECT_EQ(length16, length8);
}

TEST(StrFormat, ConversionTableForBothWidths) {
    Expect("ab", "%s", Text{"ab"});
    Expect("   ab", "%5s", Text{"ab"});
    Expect("ab   |", "%-5s|", Text{"ab"});
    Expect("a", "%.1s", Text{"ab"});
    Expect("[]", "[%s]", Text{nullptr});
    Expect("[object Thing]", "[object %s]", Text{"Thing"});
    Expect("   ab", "%05s", Text{"ab"});  // "0" ignored for strings
    Expect("+0", "%+d", 0);
    Expect(" 5", "% d", 5);
    Expect("+5", "%+ d", 5);
    Expect("+5", "% +d", 5);
    Expect("-2147483648", "%d", INT_MIN);
    Expect("-0042", "%05d", -42);
    // Here the zero flag still counts beside a precision; C would pad 005 with spaces.
    Expect("00000005", "%08.3d", 5);
    Expect("005", "%.3d", 5);
    Expect("0xff", "%#x", 255);
    Expect("0XFF", "%#X", 255);
    Expect("0", "%#x", 0);
    Expect("", "%.0d", 0);
    Expect("42", "%u", 42u);
    Expect("4294967295", "%u", 4294967295u);
    Expect("-9000000000", "%lld", -9000000000ll);
    Expect("18446744073709551615", "%llu", ULLONG_MAX);
    Expect("123", "%ld", 123l);
    Expect("1099511627776", "%ld", 1l << 40);  // "l" is the host long
    Expect("-1099511627776", "%lD", -(1l << 40));
    Expect("7", "%i", 7);
    Expect("%", "%%");
    Expect("x", "%c", int('x'));
    Expect("  7", "%*d", 3, 7);
    // A negative width argument means left-justified in its absolute width, and a negative
    // precision, as in the next case, counts as none given.
    Expect("7  |", "%*d|", -3, 7);
    Expect("7", "%.*d", -1, 7);
    // Pointers print as upper-case hex without a prefix, filled to at least eight digits: 0x1A2B
    // gets four zeros, while twelve digits print in full.
    Expect("00001A2B", "%p", reinterpret_cast<const void*>(std::uintptr_t(0x1A2B)));
    Expect("123456789ABC", "%p", reinterpret_cast<const void*>(std::uintptr_t(0x123456789ABCull)));
    // Trailing zeros go, but one digit stays after the point, hence 1.5 and 2.0 instead of C's
    // 1.500000 and 2.000000.
    Expect("1.5", "%f", 1.5);
    Expect("+1.5", "%+f", 1.5);
    Expect("+1.5", "% f", 1.5);
    // For floats the zeros come before the sign, unlike -0042 above.
    Expect("0000-1.5", "%08.2f", -1.5);
    Expect("2.0", "%f", 2.0);
    Expect("0.0", "%f", 0.0);
    Expect("3.14159265", "%g", 3.14159265);
    Expect("1.0 2.5 -3.0", "%v3f", [] {
        static const float v[3] = {1.0f, 2.5f, -3.0f};
        return static_cast<const void*>(v);
    }());
    // Matrix elements are stored column by column and printed by row: 1, 2 is the first column, so
    // the first row reads 1 3.
    Expect("1.0 3.0 2.0 4.0", "%m22f", [] {
        static const float m[4] = {1, 2, 3, 4};
        return static_cast<const void*>(m);
    }());
    // After v or m, the d picks double elements, not integers.
    Expect("0.5 1.5", "%v2d", [] {
        static const double v[2] = {0.5, 1.5};
        return static_cast<const void*>(v);
    }());
    // A vector or matrix that does not match prints nothing and consumes
    // what it read, up to the character that did not match.
    Expect("[f]", "[%v5f]");
    Expect("[f]", "[%m23f]");
    Expect("[]", "[%v3q]");
    Expect("[", "[%v");
    Expect("k", "%k");
    Expect("ab", "ab%");
    Expect("ab", "ab%-08");
    Expect("17", "%o", 15);  // octal digits
    Expect("017", "%#o", 15);
    Expect("nan", "%f", std::numeric_limits<double>::quiet_NaN());
    Expect("inf", "%f", -std::numeric_limits<double>::infinity());
}

TEST(StrFormat, MatrixElementsPrintRowAfterRow) {
    float m[12];
    for (int i = 0; i < 12; ++i) m[i] = float(i);
    char buffer[256];
    StrFormat::snprintf(buffer, sizeof buffer, "%.0m34f", static_cast<const void*>(m));
    // Row r, column c is read from m[c * 3 + r], so the first row is elements 0, 3, 6 and 9.
    // Precision 0 drops the point as well.
    EXPECT_STREQ(buffer, "0 3 6 9 1 4 7 10 2 5 8 11");
}

TEST(StrFormat, CutsTerminatesAndMeasures) {
    char small[4] = {'x', 'x', 'x', 'x'};
    // Room for 4 means three characters and the terminator, yet the result is the full length, 5,
    // which tells the caller that text was cut.
    EXPECT_EQ(StrFormat::snprintf(small, 4, "%d", 12345), 5);
    EXPECT_STREQ(small, "123");
    // A null buffer of size 0 just measures: 8 + 5 + 1 characters.
    EXPECT_EQ(StrFormat::snprintf(nullptr, 0, "[object %s]", "Thing"), 14);
    char one[1] = {'x'};
    EXPECT_EQ(StrFormat::snprintf(one, 1, "abc"), 3);
    EXPECT_EQ(one[0], 0);
    char untouched[2] = {'x', 'y'};
    EXPECT_EQ(StrFormat::snprintf(untouched, 0, "abc"), 3);
    EXPECT_EQ(untouched[0], 'x');
    EXPECT_EQ(StrFormat::snprintf(untouched, 2, static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(untouched[0], 0);
    // Widths and precisions from digits or arguments stop at 2^24: no count
    // overflows and no field pads for ever.
    struct Huge {
        const char* format;
        int argument;  // for a "*"; 7 otherwise
        int length;
        const char* start;
    };
    // 1 << 24 is 16777216, so -16777217 is just over the limit. INT_MIN matters because its
    // negation does not fit an int, and it must still end up as a left-justified field of the
    // largest width.
    const Huge huge[] = {
        {"%99999999999999999999d", 7, 1 << 24, "    "},
        {"%-16777217d", 7, 1 << 24, "7   "},
        {"%.99999999999999999999d", 7, 1 << 24, "0000"},
        {"%*d", INT_MIN, 1 << 24, "7   "},
        {"%*d", INT_MAX, 1 << 24, "    "},
        {"%.*d", INT_MAX, 1 << 24, "0000"},
        {"%99999999999999999999.99999999999999999999s", 0, 1 << 24, "    "},
    };
    for (const Huge& h : huge) {
        SCOPED_TRACE(h.format);
        char head[5];
        // The formats take different arguments: a star needs its own before the value, and %s
        // needs a string. The head keeps four characters while n counts the whole field.
        const bool star = std::strchr(h.format, '*') != nullptr;
        const int n = star ? StrFormat::snprintf(head, sizeof head, h.format, h.argument, 7)
                      : std::strchr(h.format, 's') != nullptr ? StrFormat::snprintf(head, sizeof head, h.format, "")
                                                               : StrFormat::snprintf(head, sizeof head, h.format, 7);
        EXPECT_EQ(n, h.length);
        EXPECT_STREQ(head, h.start);
    }
}

TEST(StrFormat, WideTextsStopAtTheirLimits) {
    // Every element at width and precision 255: the nested texts are cut at
    // 255 characters and the sub-format at 127; nothing is written outside.
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = -1234.5678 * i;
    char buffer[2048];
    // One element alone would fill the 255 characters, so the count stays 255 in spite of sixteen
    // elements and a larger buffer.
    int n = StrFormat::snprintf(buffer, sizeof buffer, "%255.255m44d", static_cast<const void*>(m));
    EXPECT_EQ(n, 255);
    EXPECT_EQ(std::string(buffer).size(), 255u);
    char16_t wide[2048];
    EXPECT_EQ(StrFormat::snprintf(wide, 2048, u"%255.255m44f", static_cast<const void*>(m)), 255);
    char sub[128];
    VeskGear::Private::GenStr(sub, 255, 255, 16, true);
    EXPECT_EQ(std::string(sub).size(), 127u);
    // 0x102 is 258; its low byte, 2, is what shows as the precision.
    VeskGear::Private::GenStr(sub, 8, 0x102, 3, false);
    EXPECT_STREQ(sub, "%8.2g %8.2g %8.2g");
    // Precision above 38 acts as 38.
    char at38[256];
    StrFormat::snprintf(at38, sizeof at38, "%.38f", 0.5);
    EXPECT_EQ(StrFormat::snprintf(buffer, sizeof buffer, "%.60f", 0.5), int(std::strlen(at38)));
    EXPECT_STREQ(buffer, at38);
}

struct FtoACase {
    double value;
    int size;
    int precision;
    const char* expected;
};

TEST(FtoA, DigitsCutWithoutCarry) {
    // Digits are cut off, not rounded: 3.14159265 gives 3.141592 where rounding would give
    // 3.141593. 0.3 is stored slightly below its value and must still give 0.3. With too little
    // room the digits are left out whole: 1.5 with size 4 gives an empty text, -1.5 just its sign,
    // and nan needs 4.
    const FtoACase cases[] = {
        {0.25, 32, 1, "0.2"},        {2.0, 32, 6, "2.0"},         {3.14159265, 32, 6, "3.141592"},
        {2.5, 32, 0, "2"},           {1.5, 32, 6, "1.5"},         {0.0, 32, 6, "0.0"},
        {0.3, 32, 1, "0.3"},         {-12.75, 32, 2, "-12.75"},   {123456.0, 32, 3, "123456.0"},
        {1.5, 4, 6, ""},             {-1.5, 4, 6, "-"},           {2.5, 3, 0, "2"},
        {std::nan(""), 4, 6, "nan"}, {std::nan(""), 3, 6, ""},    {HUGE_VAL, 8, 6, "inf"},
    };
    for (const FtoACase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " size " << c.size << " precision " << c.precision);
        char narrow[64];
        // The fill makes a write at index size visible; the largest size, 32, stays well inside
        // the 64.
        std::memset(narrow, '#', sizeof narrow);
        int n = FtoA<double, char>(c.value, narrow, c.size, c.precision);
        EXPECT_STREQ(narrow, c.expected);
        EXPECT_EQ(n, int(std::strlen(c.expected)));
        EXPECT_EQ(narrow[c.size], '#');  // nothing past the room given
        char16_t wide[64];
        FtoA<double, char16_t>(c.value, wide, c.size, c.precision);
        EXPECT_EQ(std::u16string(wide), Widen<char16_t>(c.expected));
    }
}

TEST(Util, AnsiAndUnicodeConversions) {
    vesk_test::MemoryHooks hooks;
    unsigned long length = 0;
    // Each unit keeps its low byte, so U+0141 becomes 0x41, an A. The length of 3 counts the
    // terminator.
    char* ansi = vesk::Util::ToAnsi(u"A\u0141", length);
    EXPECT_STREQ(ansi, "AA");
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(hooks.calls.back().alignment, 8u);
    EXPECT_EQ(hooks.calls.back().player, nullptr);
    // The caller owns the returned text and gives it back through this allocator; the check for
    // live blocks at the end relies on it.
    vesk::MemAllocStub::Free(ansi);
    ansi = vesk::Util::ToAnsi(u"a\u0100b", length);
    EXPECT_STREQ(ansi, "a");  // a unit with a zero low byte ends the text
    vesk::MemAllocStub::Free(ansi);

    char16_t* wide = vesk::Util::ToUnicode("\xE9z", length);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(wide[0], char16_t(0x00E9));
    EXPECT_EQ(wide[1], u'z');
    EXPECT_EQ(wide[2], 0);
    vesk::MemAllocStub::Free(wide);
    EXPECT_EQ(vesk::Util::ToAnsi(nullptr, length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(hooks.live.empty());
}

}  // namespace
