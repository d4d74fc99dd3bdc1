/*
 * Prepares tweens that move one property of a named movie element. Make and Destroy pair the
 * port's allocator with explicit construction and destruction. Build binds the element, copies the
 * run's values, picks the setter and the ease, and counts the run in useCount if IsRunnable
 * agrees. The setters convert their value to the core's units and go through SetOnClip to the
 * movie.
 */
#include "ui_middleware/Tween.h"

#include <new>

#include "ui_middleware/MemAllocStub.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/MovieElement.h"
#include "ui_middleware/PlayerPrivate.h"

namespace vesk {

namespace {

// Checks for the element's player state and clip first, then for the movie, so the result tells a
// lost element from a missing movie.
Result SetOnClip(MovieElementPrivate* element, FI_PropertyId property, double value) {
    PlayerPrivate* state = element != nullptr ? element->GetPlayerState() : nullptr;
    if (state == nullptr || element->GetClip() == nullptr) return Result::kNoElement;
    if (state->movie == nullptr) return Result::kNoMovie;
    return state->movie->SetProperty(element->GetClip(), property, value, 0);
}

Result PropSetX(MovieElementPrivate* e, double v) { return SetOnClip(e, FI_PROPERTY_X, v); }
Result PropSetY(MovieElementPrivate* e, double v) { return SetOnClip(e, FI_PROPERTY_Y, v); }
// The core takes scale in percent: 0.5 is sent as 50.
Result PropSetScaleX(MovieElementPrivate* e, double v) { return SetOnClip(e, FI_PROPERTY_XSCALE, v * 100); }
Result PropSetScaleY(MovieElementPrivate* e, double v) { return SetOnClip(e, FI_PROPERTY_YSCALE, v * 100); }
Result PropSetAlpha(MovieElementPrivate* e, double v) {
    // Limited before the conversion to percent, so 1.5 is sent as 100 and -0.2 as 0.
    const double limited = v < 0 ? 0 : v > 1 ? 1 : v;
    return SetOnClip(e, FI_PROPERTY_ALPHA, limited * 100);
}
Result PropSetWidth(MovieElementPrivate* e, double v) { return SetOnClip(e, FI_PROPERTY_WIDTH, v); }
Result PropSetHeight(MovieElementPrivate* e, double v) { return SetOnClip(e, FI_PROPERTY_HEIGHT, v); }
Result PropSetRotation(MovieElementPrivate* e, double v) { return SetOnClip(e, FI_PROPERTY_ROTATION, v); }

// Null counts as empty text, so two names that are both unset match.
bool SameText(const char16_t* a, const char16_t* b) {
    if (a == nullptr) a = u"";
    if (b == nullptr) b = u"";
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

}  // namespace

Tween::Setter Tween::GetSetter(TweenInfo::Property property) {
    // Indexed by the property's value, so the order must follow TweenInfo::Property. The unsigned
    // cast below also turns negative values away.
    static constexpr Setter kTable[] = {&PropSetX,     &PropSetY,     &PropSetScaleX, &PropSetScaleY,
                                        &PropSetAlpha, &PropSetWidth, &PropSetHeight, &PropSetRotation};
    return unsigned(property) < 8 ? kTable[property] : nullptr;
}

Tween* Tween::Make(Player* player) {
    void* memory = MemAllocStub::AllocAligned(sizeof(Tween), 8, player, nullptr, 0);
    return memory != nullptr ? new (memory) Tween() : nullptr;
}

void Tween::Destroy(Tween* tween) {
    if (tween == nullptr) return;
    tween->~Tween();
    MemAllocStub::Free(tween);
}

// The element was built by placement new in Build, so it is destroyed and freed by hand, after the
// hidden binding that needs it is released.
Tween::~Tween() {
    if (!loop) ReleaseHiddenBinding();
    if (element != nullptr) {
        element->~MovieElement();
        MemAllocStub::Free(element);
    }
}

void Tween::ReleaseHiddenBinding() {
    if (element != nullptr && element->GetPrivate() != nullptr) element->GetPrivate()->ASReleaseHidden(false);
}

bool Tween::Matches(const char16_t* name, TweenInfo::Property wanted) const {
    return property == wanted && SameText(elementName.CStr(), name);
}

bool Tween::IsRunnable() const { return element != nullptr && setter != nullptr && ease != nullptr && duration > 0; }

// A fresh tween creates its element; a reused one keeps the element it has, so info must name the
// same one.
Result Tween::Build(Player* owner, const TweenInfo& info, bool fresh) {
    if (fresh) {
        void* memory = MemAllocStub::AllocAligned(sizeof(MovieElement), 8, owner, nullptr, 0);
        if (memory != nullptr) element = new (memory) MovieElement(owner, info.elementName);
    } else {
        appliedTime = 0;
        finished = false;
        // The run it replaces gives back its count (and its hidden binding).
        if (!loop) {
            ReleaseHiddenBinding();
            --useCount;
        }
    }
    player = owner;
    from = info.from;
    to = info.to;
    duration = info.duration;
    control1 = info.control1;
    control2 = info.control2;
    loop = info.loop;
    change = to - from;
    elementLost = false;
    if (info.endEvent != nullptr && info.endEvent[0] != 0) endEvent.Assign(info.endEvent);
    if (player == nullptr) return Result::kNoTweenPlayer;
    elementName.Assign(info.elementName);
    property = info.property;
    setter = GetSetter(property);
    ease = TweenEase::Get(info.ease);
    elapsed = 0;
    // Only a runnable tween is counted. Otherwise the result separates a missing element from an
    // unknown property, a missing ease or a duration that is not positive.
    if (IsRunnable()) {
        ++useCount;
        return Result::kOk;
    }
    return element != nullptr ? Result::kBadArgument : Result::kNoElement;
}

}  // namespace vesk
