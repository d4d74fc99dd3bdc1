#pragma once
// Writing profile records into a movie's objects: texts go out as UTF-16
// strings (no text as ""), numbers as doubles, flags as booleans, members in
// the order they are set. Nothing is written once the object's movie is gone.
//
// Texts are decoded as the UI decodes them: one unit per sequence of one to
// three bytes, '?' for a four-byte sequence, a lead byte F8-FF or a sequence
// cut short; a leading byte-order mark is skipped.
#include <vector>

#include "base/core/String.h"
#include "ui_middleware/ASArray.h"

namespace EProfile {

class ASWriter {
public:
    // The UTF-16 units of text, with the terminator.
    static std::vector<char16_t> Widen(const char* text);

    static void SetString(vesk::ASObject& object, const char* name, const String& text);
    static void SetNumber(vesk::ASObject& object, const char* name, double number);
    static void SetBool(vesk::ASObject& object, const char* name, bool flag);
    static void SetObject(vesk::ASObject& object, const char* name, const vesk::ASObject& member);
    static void SetArray(vesk::ASObject& object, const char* name, const vesk::ASArray& member);
    static void PushString(vesk::ASArray& array, const String& text);
};

}  // namespace EProfile
