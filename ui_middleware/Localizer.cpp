#include "ui_middleware/Localizer.h"

#include "ui_middleware/DefaultBasicString.h"
#include "ui_middleware/Player.h"

namespace vesk {

NullLocalizer NullLocalizer::ms_instance;

Result NullLocalizer::Localize(const char16_t* id, unsigned short, const char16_t* const*,
                               BasicStringInterface<char16_t>& text) {
    VeskGear::GearBasicString<char16_t> formatted;
    formatted.Format(u"{VESKLOC:%s}", id != nullptr ? id : u"");
    text = formatted.CStr();
    return Result::kOk;
}

Result LocalizerPrivate::Localize(const char16_t* id, unsigned short argc, const char16_t* const* args,
                                  BasicStringInterface<char16_t>& text) {
    // Without private state the player has no localizer at all.
    Localizer* localizer = player->GetLocalizer();
    if (localizer == nullptr) return Result::kNoPrivateState;
    // The null localizer is one object for every player on every thread: it
    // needs no player and is never written.
    if (localizer == &NullLocalizer::ms_instance) return localizer->Localize(id, argc, args, text);
    localizer->player = player;
    Result result = localizer->Localize(id, argc, args, text);
    localizer->player = nullptr;
    return result;
}

}  // namespace vesk
