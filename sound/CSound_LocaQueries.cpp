/*
 * Looks up the LocaInfo's address in a table of registered answers and forwards the query to the
 * object itself when there is no entry. One mutex covers each operation, the forwarded calls
 * included.
 */
#include "sound/CSound_LocaQueries.h"

#include <mutex>

#include "workout/data/LocaInfo.h"

namespace CSound {
namespace {

struct Answers {
    String language;
    std::map<String, String> translations;
};

std::mutex s_Lock;
// Callers hold s_Lock. The map is not destroyed at exit, so it outlasts other static objects.
std::map<const CData::LocaInfo*, Answers>& Registry() {
    static auto* registry = new std::map<const CData::LocaInfo*, Answers>;
    return *registry;
}

}  // namespace

String LocaQueries::GetUsedLanguage(const CData::LocaInfo* loca) {
    const std::lock_guard<std::mutex> lock(s_Lock);
    const auto it = Registry().find(loca);
    if (it != Registry().end()) return it->second.language;
    return loca != nullptr ? loca->GetUsedLanguage() : String();
}

bool LocaQueries::CopyTranslationFromKey(const CData::LocaInfo* loca, const String& key, String& out) {
    const std::lock_guard<std::mutex> lock(s_Lock);
    const auto it = Registry().find(loca);
    if (it == Registry().end()) return loca != nullptr && loca->CopyTranslationFromKey(key, out);
    const auto text = it->second.translations.find(key);
    // A registered LocaInfo that lacks the key is not asked itself.
    if (text == it->second.translations.end()) return false;
    out = text->second;
    return true;
}

void LocaQueries::HostSet(const CData::LocaInfo* loca, const String& language,
                          const std::map<String, String>& translations) {
    const std::lock_guard<std::mutex> lock(s_Lock);
    // Registering the same address again replaces both its language and its translations.
    Registry()[loca] = Answers{language, translations};
}

void LocaQueries::HostClear() {
    const std::lock_guard<std::mutex> lock(s_Lock);
    Registry().clear();
}

}  // namespace CSound
