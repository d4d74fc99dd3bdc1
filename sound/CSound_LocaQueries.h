#pragma once
// The localisation look-ups the sound system makes at start-up: the language
// in use and the translation of a key.
//
// A LocaInfo that a test registered with HostSet answers from the
// registration; any other is asked itself.
#include <map>

#include "base/core/String.h"

namespace CData {
class LocaInfo;
}

namespace CSound {

class LocaQueries {
public:
    // Empty when none is loaded (or loca is null).
    static String GetUsedLanguage(const CData::LocaInfo* loca);
    // The translation copied into out; false (out unchanged) when absent.
    static bool CopyTranslationFromKey(const CData::LocaInfo* loca, const String& key, String& out);

    // Registers the answers of a LocaInfo; HostClear forgets all of them.
    static void HostSet(const CData::LocaInfo* loca, const String& language,
                        const std::map<String, String>& translations);
    static void HostClear();
};

}  // namespace CSound
