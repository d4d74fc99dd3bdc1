#pragma once
// The game's wide string for the middleware's output texts: owns a
// zero-terminated copy.
#include "ui_middleware/BasicStringInterface.h"

namespace CVesk {

class WString : public vesk::BasicStringInterface<char16_t> {
public:
    explicit WString(const char16_t* text = nullptr);
    WString(const WString& other);
    WString& operator=(const WString& other);
    ~WString() override;

    WString& operator=(const char16_t* text) override;
    // Never null: an empty text when there is no copy.
    const char16_t* CStr() const override;
    // Unit by unit; null compares as the empty text.
    bool operator==(const char16_t* text) const;

private:
    char16_t* text = nullptr;
};

}  // namespace CVesk
