#pragma once
// The current system-message key ("Lot_noe_" + code): set every frame while a
// console-rule condition holds, cleared after every rendered frame. The save
// storage sets it on the "Loader" thread while the main thread sets, clears
// and reads it: every access takes one lock, the code is copied in, and
// GetErrorCode hands out the calling thread's own copy of the key.
#include "base/core/String.h"

class LotTrcError {
public:
    // A null or empty code clears the key.
    static void SetErrorCode(const char* code);
    // The key, not the code; "" when none. Valid on the calling thread until
    // its next call.
    static const char* GetErrorCode();
    static bool HasActiveError();
    static String CreatePalvoLookupKey(const char* prefix, const char* region, const char* code);

    // The last code set (a copy); null after a clear. Read under the lock.
    static const char* errorCode;
    static String palvoErrorKey;
};
