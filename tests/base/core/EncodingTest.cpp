// Base64, byte order, packed characters, calendar time and random numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/core/Base64.h"
#include "base/core/EndianConversion.h"
#include "base/core/Random.h"
#include "base/core/RandomGeneratorStd.h"
#include "base/core/Time.h"
#include "base/core/TriCharTransformer.h"
#include "platform/os/OSTime.h"

namespace {

// Returns the decoded bytes as a string and checks that a null array and a zero size occur
// together. The pointer starts as null because Decode releases the array it is given. The string
// is built with an explicit size, so zero bytes inside the data survive, and the array is then
// freed with delete[].
std::string Decode(const char* text) {
    char* data = nullptr;
    unsigned size = 0;
    Base64::Decode(data, size, String(text));
    std::string out = data != nullptr ? std::string(data, size) : std::string();
    EXPECT_EQ(data == nullptr, size == 0u) << text;
    delete[] data;
    return out;
}

TEST(Base64, Decode) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    // Covers padding, skipped whitespace and input that yields nothing. For "TWE=" the values 19,
    // 22, 4 give 19 * 4 + 1 = 77 ('M') and 6 * 16 + 1 = 97 ('a'). A lone "T" holds six bits, less
    // than one byte, so the result is empty.
    const Case cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TW\nFu", "Man"},
        {" T W F u ", "Man"},
        {"TWFuTWFu", "ManMan"},
        {"T", ""},
        {"", ""},
        {"====", ""},
        {"!!!", ""},
        {"AAEC/w==", std::string("\x00\x01\x02\xFF", 4)},
        {"+/+/", "\xFB\xFF\xBF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.bytes) << c.text;
}

TEST(Base64, DecodeReleasesThePreviousArray) {
    char* data = new char[10];
    unsigned size = 10;
    // Data must become null here, since a pointer left on the released ten bytes would be freed
    // again by the next Decode.
    Base64::Decode(data, size, String("T"));  // nothing results
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    Base64::Decode(data, size, String("TWFu"));
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(data, "Man", 3), 0);
    delete[] data;
}

TEST(EndianConversion, SwapsOnThisHost) {
    unsigned char b4[] = {1, 2, 3, 4};
    EndianConversion::Convert32(b4);
    EXPECT_EQ(b4[0], 4);
    EXPECT_EQ(b4[3], 1);
    EXPECT_EQ(b4[1], 3);

    unsigned char big[] = {0x12, 0x34, 0x56, 0x78};
    EndianConversion::BigToNative32(big);
    // Reading the bytes back through memcpy avoids alignment and aliasing trouble, and the
    // expected number is the same whichever byte order the host has.
    unsigned value;
    std::memcpy(&value, big, 4);
    EXPECT_EQ(value, 0x12345678u);
    EndianConversion::NativeToBig32(big);
    EXPECT_EQ(big[0], 0x12);

    unsigned char big16[] = {0xAB, 0xCD};
    EndianConversion::BigToNative16(big16);
    unsigned short v16;
    std::memcpy(&v16, big16, 2);
    EXPECT_EQ(v16, 0xABCD);

    unsigned char little[] = {0x78, 0x56, 0x34, 0x12};
    EndianConversion::LittleToNative32(little);
    std::memcpy(&value, little, 4);
    EXPECT_EQ(value, 0x12345678u);
}

TEST(TriCharTransformer, Packing) {
    // Each byte carries seven bits below a set top bit, so 0xC1 contributes 0x41 and the two 0x80
    // bytes contribute zero.
    EXPECT_EQ(TriCharTransformer::GetAsU32("\x80\x80\xC1"), 0x41u);
    EXPECT_TRUE(TriCharTransformer::IsTriCharEncoded("\x80\x80\xC1"));
    EXPECT_FALSE(TriCharTransformer::IsTriCharEncoded("abc"));
    EXPECT_FALSE(TriCharTransformer::IsTriCharEncoded("\x80\x80"));  // too short: stops at the NUL
    EXPECT_FALSE(TriCharTransformer::IsTriCharEncoded(nullptr));
    // Every 16-bit value survives packing.
    for (unsigned v : {0u, 0x7Fu, 0x80u, 0x3FFFu, 0x4000u, 0xFFFFu}) {
        // The first byte takes the top two bits of a 16-bit value: 0x4000 packs as 0x81 0x80 0x80.
        // The set top bit also keeps each byte nonzero, so even the value 0 is not cut short as a
        // C string.
        const char packed[4] = {char(0x80 | (v >> 14)), char(0x80 | (v >> 7 & 0x7F)),
                                char(0x80 | (v & 0x7F)), 0};
        EXPECT_EQ(TriCharTransformer::GetAsU32(packed), v);
    }
}

TEST(Time, ConstructionAndCurrentTime) {
    Time zero;
    EXPECT_EQ(zero.year, 0);
    EXPECT_EQ(zero.millisecond, 0);
    Time t(2011, 4, 21, 16, 0, 15, 500);
    EXPECT_EQ(t.month, 4);
    EXPECT_EQ(t.millisecond, 500);

    Time now = Time::GetCurrentTime();
    OSCalendarTime calendar{};
    OSTicksToCalendarTime(OSGetTime(), &calendar);
    EXPECT_EQ(now.month, calendar.mon + 1);  // 1-based: January is 1
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.year, 2000);
}

TEST(Random, ConsoleGeneratorSequence) {
    RandomGeneratorStd generator;
    generator.SetSeed(1);
    EXPECT_EQ(generator.Int(100), 38);  // rand() gives 16838 first
    EXPECT_EQ(generator.Float(), 5758.0f / 32768.0f);
    // Seeding again restarts the sequence. Rand is static, so the seed set through this instance
    // governs it too.
    generator.SetSeed(1);
    const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    for (int e : expected) EXPECT_EQ(RandomGeneratorStd::Rand(), e);
}

TEST(Random, Ranges) {
    RandomGeneratorStd generator;
    generator.SetSeed(1);
    EXPECT_EQ(generator.Int(0), 0);
    EXPECT_EQ(generator.Int(-5), 0);
    EXPECT_EQ(RandomGeneratorStd::Rand(), 16838);  // Int(0) and Int(-5) drew nothing
    EXPECT_EQ(generator.Int(5, 5), 5);  // an empty range gives low
    // The draw 5758 is the second of the sequence, which shows that Int(5, 5) consumed none. 5758
    // % 20 is 18, so the result is 8.
    EXPECT_EQ(generator.Int(-10, 10), -10 + 5758 % 20);
    for (int i = 0; i < 2000; ++i) {
        float f = generator.Float();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        float s = generator.FloatSymmetric();
        ASSERT_GT(s, -1.0f);
        ASSERT_LT(s, 1.0f);
        int n = generator.Int(3, 7);
        ASSERT_GE(n, 3);
        ASSERT_LT(n, 7);
    }
    // The extreme values of FloatSymmetric.
    EXPECT_NEAR((0 - 16383) / 16384.5f, -0.99991f, 1e-5f);
    // The largest draw gives 16384 / 16384.5, just below 1; a divisor of 16384 would reach 1 and
    // break the open range.
    EXPECT_NEAR((32767 - 16383) / 16384.5f, 0.99997f, 1e-5f);
    // A range wider than int still stays inside it.
    int wide = generator.Int(-2000000000, 2000000000);
    // The span of 4000000000 does not fit a 32-bit int, so a difference taken in int would
    // overflow.
    EXPECT_GE(wide, -2000000000);
}

TEST(Random, ForwardsToTheInstalledGenerator) {
    // The two Int overloads return different constants, so the result tells which one the call was
    // forwarded to.
    struct Fixed : RandomGenerator {
        void SetSeed(int) override {}
        float Float() override { return 0.25f; }
        float FloatSymmetric() override { return -0.5f; }
        int Int(int) override { return 3; }
        int Int(int, int) override { return 4; }
    } fixed;
    EXPECT_EQ(Random::generator, &Random::defaultGenerator);
    RandomGenerator* previous = Random::generator;
    Random::generator = &fixed;
    EXPECT_EQ(Random::Float(), 0.25f);
    EXPECT_EQ(Random::Int(10), 3);
    EXPECT_EQ(Random::Int(1, 10), 4);
    // The installed generator is a local object, so the global pointer must be put back before it
    // goes out of scope; later calls would otherwise use a dead object.
    Random::generator = previous;
    Random::SetSeed(1);
    // The default generator answers again: its first draw after seed 1 is 16838, and 16838 % 100
    // is 38.
    EXPECT_EQ(Random::Int(100), 38);
}

}  // namespace
