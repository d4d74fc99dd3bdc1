#pragma once
// What a tween is made from: one display property of one movie element,
// from a value to another over a duration in seconds, shaped by an ease.
#include <cstdint>

namespace vesk {

struct TweenInfo {
    // Scales and alpha are fractions (1 is 100 percent).
    enum Property : std::int32_t {
        kX = 0, kY = 1, kXScale = 2, kYScale = 3, kAlpha = 4, kWidth = 5, kHeight = 6, kRotation = 7,
        kInvalidProperty = 8,
    };
    enum EaseType : std::int32_t {
        kEaseNone = 0, kEaseRegularIn, kEaseRegularOut, kEaseRegularInOut, kEaseStrongIn, kEaseStrongOut,
        kEaseStrongInOut, kEaseBackIn, kEaseBackOut, kEaseBackInOut, kEaseBounceIn, kEaseBounceOut,
        kEaseBounceInOut, kEaseBezier, kUnknownEase = 14,
    };

    // Exact, case-sensitive names ("_x", "EaseNone", ...); 8 and 14 for null
    // or any other text.
    static Property GetPropertyFromString(const char16_t* name);
    static EaseType GetEaseTypeFromString(const char16_t* name);

    const char16_t* elementName = nullptr;
    Property property = kInvalidProperty;
    EaseType ease = kEaseNone;
    double from = 0;
    double to = 0;
    double duration = 0;
    double control1 = 0;  // EaseBezier's inner control points, absolute
    double control2 = 0;
    bool loop = false;  // back and forth until removed
    const char16_t* endEvent = nullptr;  // sent at each end; null or empty: none
};

}  // namespace vesk
