/*
 * Lists the languages from LocaDB and marks the one that LocaInfo reports as used. The requests
 * all end in Languages, which turns the chosen range into movie objects. The list is fetched anew
 * on each call, so nothing here has to be refreshed when it changes.
 */
#include "ui/DataProviderLanguages.h"

#include <climits>
#include <vector>

#include "ui/DataProviderIO.h"
#include "workout/data/LocaInfo.h"
#include "workout/loca/LocaDB.h"

namespace {

std::vector<String> LanguagesList() {
    std::vector<String> languages;
    LocaDB::Instance()->GetLanguages(languages);
    return languages;
}

}  // namespace

std::int32_t DataProviderLanguages::GetLength() {
    const std::size_t count = LanguagesList().size();
    return count > std::size_t(INT_MAX) ? INT_MAX : std::int32_t(count);
}

vesk::DataProvider::DataResult DataProviderLanguages::Request(unsigned long index) { return Languages(index, 1); }

vesk::DataProvider::DataResult DataProviderLanguages::Request(unsigned long index, unsigned long count) {
    return Languages(index, count);
}

vesk::DataProvider::DataResult DataProviderLanguages::Languages(unsigned long index, unsigned long count) {
    vesk::Player* player = GetPlayer();
    const std::vector<String> languages = LanguagesList();
    // Also catches an empty list, and has to come before the subtraction below, which would wrap
    // for an index past the end.
    if (index >= languages.size()) return DataProviderIO::NoData(player);
    // index + count never wraps: the range stops at the last language.
    const unsigned long end = count > languages.size() - index ? languages.size() : index + count;
    // Read once before the loop, so all items are compared with the same language. If it is not in
    // the list, no item is marked as used.
    const String used = m_loca->GetUsedLanguage();
    vesk::ASArray answer(player);
    for (unsigned long i = index; i < end; ++i) {
        vesk::ASObject item(player);
        DataProviderIO::SetString(item, "Language", languages[i]);
        DataProviderIO::SetBool(item, "Used", languages[i].Compare(used) == 0);
        answer.Push(item);
    }
    return DataProviderIO::Data(answer);
}

// The parameters change nothing; the answer is that of the two-argument form.
vesk::DataProvider::DataResult DataProviderLanguages::Request(unsigned long index, unsigned long count,
                                                              const vesk::ASArray& params) {
    (void)params;
    return Request(index, count);
}
