#pragma once
// The sound-event system's error kinds and the last-error text each sets.
enum ErrorType : int {
    ErrorOutOfMemory = 0,
    ErrorPlatform = 1,          // a platform call failed: its own last error stands
    ErrorBankNotInMemory = 2,
    ErrorBankLoad = 3,
    ErrorSoundLoad = 4,
    ErrorMalformedInput = 5,
    ErrorNoPersistSlot = 6,
    ErrorCommandBufferFull = 7,
    ErrorNoLimitSlot = 8,
};

// Sets the kind's last-error text; detail names the item and is not used further.
void ErrorHandler(ErrorType kind, const char* detail = nullptr);
