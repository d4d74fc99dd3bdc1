/*
 * Turns a system-message code into a lookup key and keeps both in static fields that several
 * threads share behind one mutex. Setting builds the key before it takes the lock; readers either
 * test the key's length or copy the key out under the lock.
 */
#include "game/services/LotTrcError.h"

#include <mutex>
#include <string>

namespace {
const char* const kPrefix = "Lot";
const char* const kRegion = "noe";

std::mutex& LotLock() {
    static std::mutex lock;
    return lock;
}
// The code as set: the caller's text may not outlive the call.
std::string& LotCodeCopy() {
    static std::string code;
    return code;
}
}  // namespace

const char* LotTrcError::errorCode = "";
String LotTrcError::palvoErrorKey = "";

void LotTrcError::SetErrorCode(const char* code) {
    const bool set = code != nullptr && code[0] != '\0';
    String key = set ? CreatePalvoLookupKey(kPrefix, kRegion, code) : String("");
    std::lock_guard<std::mutex> guard(LotLock());
    if (set) {
        // Copied first, because the pointer taken next must point into the stored string and not
        // into the caller's text.
        LotCodeCopy() = code;
        errorCode = LotCodeCopy().c_str();
    } else {
        errorCode = nullptr;
    }
    palvoErrorKey = key;
}

const char* LotTrcError::GetErrorCode() {
    // One buffer per thread: the returned pointer stays good after the lock is released, even
    // while another thread changes the key.
    thread_local std::string copy;
    {
        std::lock_guard<std::mutex> guard(LotLock());
        copy.assign(palvoErrorKey.c_str());
    }
    return copy.c_str();
}

bool LotTrcError::HasActiveError() {
    std::lock_guard<std::mutex> guard(LotLock());
    return palvoErrorKey.Length() > 0;
}

String LotTrcError::CreatePalvoLookupKey(const char* prefix, const char* region, const char* code) {
    return String::Create("%s_%s_%s", prefix, region, code);
}
