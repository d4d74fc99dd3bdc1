/*
 * Reads the calendar from a save and derives from its entries what the screens show: day groups, a
 * single day's view, monthly totals, chart points and recent workouts. The day-based methods treat
 * neighbouring entries with the same date text as one day, so a month's content has to be sorted
 * by date. Overloads that fill plain structs do the computing; those that take a vesk object or
 * array call them and write the result out, doing nothing when the player is null.
 */
#include "profile/Calendar.h"

#include <algorithm>
#include <set>

#include "base/files/FileSystem.h"
#include "base/serialization/Serializer.h"
#include "profile/ASWriter.h"
#include "profile/WeightHistory.h"
#include "ui_middleware/ASArray.h"
#include "profile/WorkoutCatalogue.h"
#include "profile/WorkoutIndex.h"

namespace EProfile {

namespace {

SDate DateOf(const SCalendarEntry& entry) {
    SDate date;
    date.FromString(entry.date);
    return date;
}

// False when the catalogue has no such workout id. Callers then leave the entry out of their
// workout and test lists, though its focus points may still count.
bool Known(const SCalendarEntry& entry, SCatalogueWorkout& workout) {
    return CWorkoutCatalogue::Find(entry.workoutId, workout);
}

// Calls visit(entry) for each entry from the newest month's last entry back
// to the oldest month's first, until visit answers false.
template <class Visit>
void WalkNewestFirst(const CCalendar& calendar, Visit visit) {
    for (auto month = calendar.rbegin(); month != calendar.rend(); ++month) {
        const std::vector<SCalendarEntry>& content = month->second.content;
        for (auto entry = content.rbegin(); entry != content.rend(); ++entry) {
            if (!visit(*entry)) return;
        }
    }
}

}  // namespace

void SCalendarEntry::Serialize(Serializer* serializer) {
    serializer->Update("Date", &date);
    serializer->Update("WorkoutId", static_cast<String*>(&workoutId));
    serializer->Update("Finished", &finished);
    serializer->Update("UsedMove", &usedMove);
    serializer->SectionBegin("CustomFocusPoints");
    focusPoints.Serialize(serializer);
    serializer->SectionEnd();
    serializer->Update("CustomUserEntry", &customUserEntry);
    serializer->Update("FitnessTestResult", &fitnessTestResult);
}

// The limit given here is for one month; ReadNewest keeps the limit over the months together.
void CCalendarMonth::Serialize(Serializer* serializer) {
    serializer->Update("Content", &content, CCalendar::kMaxEntries);
    serializer->Update("ToSubmit", &toSubmit);
}

// Replaces the calendar with the newest entries of the save, at most kMaxEntries in total. A first
// pass reads only the keys, because the pairs may be stored in a different order; after sorting, a
// second pass reads whole months by index until the room is used up.
void CCalendar::ReadNewest(Serializer* serializer) {
    clear();
    serializer->SectionBegin("Calendar");
    const unsigned count = serializer->ContainerBegin(0);
    // Each month holds an entry at least: no more months than entries.
    const unsigned first = count > kMaxEntries ? count - kMaxEntries : 0;
    struct Pair {
        String key;
        unsigned index;
    };
    std::vector<Pair> pairs;
    // At most kMaxEntries pairs are collected, so a huge count in the save does not lead to a huge
    // reservation.
    pairs.reserve(count - first);
    for (unsigned i = first; i < count; ++i) {
        serializer->SectionBegin(String::Create("Calendar_pair%d", int(i)).c_str());
        String key;
        serializer->Update("Key", &key);
        serializer->SectionEnd();
        pairs.push_back({key, i});
    }
    // Newest key first; of a key given twice, its last pair first.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        const int order = a.key.Compare(b.key);
        return order != 0 ? order > 0 : a.index > b.index;
    });
    unsigned room = kMaxEntries;
    for (const Pair& pair : pairs) {
        // Pairs with equal keys are sorted by falling index, so the one already loaded is the
        // later in the save and this earlier one is dropped.
        if (find(pair.key) != end()) continue;
        CCalendarMonth month;
        serializer->SectionBegin(String::Create("Calendar_pair%d", int(pair.index)).c_str());
        serializer->SectionBegin("Value");
        month.Serialize(serializer);
        serializer->SectionEnd();
        serializer->SectionEnd();
        // With room for 5 and a month of 8 entries, the 3 oldest are erased, 5 stay, room falls to
        // 0 and the loop ends. A month that fits exactly is no cut; the next one that has entries
        // is then emptied and left out.
        const bool cut = month.content.size() > room;
        if (cut) {
            // Erasing takes entries from the front, so the month must be sorted first for those to
            // be the oldest.
            month.Sort();
            month.content.erase(month.content.begin(), month.content.end() - long(room));
            month.content.shrink_to_fit();
        }
        room -= unsigned(month.content.size());
        // A month the limit emptied goes, and so does every older one.
        if (!month.content.empty() || !cut) emplace(pair.key, std::move(month));
        if (cut) break;
    }
    serializer->ContainerEnd();
    serializer->SectionEnd();
}

// One shared month, built on first use, that lets GetMonth return a reference even when the key is
// missing.
const CCalendarMonth& CCalendarMonth::Empty() {
    static const CCalendarMonth empty;
    return empty;
}

// Orders by the date's text, not by a parsed SDate, the same comparison that the day grouping
// uses.
bool CCalendarMonth::IsSmaller(const SCalendarEntry& a, const SCalendarEntry& b) { return a.date.Compare(b.date) < 0; }

void CCalendarMonth::Sort() {
    // A sorted month stays as it is: same-day entries keep their order.
    if (!std::is_sorted(content.begin(), content.end(), IsSmaller)) {
        std::stable_sort(content.begin(), content.end(), IsSmaller);
    }
}

// Adds the day's points onto sum without clearing it first; a day with no entries leaves sum
// untouched. The day's last entry is found by parsed date, and the entries before it are taken
// while their text is the same.
void CCalendarMonth::GetFocusPointsAt(const SDate& date, SFocusPoints& sum) const {
    int last = int(content.size()) - 1;
    while (last >= 0 && !(DateOf(content[size_t(last)]) == date)) --last;
    if (last < 0) return;
    const String& text = content[size_t(last)].date;
    for (int i = last; i >= 0 && content[size_t(i)].date.Compare(text) == 0; --i) sum += content[size_t(i)].focusPoints;
}

// Appends one group per day, newest day first. Entries dated A, A, B give a group for B and then
// one for the two of A.
void CCalendarMonth::ToObject(std::vector<SDayGroup>& days) const {
    int i = int(content.size()) - 1;
    while (i >= 0) {
        const String& text = content[size_t(i)].date;
        SFocusPoints sum;
        String testCategory;
        bool testFound = false;
        // Shares i with the outer loop. The first comparison is of an entry with itself, so each
        // outer pass consumes at least one entry and the walk ends.
        for (; i >= 0 && content[size_t(i)].date.Compare(text) == 0; --i) {
            const SCalendarEntry& entry = content[size_t(i)];
            sum += entry.focusPoints;
            SCatalogueWorkout workout;
            // The walk runs backwards, so the first test met is the day's latest, and the flag
            // keeps older ones from replacing it.
            if (!testFound && Known(entry, workout) && workout.fitnessTest) {
                testCategory = SFocusPoints::GetCategoryName(workout.focusCategory);
                testFound = true;
            }
        }
        SDayGroup day;
        day.date.FromString(text);
        day.bestFocusPointsCategory = SFocusPoints::GetCategoryName(sum.GetBestCategory());
        day.lastFitnessTestCategory = testCategory;
        days.push_back(day);
    }
}

// Base path and focus points are filled in even if the day has no entries. The lists run from the
// day's latest entry back, so the limits drop the earliest ones.
void CCalendarMonth::ToObject(SDayView& view, const SDate& day, int maxWorkouts, int maxTests) const {
    view.basePath = FileSystem::Instance()->DecodePath("[WOP]");
    GetFocusPointsAt(day, view.focusPoints);
    int last = int(content.size()) - 1;
    while (last >= 0 && !(DateOf(content[size_t(last)]) == day)) --last;
    if (last < 0) return;
    const String& text = content[size_t(last)].date;
    for (int i = last; i >= 0 && content[size_t(i)].date.Compare(text) == 0; --i) {
        const SCalendarEntry& entry = content[size_t(i)];
        SCatalogueWorkout workout;
        // The points of an unknown workout were already added by GetFocusPointsAt; it is only
        // missing from the lists.
        if (!Known(entry, workout)) continue;
        if (workout.fitnessTest) {
            // Comparing as int means a limit of zero or below lists nothing.
            if (int(view.fitnessTests.size()) < maxTests) view.fitnessTests.push_back(entry.workoutId);
        } else if (int(view.workouts.size()) < maxWorkouts) {
            view.workouts.push_back(entry.customUserEntry ? String("UserDefinedWorkout") : String(entry.workoutId));
        }
    }
}

// Walks the month once from its newest entry, adding each entry to the totals and to a running sum
// for its day. The maxima are the best single day per category: days of 10 + 5 and 12 points give
// a total of 27 and a maximum of 15.
void CCalendarMonth::ToObjectStatisticsOverview(SStatisticsOverview& overview, unsigned maxTests,
                                                unsigned maxWorkouts) const {
    SFocusPoints daySum;
    const String* dayText = nullptr;
    auto closeDay = [&] {
        for (int c = 0; c < FOCUS_CATEGORY_COUNT; ++c) {
            if (daySum.Get(c) > overview.maxima.Get(c)) overview.maxima.Set(c, daySum.Get(c));
        }
    };
    for (auto entry = content.rbegin(); entry != content.rend(); ++entry) {
        overview.totals += entry->focusPoints;
        SCatalogueWorkout workout;
        if (Known(*entry, workout)) {
            // Fitness tests go into overview.workouts and the other workouts into
            // overview.challenges; the object overload writes them out under those same names.
            if (workout.fitnessTest) {
                if (overview.workouts.size() < maxTests) overview.workouts.push_back(entry->workoutId);
            } else if (overview.challenges.size() < maxWorkouts) {
                overview.challenges.push_back(entry->workoutId);
            }
        }
        // A changed date means the previous day is complete, so its sum is compared and reset
        // before this entry is added.
        if (dayText != nullptr && dayText->Compare(entry->date) != 0) {
            closeDay();
            daySum = SFocusPoints();
        }
        dayText = &entry->date;
        daySum += entry->focusPoints;
    }
    // No date change follows the last day, so it is closed here. The pointer is still null for a
    // month without entries.
    if (dayText != nullptr) closeDay();
}

// Appends one point per day, oldest first, unlike the walks above that start at the newest entry.
// Each value is the day's sum for the one category.
void CCalendarMonth::ToObjectStatisticDetail(std::vector<SChartPoint>& points, int category) const {
    size_t i = 0;
    while (i < content.size()) {
        const String& text = content[i].date;
        int sum = 0;
        for (; i < content.size() && content[i].date.Compare(text) == 0; ++i) {
            // Adding as unsigned makes an overflowing sum wrap, where signed addition would be
            // undefined.
            sum = int(unsigned(sum) + unsigned(content[i].focusPoints.Get(category)));
        }
        SChartPoint point;
        point.date.FromString(text);
        point.value = float(sum);
        points.push_back(point);
    }
}

// Stops counting at 1, and testing count first spares the catalogue lookup once a test has been
// found.
void CCalendarFilterCheckFirstFitnessTest::Check(const SCalendarEntry& entry) {
    SCatalogueWorkout workout;
    if (count <= 0 && Known(entry, workout) && workout.fitnessTest) ++count;
}

// The reference points into the calendar or to the shared empty month, so it must not be kept
// across a ReadNewest, which clears the calendar.
const CCalendarMonth& CCalendar::GetMonth(const SDate& date) const {
    const auto found = find(date.MonthKey());
    return found == end() ? CCalendarMonth::Empty() : found->second;
}

// Gives the date of the first entry in the first month that has entries. Today is the answer when
// there are none or when that entry lies in the future.
void CCalendar::GetCalendarStartMonth(SDate& out) const {
    const SDate today = SDate::GetCurrentDate();
    out = today;
    for (const auto& [key, month] : *this) {
        if (month.content.empty()) continue;
        // The front entry is the earliest only while the month is sorted.
        const SDate first = DateOf(month.content.front());
        if (!(today < first)) out = first;
        return;
    }
}

// Fills out up to count entries in total, including those it already holds: with 2 present and a
// count of 5, at most 3 are added. Fitness tests and ids missing from the catalogue are passed
// over, and each workout is listed once, at its most recent use.
void CCalendar::CollectLastWorkoutsFromCalendar(int count, const CWorkoutVector& records, CWorkoutVector& out) const {
    if (int(out.size()) >= count) return;
    // Both lookups per entry are searches: the walk stays n log n in the
    // entries and records a save holds.
    const CWorkoutIndex index(records);
    std::set<String> listed;
    // Ids already in out are entered first, so the walk does not list them again.
    for (const SWorkoutEntry& entry : out) listed.insert(entry.workoutId);
    WalkNewestFirst(*this, [&](const SCalendarEntry& entry) {
        if (int(out.size()) >= count) return false;
        SCatalogueWorkout workout;
        if (!Known(entry, workout) || workout.fitnessTest) return true;
        if (!listed.insert(entry.workoutId).second) return true;
        SWorkout record;
        // The result of Find is not tested; record starts out default-constructed, so a workout
        // without a record is still listed.
        index.Find(entry.workoutId, record);
        out.push_back(SWorkoutEntry{record.rating, record.playCount, entry.workoutId});
        return true;
    });
}

// Here count limits the entries appended by this call, whatever out held before, and repeated uses
// of the same workout are each listed.
void CCalendar::CollectLastWorkoutsOfTypeFromCalendar(int count, const String& workoutId,
                                                      std::vector<SCalendarEntry>& out) const {
    int appended = 0;
    WalkNewestFirst(*this, [&](const SCalendarEntry& entry) {
        if (appended >= count) return false;
        if (entry.workoutId.Compare(workoutId) == 0) {
            out.push_back(entry);
            ++appended;
        }
        return true;
    });
}

// Walks back until the filter has counted a fitness test, so true means the calendar holds at
// least one. The filter must come in with count 0: one that already stands at 1 yields true even
// for an empty calendar.
bool CCalendar::CheckCalendarFor(CCalendarFilterCheckFirstFitnessTest& filter) const {
    WalkNewestFirst(*this, [&](const SCalendarEntry& entry) {
        filter.Check(entry);
        return filter.count <= 0;
    });
    return filter.count == 1;
}

unsigned CCalendar::CountEntries() const {
    unsigned total = 0;
    for (const auto& [key, month] : *this) total += unsigned(month.content.size());
    return total;
}

}  // namespace EProfile

// The movie builders below write what the plain walks above computed.
namespace EProfile {

namespace {

// Members of the six categories in the order the screens read them.
constexpr int kCalendarObjectCategories[FOCUS_CATEGORY_COUNT] = {FOCUS_CARDIO,         FOCUS_FLEXIBILITY,
                                                                 FOCUS_BALANCE,        FOCUS_UPPER_STRENGTH,
                                                                 FOCUS_CORE_STRENGTH,  FOCUS_LOWER_STRENGTH};

// Wraps each id in an object with a single ID member, unlike the day view, which pushes plain
// strings.
void CalendarObjectPushIds(vesk::ASArray& array, const std::vector<String>& ids, vesk::Player* player) {
    for (const String& id : ids) {
        vesk::ASObject item(player);
        ASWriter::SetString(item, "ID", id);
        array.Push(item);
    }
}

}  // namespace

// Member names are the prefix followed by the category name, which lets totals and "Max" values
// share one object without overwriting each other.
void CCalendarMonth::FocusPointsToObject(const SFocusPoints& points, vesk::ASObject& obj, const char* prefix) {
    for (int category : kCalendarObjectCategories) {
        String name(prefix);
        name.Append(SFocusPoints::GetCategoryName(category));
        ASWriter::SetNumber(obj, name.c_str(), points.Get(category));
    }
}

void CCalendarMonth::ToObject(vesk::ASArray& array) const {
    vesk::Player* player = array.GetPlayer();
    if (player == nullptr) return;
    std::vector<SDayGroup> days;
    // The vector argument selects the overload that does the grouping, so the array gets the days
    // in its order, newest first.
    ToObject(days);
    for (const SDayGroup& day : days) {
        vesk::ASObject item(player);
        vesk::ASObject date(player);
        day.date.ToObject(date);
        item.SetVariable("Date", date);
        ASWriter::SetString(item, "BestFocusPointsCategory", day.bestFocusPointsCategory);
        ASWriter::SetString(item, "LastFitnessTestCategory", day.lastFitnessTestCategory);
        array.Push(item);
    }
}

void CCalendarMonth::ToObject(vesk::ASObject& obj, const SDate& day, int maxWorkouts, int maxTests) const {
    vesk::Player* player = obj.GetPlayer();
    if (player == nullptr) return;
    SDayView view;
    ToObject(view, day, maxWorkouts, maxTests);
    ASWriter::SetString(obj, "BasePath", view.basePath);
    vesk::ASArray workouts(player);
    for (const String& id : view.workouts) ASWriter::PushString(workouts, id);
    obj.SetVariable("Workouts", workouts);
    vesk::ASArray tests(player);
    for (const String& id : view.fitnessTests) ASWriter::PushString(tests, id);
    obj.SetVariable("FitnessTests", tests);
    vesk::ASObject points(player);
    FocusPointsToObject(view.focusPoints, points);
    obj.SetVariable("FocusPoints", points);
}

// Both sets of focus points go straight into obj, told apart only by the prefix, while the two id
// lists become arrays of their own.
void CCalendarMonth::ToObjectStatisticsOverview(vesk::ASObject& obj, unsigned maxTests, unsigned maxWorkouts) const {
    vesk::Player* player = obj.GetPlayer();
    if (player == nullptr) return;
    SStatisticsOverview overview;
    ToObjectStatisticsOverview(overview, maxTests, maxWorkouts);
    FocusPointsToObject(overview.totals, obj);
    FocusPointsToObject(overview.maxima, obj, "Max");
    vesk::ASArray tests(player);
    CalendarObjectPushIds(tests, overview.workouts, player);
    obj.SetVariable("Workouts", tests);
    vesk::ASArray challenges(player);
    CalendarObjectPushIds(challenges, overview.challenges, player);
    obj.SetVariable("Challenges", challenges);
}

void CCalendarMonth::ToObjectStatisticDetail(vesk::ASArray& array, int category) const {
    vesk::Player* player = array.GetPlayer();
    if (player == nullptr) return;
    std::vector<SChartPoint> points;
    ToObjectStatisticDetail(points, category);
    // Points are added through the weight history's helper, so both charts build their array items
    // with the same code.
    for (const SChartPoint& point : points) CWeightHistory::AddToArray(array, point.date, point.value);
}

}  // namespace EProfile
