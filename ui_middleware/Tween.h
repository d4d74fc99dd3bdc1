#pragma once
// One running tween of a player: one property of one movie element. Made
// through the allocation hook with the player; its strings take no player.
#include <cstdint>

#include "ui_middleware/Result.h"
#include "ui_middleware/TweenEase.h"
#include "ui_middleware/TweenInfo.h"
#include "ui_middleware/gear/GearBasicString.h"

namespace vesk {

class MovieElement;
class MovieElementPrivate;
class Player;

class Tween {
public:
    // Writes value into the element's clip; the Result of Movie::SetProperty.
    using Setter = Result (*)(MovieElementPrivate* element, double value);

    // A fresh tween: property 8, everything else empty.
    static Tween* Make(Player* player);
    // Releases the one-shot's hidden binding, the handle and both strings.
    static void Destroy(Tween* tween);

    // Fresh or again for the same element and property: 0, -12 (bad
    // property or duration), -27 (no element), -28 (no player).
    Result Build(Player* owner, const TweenInfo& info, bool fresh);
    // Whether this tween animates that element's property.
    bool Matches(const char16_t* elementName, TweenInfo::Property property) const;
    // Can it run at all (element, setter, ease and a positive duration).
    bool IsRunnable() const;
    // The value at the applied time.
    double Value() const { return ease(appliedTime, from, change, duration, control1, control2); }

    Player* player = nullptr;
    VeskGear::GearBasicString<char16_t> elementName;
    TweenInfo::Property property = TweenInfo::kInvalidProperty;
    MovieElement* element = nullptr;
    double from = 0, to = 0, duration = 0, control1 = 0, control2 = 0, change = 0;
    bool loop = false;
    VeskGear::GearBasicString<char16_t> endEvent;
    TweenEase::Function ease = nullptr;
    Setter setter = nullptr;
    double elapsed = 0;
    double appliedTime = 0;
    bool finished = false;
    std::uint32_t useCount = 0;
    bool elementLost = false;

    // The property setters by Property (0 to 7).
    static Setter GetSetter(TweenInfo::Property property);

private:
    Tween() = default;
    ~Tween();
    void ReleaseHiddenBinding();
};

}  // namespace vesk
