/*
 * Owns a private copy of a 16-bit text, or null if given null. CStr shows that null as an empty
 * text, and comparison reads through it.
 */
#include "ui/WString.h"

#include <cstddef>

namespace CVesk {

namespace {

char16_t* WStringCopy(const char16_t* text) {
    if (text == nullptr) return nullptr;
    size_t n = 0;
    while (text[n] != 0) ++n;
    auto* copy = new char16_t[n + 1];
    for (size_t i = 0; i <= n; ++i) copy[i] = text[i];
    return copy;
}

}  // namespace

WString::WString(const char16_t* text_) : text(WStringCopy(text_)) {}

WString::WString(const WString& other) : vesk::BasicStringInterface<char16_t>(), text(WStringCopy(other.text)) {}

WString& WString::operator=(const WString& other) {
    // Passes the raw pointer rather than CStr, so a null text stays null in the copy.
    if (this != &other) *this = other.text;
    return *this;
}

WString::~WString() { delete[] text; }

WString& WString::operator=(const char16_t* text_) {
    // Copy first: the new text may be part of the old one.
    char16_t* copy = WStringCopy(text_);
    delete[] text;
    text = copy;
    return *this;
}

const char16_t* WString::CStr() const { return text != nullptr ? text : u""; }

bool WString::operator==(const char16_t* other) const {
    const char16_t* a = CStr();
    const char16_t* b = other != nullptr ? other : u"";
    // Also stops when only b ends: its zero differs from *a. "ab" against "abc" ends on 0 and 'c',
    // so unequal.
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace CVesk
