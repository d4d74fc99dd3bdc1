/*
 * Fills the workout lists of the menus by letting the lists script choose a filter by name and
 * running that filter here. The constructor registers the filters, Load exports their names to the
 * script and asks for the list ids, and GetValidWorkoutsForList turns a list id into a filter name
 * and then into entries. The sorting filters share one template that takes a rule object; the
 * others read the player's records, the calendar or received statistics. Ratings for the ranking
 * filter pass through a thread-local index while it runs.
 */
#include "profile/ListManager.h"

#include <algorithm>

#include "base/core/FatalError.h"
#include "base/files/FileSystem.h"
#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptParameter.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileStatistic.h"
#include "profile/ScriptQuery.h"
#include "profile/WorkoutIndex.h"

using EProfile::CPlayerProfile;
using EProfile::CWorkoutVector;
using EProfile::SCatalogueWorkout;
using EProfile::SWorkoutEntry;

namespace {

// Empty without a current player, so callers need no check of their own.
CWorkoutVector PlayerRecords() {
    CWorkoutVector records;
    if (const CPlayerProfile* player = CPlayerProfile::GetInstance()) player->GetWorkouts(records);
    return records;
}

// The player's ratings while the highest-ranking filter runs on this thread:
// its rule asks for a rating per comparison, answered by a search rather
// than a walk of every record.
thread_local const EProfile::CWorkoutIndex* ratingsInHand = nullptr;

// The filters exist before main: the manager is made during static
// initialisation and registers them in its construction.
[[maybe_unused]] const ListManager* const kMadeBeforeMain = ListManager::Instance();

}  // namespace

// Collects the catalogue, drops what the rule refuses, sorts the rest, cuts it to the rule's limit
// and appends it with the player's figures. The cut comes after the sort, so the entries kept are
// the first by the rule's order and not the first in the catalogue.
template <class T>
void ListManager::CFilterSort<T>::GetValidWorkoutsForList(CWorkoutVector& out) const {
    std::vector<SCatalogueWorkout> all;
    EProfile::CWorkoutCatalogue::CollectAll(all);
    // Points into the vector above, which must not grow or shrink until the last loop ends.
    // Sorting pointers avoids moving whole catalogue entries.
    std::vector<const SCatalogueWorkout*> kept;
    kept.reserve(all.size());
    for (const SCatalogueWorkout& workout : all) {
        if (rule.IsValid(workout)) kept.push_back(&workout);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [this](const SCatalogueWorkout* a, const SCatalogueWorkout* b) { return rule(*a, *b); });
    // With 55 accepted workouts and a limit of 40 this gives 40; the limit unsigned(-1) is the
    // largest unsigned value and leaves the count as it is.
    const size_t count = std::min<size_t>(kept.size(), rule.GetMaxNumber());
    // Spares reading and indexing the player's records when there is nothing to append.
    if (count == 0) return;
    const CWorkoutVector records = PlayerRecords();
    const EProfile::CWorkoutIndex index(records);
    for (size_t i = 0; i < count; ++i) {
        EProfile::SWorkout record;
        index.Find(kept[i]->workoutId, record);
        SWorkoutEntry entry;
        entry.rating = record.rating;
        entry.playCount = record.playCount;
        entry.workoutId = kept[i]->workoutId;
        out.push_back(entry);
    }
}

// The template's body is in this source file, so other files can link against these instantiations
// alone; a new rule type needs its own line here.
template class ListManager::CFilterSort<ListManager::SFilterShorties>;
template class ListManager::CFilterSort<ListManager::SFilterLongies>;
template class ListManager::CFilterSort<ListManager::SFilterMoveSupport>;
template class ListManager::CFilterSort<ListManager::SFilterHighestRanking>;

// Searches the index while the ranking filter runs and otherwise asks the profile. Without a
// player the rating is 0, which IsValid refuses.
int ListManager::SFilterHighestRanking::Rating(const String& workoutId) {
    if (const EProfile::CWorkoutIndex* ratings = ratingsInHand) {
        EProfile::SWorkout record;
        ratings->Find(workoutId, record);
        return record.rating;
    }
    const CPlayerProfile* player = CPlayerProfile::GetInstance();
    return player != nullptr ? player->GetWorkout(workoutId).rating : 0;
}

bool ListManager::SFilterHighestRanking::IsValid(const SCatalogueWorkout& w) const {
    return !w.fitnessTest && Rating(w.workoutId) >= 4;
}

// Higher ratings come first. The sort needs answers that stay the same while it runs, which the
// index read beforehand provides.
bool ListManager::SFilterHighestRanking::operator()(const SCatalogueWorkout& a, const SCatalogueWorkout& b) const {
    return Rating(a.workoutId) > Rating(b.workoutId);
}

// The received ranking replaces the contents of out, while the player's own ranking is appended to
// it.
void ListManager::CFilterHighestRanking::GetValidWorkoutsForList(CWorkoutVector& out) const {
    const EProfile::CProfileStatistic* statistic = EProfile::CProfileStatistic::Instance();
    if (ListManager::Instance()->useReceivedStatistics && statistic->GetReceivedHighestRatedWorkouts()) {
        out.clear();
        statistic->GetHighestRatedWorkouts(out);
        return;
    }
    // The ratings are read once, when the filter starts.
    CWorkoutVector ratings;
    if (const CPlayerProfile* player = CPlayerProfile::GetInstance()) player->GetAllWorkouts(ratings);
    const EProfile::CWorkoutIndex index(ratings);
    // Saved and put back, so a nested run on this thread returns to the outer run's ratings, and
    // the pointer does not outlast the local index.
    const EProfile::CWorkoutIndex* const outer = ratingsInHand;
    ratingsInHand = &index;
    CFilterSort<SFilterHighestRanking>::GetValidWorkoutsForList(out);
    ratingsInHand = outer;
}

bool ListManager::CFilterMostPlayed::IsPlayedMore(const SWorkoutEntry& a, const SWorkoutEntry& b) {
    return a.playCount > b.playCount;
}

// Clears out first, so both sources replace what the caller passed in.
void ListManager::CFilterMostPlayed::GetValidWorkoutsForList(CWorkoutVector& out) const {
    out.clear();
    if (ListManager::Instance()->useReceivedStatistics) {
        EProfile::CProfileStatistic::Instance()->GetMostPlayedWorkouts(out);
        return;
    }
    out = PlayerRecords();
    std::stable_sort(out.begin(), out.end(), &IsPlayedMore);
}

// Leaves out untouched without a current player.
void ListManager::CFilterLastPlayed::GetValidWorkoutsForList(CWorkoutVector& out) const {
    if (const CPlayerProfile* player = CPlayerProfile::GetInstance()) player->CollectLastWorkoutsFromCalendar(40, out);
}

namespace {
// A function-local static is built on its first call, so the filter exists whenever the manager's
// constructor asks for it, even during static initialisation. The five functions below work the
// same way.
ListManager::CFilterSort<ListManager::SFilterShorties>& CFilterShortiesImpl() {
    static ListManager::CFilterSort<ListManager::SFilterShorties> filter;
    return filter;
}
ListManager::CFilterSort<ListManager::SFilterLongies>& CFilterLongiesImpl() {
    static ListManager::CFilterSort<ListManager::SFilterLongies> filter;
    return filter;
}
ListManager::CFilterSort<ListManager::SFilterMoveSupport>& CFilterMoveSupportImpl() {
    static ListManager::CFilterSort<ListManager::SFilterMoveSupport> filter;
    return filter;
}
ListManager::CFilterHighestRanking& CFilterHighestRankingImpl() {
    static ListManager::CFilterHighestRanking filter;
    return filter;
}
ListManager::CFilterMostPlayed& CFilterMostPlayedImpl() {
    static ListManager::CFilterMostPlayed filter;
    return filter;
}
ListManager::CFilterLastPlayed& CFilterLastPlayedImpl() {
    static ListManager::CFilterLastPlayed filter;
    return filter;
}
}  // namespace

const char* const ListManager::s_ScriptPath = "[Scripts]/lists.lua";

// The keys are what the script's getFilter must answer. Load exports them, so a filter added here
// reaches the script without further changes.
ListManager::ListManager() {
    filters[String("CFilterShorties")] = &CFilterShortiesImpl();
    filters[String("CFilterLongies")] = &CFilterLongiesImpl();
    filters[String("CFilterMoveSupport")] = &CFilterMoveSupportImpl();
    filters[String("CFilterHighestRanking")] = &CFilterHighestRankingImpl();
    filters[String("CFilterMostPlayed")] = &CFilterMostPlayedImpl();
    filters[String("CFilterLastPlayed")] = &CFilterLastPlayedImpl();
}

// Clearing the map drops pointers and deletes no filter, since the filters are static objects.
ListManager::~ListManager() {
    Unload();
    lists.clear();
    filters.clear();
}

void ListManager::Init() { Instance()->Load(); }

void ListManager::Exit() { Instance()->Unload(); }

void ListManager::Unload() {
    // Forgotten before it is deleted: a program that ends during the delete
    // (a fatal error, a script's exit) runs the destructor, which must not
    // delete it again.
    Script* old = script;
    script = nullptr;
    // Nothing to clear once this manager may be gone.
    if (old != nullptr) old->SetOwnerSlot(nullptr);
    delete old;
}

// Replaces a loaded script, exports the filter names and asks for the list ids last, so initLists
// can already use the table.
void ListManager::Load() {
    Unload();
    const String path = FileSystem::Instance()->DecodePath(String(s_ScriptPath));
    script = ScriptManager::Instance()->LoadFile(path.c_str(), true);
    if (script == nullptr) {
        FatalError("The lists script %s is missing", path.c_str());
        return;  // a handler that returns (tools, tests): no lists
    }
    // The script manager's Exit deletes every script, ours too, possibly
    // before this manager goes (the order of exit handlers).
    script->SetOwnerSlot(&script);
    if (auto* lua = dynamic_cast<LuaScript*>(script)) {
        ScriptCallLock lock;
        // Each name is exported as its own value: the key CFilterLongies holds the text
        // "CFilterLongies", which getFilter can return as it is.
        for (const auto& [name, filter] : filters) {
            ScriptParameter value;
            value.Set(name.c_str());
            lua->ExportTable("ListManager", name.c_str(), &value, true);
        }
    }
    // Replaces the earlier ids, with an empty list when the call fails.
    lists = ScriptQuery::Ask(script, "initLists", std::vector<String>());
}

String ListManager::GetListNameKey(const String& listId) const {
    if (listId.Length() == 0) return String();
    return ScriptQuery::Ask(script, "getListNameKey", String(), listId.c_str());
}

// If getFilter answers "CFilterLongies", the map leads to that filter, which appends up to 40
// workouts with a timeframe above 900, longest first. An empty answer, which is also the default
// of a failed call, leaves out unchanged.
void ListManager::GetValidWorkoutsForList(CWorkoutVector& out, const String& listId) {
    const String name = ScriptQuery::Ask(script, "getFilter", String(), listId.c_str());
    if (name.Length() == 0) return;
    // Looked up with find and not with [], which would insert a null filter under an unknown name.
    const auto found = filters.find(name);
    if (found != filters.end()) found->second->GetValidWorkoutsForList(out);
}
