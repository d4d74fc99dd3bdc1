/*
 * Holds a colour as four floats, built from float channels or from integer bytes scaled by 1/255.
 * Constructors and Set choose between the two by argument type, and nothing is clamped, so values
 * outside 0 to 1 are kept. Compare orders colours and supplies both equality operators.
 */
#pragma once
// Colour in float channels, nominally 0 to 1. Equality compares values
// (unlike the vectors), through Compare.
#include <concepts>

class Color
{
public:
    float r, g, b, a;

    constexpr Color() : r(0.0f), g(0.0f), b(0.0f), a(1.0f) {}
    constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_), a(1.0f) {}
    constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Byte channels (0 to 255). Only all-integer arguments pick these, so a
    // call such as Color(1, 0.5f, 0, 1) stays a float colour.
    constexpr Color(std::integral auto r_, std::integral auto g_, std::integral auto b_)
        : Color(r_, g_, b_, 255)
    {
    }
    // Plain division without a range check: 255 gives 1, 51 gives 0.2 and 510 gives 2.
    constexpr Color(std::integral auto r_, std::integral auto g_, std::integral auto b_,
                    std::integral auto a_)
        : r(static_cast<float>(r_) / 255.0f), g(static_cast<float>(g_) / 255.0f),
          b(static_cast<float>(b_) / 255.0f), a(static_cast<float>(a_) / 255.0f)
    {
    }

    // Declared const here because the class is still incomplete; the constexpr definitions follow
    // it.
    static const Color WHITE;
    static const Color BLACK;
    static const Color RED;
    static const Color GREEN;
    static const Color BLUE;
    static const Color YELLOW;
    static const Color MAGENTA;
    static const Color CYAN;

    void Set(float r_, float g_, float b_, float a_) { *this = Color(r_, g_, b_, a_); }
    // Set(1, 1, 1, 1) lands here and gives 1/255 per channel, whereas Set(1.0f, 1.0f, 1.0f, 1.0f)
    // gives white.
    void Set(std::integral auto r_, std::integral auto g_, std::integral auto b_, std::integral auto a_)
    {
        *this = Color(r_, g_, b_, a_);
    }
    // Float scale only: an integer 255 becomes 255.0, not 1.
    void SetAlpha(float a_) { a = a_; }

    // -1, 0 or 1 by r, then g, b, a; the first differing channel decides.
    int Compare(const Color& other) const
    {
        const float mine[4] = {r, g, b, a};
        const float theirs[4] = {other.r, other.g, other.b, other.a};
        for (int i = 0; i < 4; ++i)
        {
            // A NaN makes both tests false, so that channel counts as equal and the next one
            // decides.
            if (mine[i] < theirs[i])
                return -1;
            if (mine[i] > theirs[i])
                return 1;
        }
        return 0;
    }
    bool operator==(const Color& other) const { return Compare(other) == 0; }
    bool operator!=(const Color& other) const { return Compare(other) != 0; }
};

// Being inline, these can be defined in a header that several source files include.
inline constexpr Color Color::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::CYAN{0.0f, 1.0f, 1.0f, 1.0f};
