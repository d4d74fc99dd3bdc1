#pragma once
// The current system-message key ("Lot_noe_" + code): set every frame while a
// console-rule condition holds, cleared after every rendered frame. Used from
// the main thread and the save storage's thread without a lock.
#include "base/core/String.h"

class LotTrcError {
public:
    // A null or empty code clears the key.
    static void SetErrorCode(const char* code);
    // The key, not the code; "" when none.
    static const char* GetErrorCode();
    static bool HasActiveError();
    static String CreatePalvoLookupKey(const char* prefix, const char* region, const char* code);

    static const char* errorCode;  // the last code set; null after a clear
    static String palvoErrorKey;
};
