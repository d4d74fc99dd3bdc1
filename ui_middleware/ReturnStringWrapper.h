#pragma once
// How the core returns a text into a middleware wide string: the UTF-16
// setter assigns it and answers 1; the 8-bit setter refuses (0), since a
// wide string must not receive unconverted 8-bit text.
#include "platform/swf/FI.h"
#include "ui_middleware/BasicStringInterface.h"

namespace vesk {

class ReturnStringWrapper : public FI_ReturnString {
public:
    explicit ReturnStringWrapper(BasicStringInterface<char16_t>& target);

private:
    static int SetCString(FI_ReturnString* self, const char* text);
    static int SetUTF16String(FI_ReturnString* self, const char16_t* text);
};

}  // namespace vesk
