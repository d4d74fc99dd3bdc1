/*
 * Checks the float colour type and its packed 32-bit counterpart: construction from bytes and
 * floats, ordering, and the conversion from floats to packed bytes. Byte input is scaled to 0..1
 * on the way into floats, while float input is clamped and truncated on the way into bytes. The
 * packed tests compare the whole 32-bit value, so a channel in the wrong position fails just like
 * a wrong channel value.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/math/Color.h"
#include "base/math/ColorRGBA.h"

TEST(Color, ByteChannelsAreScaled)
{
    const Color c(255, 128, 0);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    // Bytes are divided by 255, not 256, so that 255 gives exactly 1: 128 / 255 = 0.50196, and the
    // alpha of 51 below gives 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(c.g, 0.5019608f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);

    const Color d(0, 0, 0, 51);
    EXPECT_FLOAT_EQ(d.a, 0.2f);

    Color e;
    e.Set(255, 0, 255, 0);
    EXPECT_FLOAT_EQ(e.b, 1.0f);
    EXPECT_FLOAT_EQ(e.a, 0.0f);
}

TEST(Color, MixedLiteralsStayFloat)
{
    // An int among floats must not select the byte constructor.
    const Color c(1, 0.5f, 0, 1);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);

    const Color d(0.25f, 0.5f, 0.75f);
    EXPECT_FLOAT_EQ(d.a, 1.0f);
    EXPECT_EQ(Color().a, 1.0f);
}

TEST(Color, CompareTakesFirstDifferingChannel)
{
    const struct
    {
        Color a, b;
        // Channels are compared in the order r, g, b, a and the first difference decides. In the
        // fourth case red 0.9 against 0.1 gives 1 although the other three channels are smaller.
        int expected;
    } cases[] = {
        {Color(0.0f, 1.0f, 0.0f, 1.0f), Color(0.0f, 0.0f, 1.0f, 1.0f), 1},
        {Color(0.0f, 0.0f, 1.0f, 1.0f), Color(0.0f, 1.0f, 0.0f, 1.0f), -1},
        {Color(0.5f, 0.5f, 0.5f, 0.2f), Color(0.5f, 0.5f, 0.5f, 0.3f), -1},
        {Color(0.9f, 0.0f, 0.0f, 0.0f), Color(0.1f, 1.0f, 1.0f, 1.0f), 1},
        {Color::CYAN, Color(0.0f, 1.0f, 1.0f, 1.0f), 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.a.Compare(c.b), c.expected);
        EXPECT_EQ(c.a != c.b, c.expected != 0);
    }
}

TEST(ColorRGBA, PacksRgbaFromHighToLow)
{
    EXPECT_EQ(ColorRGBA().value, 0x000000FFu);
    EXPECT_EQ(ColorRGBA(0x11, 0x22, 0x33, 0x44).value, 0x11223344u);
    ColorRGBA c(0x11223344u);
    c.SetAlpha(0);
    EXPECT_EQ(c.value, 0x11223300u);
    c.Set(0xAA, 0xBB, 0xCC, 0xDD);
    EXPECT_EQ(c.value, 0xAABBCCDDu);
}

TEST(ColorRGBA, FromColorTruncatesAndClamps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        Color in;
        // Each channel is scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 0x7F, 0.999
        // gives 254.7 and so 0xFE, 0.0039 gives 0.99 and so 0. NaN becomes 0 and infinity becomes
        // 0xFF.
        u32 expected;
    } cases[] = {
        {Color(1.0f, 0.5f, 0.0f, 1.0f), 0xFF7F00FFu},
        {Color(0.999f, 0.0039f, 0.004f, 0.5f), 0xFE00017Fu},
        // Out of range channels saturate instead of spilling into neighbours.
        {Color(2.0f, -1.0f, 1.5f, -0.5f), 0xFF00FF00u},
        {Color(nan, 0.0f, std::numeric_limits<float>::infinity(), 1.0f), 0x0000FFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorRGBA(c.in).value, c.expected) << std::hex << c.expected;
}

TEST(ColorRGBA, ConstantsMatchFloatConstants)
{
    const struct
    {
        Color f;
        ColorRGBA packed;
        u32 value;
    } cases[] = {
        {Color::WHITE, ColorRGBA::WHITE, 0xFFFFFFFFu},   {Color::BLACK, ColorRGBA::BLACK, 0x000000FFu},
        {Color::RED, ColorRGBA::RED, 0xFF0000FFu},       {Color::GREEN, ColorRGBA::GREEN, 0x00FF00FFu},
        {Color::BLUE, ColorRGBA::BLUE, 0x0000FFFFu},     {Color::YELLOW, ColorRGBA::YELLOW, 0xFFFF00FFu},
        {Color::MAGENTA, ColorRGBA::MAGENTA, 0xFF00FFFFu}, {Color::CYAN, ColorRGBA::CYAN, 0x00FFFFFFu},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.packed.value, c.value);
        EXPECT_EQ(ColorRGBA(c.f).value, c.value);
    }
}
