#pragma once
// One text between the core and its host: a core string (UTF-8 from movie
// version 6, native 8-bit before; texts the port builds count as version 8)
// or a host's FI_Text in the player's preferred encoding. Each other form is
// converted once, on first use, and kept; a host text in another encoding
// counts as empty.
#include <cstdint>

#include "platform/swf/FI.h"
#include "platform/swf/SwfMemory.h"

class PlatformPlayer;

class StringConverter {
public:
    StringConverter(PlatformPlayer* player, const char* text, int version = 8);
    StringConverter(PlatformPlayer* player, const FI_Text* text, int version = 8);
    ~StringConverter();
    StringConverter(const StringConverter&) = delete;
    StringConverter& operator=(const StringConverter&) = delete;

    // The text as the core keeps it for the version; null when the host's conversion fails.
    const char* CoreString();
    // The text in the player's preferred encoding, owned by the converter;
    // null when the host's conversion fails.
    const FI_Text* Text();
    // Hand-overs: the caller owns the result (a copy when it is the source itself).
    swf::String RetainCoreString();
    FI_Text* RetainText();  // FI_Text_Delete

private:
    uint16_t CoreEncoding() const;
    uint16_t PreferredEncoding() const;

    PlatformPlayer* player_;
    void* context_;
    int version_;
    const char* sourceString_ = nullptr;  // not owned
    FI_Text sourceText_{};                // the host's record as given (data not owned)
    bool fromHost_ = false;
    FI_Text* core_ = nullptr;  // converted core string (owned)
    FI_Text* text_ = nullptr;  // converted host text (owned)
};
