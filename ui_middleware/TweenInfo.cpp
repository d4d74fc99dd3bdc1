/*
 * Turns property and ease names into enum values by a linear search through two tables whose
 * positions are the enum numbers.
 */
#include "ui_middleware/TweenInfo.h"

namespace vesk {

namespace {

bool Same(const char16_t* text, const char* name) {
    for (; *name != 0; ++text, ++name) {
        if (*text != char16_t(*name)) return false;
    }
    // The text must end where the name does, or "_xscale" would match "_x".
    return *text == 0;
}

// Entry i must stay the name of Property(i), and the search bound of 8 must follow the table's
// size; the same holds for kEaseNames and 14.
constexpr const char* kPropertyNames[] = {"_x", "_y", "_xscale", "_yscale", "_alpha", "_width", "_height", "_rotation"};
constexpr const char* kEaseNames[] = {"EaseNone",        "EaseRegularIn", "EaseRegularOut",  "EaseRegularInOut",
                                      "EaseStrongIn",    "EaseStrongOut", "EaseStrongInOut", "EaseBackIn",
                                      "EaseBackOut",     "EaseBackInOut", "EaseBounceIn",    "EaseBounceOut",
                                      "EaseBounceInOut", "EaseBezier"};

}  // namespace

TweenInfo::Property TweenInfo::GetPropertyFromString(const char16_t* name) {
    if (name == nullptr) return kInvalidProperty;
    for (int i = 0; i < 8; ++i) {
        if (Same(name, kPropertyNames[i])) return Property(i);
    }
    return kInvalidProperty;
}

TweenInfo::EaseType TweenInfo::GetEaseTypeFromString(const char16_t* name) {
    if (name == nullptr) return kUnknownEase;
    for (int i = 0; i < 14; ++i) {
        if (Same(name, kEaseNames[i])) return EaseType(i);
    }
    return kUnknownEase;
}

}  // namespace vesk
