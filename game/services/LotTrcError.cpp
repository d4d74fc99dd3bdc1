#include "game/services/LotTrcError.h"

namespace {
const char* const kPrefix = "Lot";
const char* const kRegion = "noe";
}  // namespace

const char* LotTrcError::errorCode = "";
String LotTrcError::palvoErrorKey = "";

void LotTrcError::SetErrorCode(const char* code) {
    if (code != nullptr && code[0] != '\0') {
        errorCode = code;
        palvoErrorKey = CreatePalvoLookupKey(kPrefix, kRegion, code);
    } else {
        errorCode = nullptr;
        palvoErrorKey = "";
    }
}

const char* LotTrcError::GetErrorCode() { return palvoErrorKey.c_str(); }

bool LotTrcError::HasActiveError() { return palvoErrorKey.Length() > 0; }

String LotTrcError::CreatePalvoLookupKey(const char* prefix, const char* region, const char* code) {
    return String::Create("%s_%s_%s", prefix, region, code);
}
