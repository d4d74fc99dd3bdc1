/*
 * Fills in the core's return-string callbacks so that a UTF-16 result is assigned straight into
 * the target, which is kept by address in user and must outlive the wrapper.
 */
#include "ui_middleware/ReturnStringWrapper.h"

namespace vesk {

ReturnStringWrapper::ReturnStringWrapper(BasicStringInterface<char16_t>& target) {
    // The callbacks are static because the core calls them as plain function pointers; they find
    // the target again through self->user.
    setCString = &SetCString;
    setUTF16String = &SetUTF16String;
    user = &target;
}

int ReturnStringWrapper::SetCString(FI_ReturnString*, const char*) { return 0; }

int ReturnStringWrapper::SetUTF16String(FI_ReturnString* self, const char16_t* text) {
    // Without a target nothing is assigned and the core is told 0; a null text with a valid target
    // still counts as success and empties it.
    if (self == nullptr || self->user == nullptr) return 0;
    *static_cast<BasicStringInterface<char16_t>*>(self->user) = text != nullptr ? text : u"";
    return 1;
}

}  // namespace vesk
