#pragma once
// Colour packed in one 32-bit word: R in bits 24-31, G 16-23, B 8-15,
// A 0-7. The word is a host value; memory the graphics processor reads holds
// it big-endian (bytes R, G, B, A), converted where it is stored.
#include "base/math/Color.h"
#include "platform/os/OSTypes.h"

class ColorRGBA
{
public:
    u32 value;

    constexpr ColorRGBA() : value(0x000000FFu) {}
    constexpr ColorRGBA(u32 value_) : value(value_) {}
    constexpr ColorRGBA(u8 r, u8 g, u8 b, u8 a) : value(Pack(r, g, b, a)) {}
    // Each channel is clamped to 0..1, scaled by 255 and truncated, so an
    // out-of-range channel never spills into its neighbours.
    constexpr ColorRGBA(const Color& c)
        : value(Pack(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)))
    {
    }

    static const ColorRGBA WHITE;
    static const ColorRGBA BLACK;
    static const ColorRGBA RED;
    static const ColorRGBA GREEN;
    static const ColorRGBA BLUE;
    static const ColorRGBA YELLOW;
    static const ColorRGBA MAGENTA;
    static const ColorRGBA CYAN;

    void Set(u8 r, u8 g, u8 b, u8 a) { value = Pack(r, g, b, a); }
    void SetAlpha(u8 a) { value = (value & 0xFFFFFF00u) | a; }

    bool operator==(const ColorRGBA& other) const { return value == other.value; }
    bool operator!=(const ColorRGBA& other) const { return value != other.value; }

private:
    static constexpr u32 Pack(u8 r, u8 g, u8 b, u8 a)
    {
        return (u32(r) << 24) | (u32(g) << 16) | (u32(b) << 8) | u32(a);
    }
    // NaN and negatives give 0, anything above 1 gives 255.
    static constexpr u8 ToByte(float channel)
    {
        const float scaled = channel * 255.0f;
        if (!(scaled > 0.0f))
            return 0;
        if (scaled >= 255.0f)
            return 255;
        return static_cast<u8>(scaled);
    }
};

inline constexpr ColorRGBA ColorRGBA::WHITE{0xFFFFFFFFu};
inline constexpr ColorRGBA ColorRGBA::BLACK{0x000000FFu};
inline constexpr ColorRGBA ColorRGBA::RED{0xFF0000FFu};
inline constexpr ColorRGBA ColorRGBA::GREEN{0x00FF00FFu};
inline constexpr ColorRGBA ColorRGBA::BLUE{0x0000FFFFu};
inline constexpr ColorRGBA ColorRGBA::YELLOW{0xFFFF00FFu};
inline constexpr ColorRGBA ColorRGBA::MAGENTA{0xFF00FFFFu};
inline constexpr ColorRGBA ColorRGBA::CYAN{0x00FFFFFFu};
