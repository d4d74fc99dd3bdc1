/*
 * Converts the id to UTF-8, copies its translation out of the localisation data and widens that
 * text again for the middleware.
 */
#include "ui/CVeskLocalizer.h"

#include "ui/Utils.h"
#include "workout/data/LocaInfo.h"

namespace CVesk {

vesk::Result CVeskLocalizer::Localize(const char16_t* id, unsigned short argc, const char16_t* const* args,
                                      vesk::BasicStringInterface<char16_t>& out) {
    (void)argc;
    (void)args;
    if (loca == nullptr || id == nullptr) return vesk::Result::kFailed;
    // Copied: a language may load meanwhile on the main thread.
    String text;
    if (!loca->CopyTranslationFromKey(Utils::ConvertWCharToUTF8(id), text)) return vesk::Result::kFailed;
    char16_t* wide = Utils::ConvertUTF8ToWChar(text.c_str());
    out = wide;
    // The converted buffer belongs to this method, so it is freed once out has been assigned.
    delete[] wide;
    return vesk::Result::kOk;
}

}  // namespace CVesk
