/*
 * Turns catalogue, goal, list and profile data into the script objects and arrays that the UI's
 * data providers return. Most methods read the singletons, fill an object the caller passes in and
 * take the script player from that object or array. The workout lists share one path: a source
 * fills a vector of entries, and PushMetaDataToArray looks each up in the catalogue and converts
 * it. The result screen is put together from the same converters for workout, class and goal. The
 * profile may be null, so its users fall back to zeros, empty strings or an untouched array.
 */
#include "ui/DataProviderHelper.h"

#include <algorithm>

#include "base/core/Random.h"
#include "base/files/FileSystem.h"
#include "profile/GoalManager.h"
#include "profile/ListManager.h"
#include "profile/TismoAction.h"
#include "ui/ClassWorkoutCounts.h"
#include "ui/DataProviderIO.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/EnumHelper.h"
#include "workout/data/WorkoutMetaInfo.h"

const String STabDefinition::s_String[STabDefinition::Count] = {"Classes", "MyGoals", "MyLists", "MyFriends"};

namespace {

using DataProviderIO::SetBool;
using DataProviderIO::SetNumber;
using DataProviderIO::SetString;

// The current player, or null before the profile is made.
EProfile::CPlayerProfile* HelperProfile() { return EProfile::CPlayerProfile::GetInstance(); }

// The profile's current goal id; "" without a profile.
String HelperCurrentGoalId() {
    const EProfile::CPlayerProfile* profile = HelperProfile();
    return profile != nullptr ? profile->GetGoal().id : String("");
}

// Sums wrap rather than overflow: points are never near the limit.
int HelperAdd(int a, int b) { return int(unsigned(a) + unsigned(b)); }

// A workout's points in a goal script's category; one outside the table
// brings none, as it names none.
int HelperFocusPoints(const CData::WorkoutMetaInfo& meta, int category) {
    // Goal scripts supply the category as a plain int, so it is checked before the cast to the
    // enum.
    if (category < 0 || category >= int(CData::SFocusPointCategoryDef::Count)) return 0;
    return meta.GetFocusPoints(CData::SFocusPointCategoryDef::Enum(category));
}

// Stores a date under the given name as an object of its own, parsed from the text key that
// calendar entries carry.
void HelperSetDate(vesk::ASObject& obj, const char* name, const String& dateKey, vesk::Player* player) {
    EProfile::SDate date;
    date.FromString(dateKey);
    vesk::ASObject value(player);
    date.ToObject(value);
    obj.SetVariable(name, value);
}

// "FocusPoints1" and "FocusPoints2" of points in the current goal's categories.
void HelperGoalFocusPoints(const EProfile::SFocusPoints& points, vesk::ASObject& obj) {
    const String goalId = HelperCurrentGoalId();
    const GoalManager* goals = GoalManager::Instance();
    // The caller's points cover all categories; the current goal decides which two are shown, so
    // the same day can show other numbers once the goal changes.
    SetNumber(obj, "FocusPoints1", points.Get(goals->GetFirstFitnessFocus(goalId)));
    SetNumber(obj, "FocusPoints2", points.Get(goals->GetSecondFitnessFocus(goalId)));
}

}  // namespace

// Accepts the content type that GetContentTypeName calls "DLC". The filter is a template argument
// of CollectClassesByFilter in ToObjectWorkoutList.
bool DataProviderHelper::SFilterNewClasses::IsValid(const CData::ClassInfo& cls) const {
    return cls.contentType == 1;
}

// Orders classes by id. Equal ids compare as not less in both directions, as a strict ordering for
// sorting requires.
bool DataProviderHelper::SFilterNewClasses::operator()(const CData::ClassInfo& a, const CData::ClassInfo& b) const {
    return a.classID.Compare(b.classID) < 0;
}

// Maps 0, 1 and 2 to their names; a negative number or one from 3 on gives an empty string instead
// of reading past the table.
const char* DataProviderHelper::GetContentTypeName(int contentType) {
    static const char* const names[] = {"Local", "DLC", "Extern"};
    return contentType >= 0 && contentType < 3 ? names[contentType] : "";
}

const char* DataProviderHelper::GetFocusCategoryName(int category) {
    using Names = CData::SEnumHelper<CData::SFocusPointCategoryDef>;
    // Goal::ToObject passes the goal manager's category numbers straight in, so the range check
    // has to come before the table access.
    return category >= 0 && category < int(CData::SFocusPointCategoryDef::Count) ? Names::s_String[category] : "";
}

const char* DataProviderHelper::GetResultScreenTypeName(int resultScreen) {
    using Names = CData::SEnumHelper<CData::SResultTypeDef>;
    return resultScreen >= 0 && resultScreen < int(CData::SResultTypeDef::Count) ? Names::s_String[resultScreen] : "";
}

const char* DataProviderHelper::GetColorSchemeName(int colorScheme) {
    static const char* const names[] = {"Red", "Yellow", "Blue", "Green"};
    // Unlike the other name lookups, an unknown number falls back to a real name, so a class
    // object always carries a usable scheme.
    return colorScheme >= 0 && colorScheme < 4 ? names[colorScheme] : "Red";
}

// Writes a workout's catalogue data plus a rating, which comes from the caller because the
// catalogue entry does not hold it. With a null workout or no player the object is left as it was.
void DataProviderHelper::ToObject(const CData::WorkoutMetaInfo* meta, int rating, vesk::ASObject& obj) {
    vesk::Player* player = obj.GetPlayer();
    if (meta == nullptr || player == nullptr) return;
    SetString(obj, "BaseDir", meta->directory);
    SetString(obj, "ClassID", meta->classID);
    SetString(obj, "WorkoutID", meta->GetWorkoutID());
    SetNumber(obj, "Balance", meta->balance);
    SetNumber(obj, "Flexibility", meta->flexibility);
    SetNumber(obj, "Cardio", meta->cardio);
    SetNumber(obj, "UpperStrength", meta->strengthUpper);
    SetNumber(obj, "LowerStrength", meta->strengthLower);
    SetNumber(obj, "CoreStrength", meta->strengthCore);
    SetNumber(obj, "FitnessLevel", meta->fitnessLevel);
    SetNumber(obj, "TimeFrame", meta->timeframe);
    SetBool(obj, "MoveSupport", meta->moveSupport);
    SetBool(obj, "IsFitnessTest", meta->IsFitnessTest());
    // The key is written for other workouts too, as an empty string, so that the variable exists
    // on each workout object.
    SetString(obj, "FitnessTestObjectNameKey", meta->IsFitnessTest() ? meta->objectNameKey : String(""));
    vesk::ASArray intensities(player);
    // Script arrays take script values, so each int is wrapped as a number first; the order of the
    // workout's own list is kept.
    for (int intensity : meta->intensities) {
        vesk::ASValue value(player);
        value.Set(double(intensity));
        intensities.Push(value);
    }
    obj.SetVariable("Intensity", intensities);
    SetNumber(obj, "Rating", rating);
    SetString(obj, "ContentType", GetContentTypeName(meta->contentType));
}

// Writes the class data and, if asked, its number of workouts. Counting here builds a
// ClassWorkoutCounts for this one call; a caller with many classes can build one and pass it to
// the overload below.
void DataProviderHelper::ToObject(const CData::ClassInfo* cls, vesk::ASObject& obj, unsigned int& count,
                                  bool withCount) {
    // Reset before the null check, so the caller gets 0 and not an old value when there is no
    // class.
    count = 0;
    if (cls == nullptr) return;
    SetString(obj, "BaseDir", cls->directory);
    SetString(obj, "ClassID", cls->classID);
    SetString(obj, "Trainer", cls->character);
    SetString(obj, "Environment", cls->environment);
    SetNumber(obj, "Priority", cls->priority);
    SetString(obj, "ColorScheme", GetColorSchemeName(cls->colorScheme));
    SetString(obj, "ContentType", GetContentTypeName(cls->contentType));
    if (!withCount) return;
    SetClassCount(*cls, obj, count, ClassWorkoutCounts());
}

void DataProviderHelper::ToObject(const CData::ClassInfo* cls, vesk::ASObject& obj, unsigned int& count,
                                  const ClassWorkoutCounts& counts) {
    // Passing false leaves the counting to SetClassCount below, which then uses the caller's
    // shared counts. The call also zeroes count for a null class.
    ToObject(cls, obj, count, false);
    if (cls != nullptr) SetClassCount(*cls, obj, count, counts);
}

void DataProviderHelper::SetClassCount(const CData::ClassInfo& cls, vesk::ASObject& obj, unsigned int& count,
                                       const ClassWorkoutCounts& counts) {
    count = counts.Count(cls);
    SetNumber(obj, "NumberOfWorkouts", count);
    // The label follows the kind of content: a class that holds classes is counted in "Classes",
    // any other in "Workouts".
    SetString(obj, "NumberOfWorkoutsNameKey", cls.containsClasses ? "Classes" : "Workouts");
}

// Appends one entry for each catalogue workout of the class, in catalogue order. Rating and play
// count come from the player's record if there is one; otherwise the entry keeps its initial
// values, so unplayed workouts are listed too. Existing elements of out are kept.
void DataProviderHelper::GetWorkoutsOfClass(const String& classId, EProfile::CWorkoutVector& out) {
    std::vector<CData::WorkoutMetaInfo> workouts;
    WorkoutManager::Instance()->CollectAllWorkouts(workouts);
    EProfile::CWorkoutVector records;
    if (const EProfile::CPlayerProfile* profile = HelperProfile()) profile->GetWorkouts(records);
    // The records by id, sorted once: each workout's record is one search
    // (the first of its id, as CWorkoutVector::Find gives it).
    std::vector<const EProfile::SWorkoutEntry*> byId;
    byId.reserve(records.size());
    // The vector holds pointers into records, so records must not grow or be reordered from here
    // on.
    for (const EProfile::SWorkoutEntry& record : records) byId.push_back(&record);
    const auto idLess = [](const EProfile::SWorkoutEntry* a, const EProfile::SWorkoutEntry* b) {
        return a->workoutId.Compare(b->workoutId) < 0;
    };
    // Stability decides between duplicate ids: records B, A (rating 3), A (rating 5) become A (3),
    // A (5), B, and the search below lands on A (3).
    std::stable_sort(byId.begin(), byId.end(), idLess);
    for (const CData::WorkoutMetaInfo& workout : workouts) {
        if (workout.classID.Compare(classId) != 0) continue;
        EProfile::SWorkoutEntry entry;
        // Set before the search, because the new entry itself serves as the search key for idLess.
        entry.workoutId = workout.GetWorkoutID();
        const auto found = std::lower_bound(byId.begin(), byId.end(), &entry, idLess);
        // lower_bound gives the first record not less than the key, which may belong to a
        // different id or be the end, so equality is tested separately.
        if (found != byId.end() && (*found)->workoutId.Compare(entry.workoutId) == 0) {
            entry.rating = (*found)->rating;
            entry.playCount = (*found)->playCount;
        }
        out.push_back(entry);
    }
}

// Converts the entries the catalogue knows and returns how many there were. With a null array, or
// one without a player, it just counts, which lets the GetNumberOf methods apply the same rule as
// the lists on screen. Unknown ids are neither pushed nor counted.
unsigned DataProviderHelper::PushMetaDataToArray(EProfile::CWorkoutVector& entries, vesk::ASArray* array) {
    vesk::Player* player = array != nullptr ? array->GetPlayer() : nullptr;
    unsigned count = 0;
    for (const EProfile::SWorkoutEntry& entry : entries) {
        CData::WorkoutMetaInfo meta;
        if (!WorkoutManager::Instance()->GetWorkoutById(entry.workoutId, meta)) continue;
        ++count;
        if (player == nullptr) continue;
        vesk::ASObject item(player);
        // The rating comes from the entry, so it is whatever the source of the list put there.
        ToObject(&meta, entry.rating, item);
        SetString(item, "Type", "Workout");
        array->Push(item);
    }
    return count;
}

// Fills "Workouts" for one tab; id is a class, goal or list id depending on the tab. Items carry a
// "Type" of "Workout" or "Class" so that the two kinds can be told apart.
void DataProviderHelper::ToObjectWorkoutList(vesk::ASObject& obj, const String& id, STabDefinition::Enum tab) {
    vesk::Player* player = obj.GetPlayer();
    if (player == nullptr) return;
    vesk::ASArray workouts(player);
    EProfile::CWorkoutVector entries;
    switch (tab) {
        case STabDefinition::CLASSES: {
            CData::ClassInfo cls;
            WorkoutManager::Instance()->GetClassById(id, cls);
            // A class that contains classes lists class objects and not workouts. They are chosen
            // by SFilterNewClasses alone; the id plays no part in which ones appear.
            if (cls.containsClasses) {
                std::vector<CData::ClassInfo> newClasses;
                WorkoutManager::Instance()->CollectClassesByFilter<SFilterNewClasses>(newClasses);
                for (const CData::ClassInfo& newClass : newClasses) {
                    vesk::ASObject item(player);
                    unsigned count = 0;
                    // The number of workouts is not requested, so count just satisfies the
                    // signature.
                    ToObject(&newClass, item, count, false);
                    SetString(item, "Type", "Class");
                    workouts.Push(item);
                }
            } else {
                GetWorkoutsOfClass(id, entries);
                PushMetaDataToArray(entries, &workouts);
            }
            break;
        }
        case STabDefinition::MY_GOALS:
            GoalManager::Instance()->GetValidWorkoutsForGoal(entries, id);
            PushMetaDataToArray(entries, &workouts);
            break;
        case STabDefinition::MY_LISTS:
            ListManager::Instance()->GetValidWorkoutsForList(entries, id);
            PushMetaDataToArray(entries, &workouts);
            break;
        // Leaves before anything is written: for the remaining tabs the object gets neither
        // "Workouts" nor "IsPending".
        default: return;
    }
    obj.SetVariable("Workouts", workouts);
    SetBool(obj, "IsPending", false);
}

void DataProviderHelper::ToObjectWorkoutList(vesk::ASArray& array) {
    vesk::Player* player = array.GetPlayer();
    if (player == nullptr) return;
    std::vector<CData::WorkoutMetaInfo> workouts;
    WorkoutManager::Instance()->CollectAllWorkouts(workouts);
    for (const CData::WorkoutMetaInfo& workout : workouts) {
        // Keeps ordinary workouts of content type 0, the "Local" one; fitness tests and the other
        // content types are left out.
        if (workout.IsFitnessTest() || workout.contentType != 0) continue;
        vesk::ASObject item(player);
        SetString(item, "WorkoutID", workout.GetWorkoutID());
        SetString(item, "BaseDir", workout.directory);
        array.Push(item);
    }
}

// The null array makes PushMetaDataToArray count without converting, so the number matches the
// items that the MY_LISTS tab pushes for the same id.
unsigned DataProviderHelper::GetNumberOfWorkoutsInList(const String& listId) {
    EProfile::CWorkoutVector entries;
    ListManager::Instance()->GetValidWorkoutsForList(entries, listId);
    return PushMetaDataToArray(entries, nullptr);
}

// Same counting pass for a goal, matching the items of the MY_GOALS tab.
unsigned DataProviderHelper::GetNumberOfWorkoutsInGoal(const String& goalId) {
    EProfile::CWorkoutVector entries;
    GoalManager::Instance()->GetValidWorkoutsForGoal(entries, goalId);
    return PushMetaDataToArray(entries, nullptr);
}

bool DataProviderHelper::CheckIsMoveUsed() { return false; }

// Describes a goal by its id, whether or not it is the player's current one. The category numbers
// are written as names, and the points are written as the goal manager returns them.
void DataProviderHelper::Goal::ToObject(const String& goalId, vesk::ASObject& obj) {
    const GoalManager* goals = GoalManager::Instance();
    SetString(obj, "GoalID", goalId);
    SetString(obj, "Description", goals->GetGoalDescKey(goalId));
    SetString(obj, "FirstFitnessFocus", GetFocusCategoryName(goals->GetFirstFitnessFocus(goalId)));
    SetNumber(obj, "FirstFitnessFocusDailyPoints", goals->GetFirstFitnessFocusDailyPoints(goalId));
    SetNumber(obj, "FirstFitnessFocusValueToReach", goals->GetFirstFitnessFocusValueToReach(goalId));
    SetString(obj, "SecondFitnessFocus", GetFocusCategoryName(goals->GetSecondFitnessFocus(goalId)));
    SetNumber(obj, "SecondFitnessFocusDailyPoints", goals->GetSecondFitnessFocusDailyPoints(goalId));
    SetNumber(obj, "SecondFitnessFocusValueToReach", goals->GetSecondFitnessFocusValueToReach(goalId));
    SetString(obj, "BasePath", FileSystem::Instance()->DecodePath("[WOP]"));
    CData::ClassInfo background;
    // "Background" is written only if the goal's class is found; otherwise the variable is not set
    // here.
    if (WorkoutManager::Instance()->GetClassById(goals->GetBackgroundClassID(goalId), background)) {
        // The path starts with a slash and does not include "BasePath": directory "abc" gives
        // "/abc/cl_background.png".
        String path("/");
        path.Append(background.directory.c_str());
        path.Append("/cl_background.png");
        SetString(obj, "Background", path);
    }
}

// Groups a month's calendar entries by day and pushes one object per day that has progress in the
// current goal's two categories. It makes a single pass: a later date closes the day before it.
// Without a player or profile the array is left alone.
void DataProviderHelper::Goal::ToObject(const EProfile::SDate& month, vesk::ASArray& days) {
    vesk::Player* player = days.GetPlayer();
    const EProfile::CPlayerProfile* profile = HelperProfile();
    if (player == nullptr || profile == nullptr) return;
    EProfile::CCalendarMonth entries = profile->GetCalendarMonth(month);
    // The grouping below needs the entries of one day next to each other and the dates ascending.
    // The sort works on a local copy, so the profile's calendar keeps its order.
    entries.Sort();
    const String goalId = profile->GetGoal().id;
    const GoalManager* goals = GoalManager::Instance();
    const int f1 = goals->GetFirstFitnessFocus(goalId);
    const int f2 = goals->GetSecondFitnessFocus(goalId);

    struct Day {
        // Points at the date of an entry in the sorted copy, so entries must stay unchanged during
        // the pass. Null means that no day is open.
        const String* key = nullptr;
        int best1 = 0, best2 = 0, sum1 = 0, sum2 = 0;
    } day;
    // Pushes the open day and starts afresh. Days whose four values are all 0 are dropped, and
    // with no day open nothing is pushed, so the call before the first entry does no harm.
    auto close = [&] {
        if (day.key != nullptr && (day.best1 > 0 || day.best2 > 0 || day.sum1 > 0 || day.sum2 > 0)) {
            vesk::ASObject item(player);
            HelperSetDate(item, "Date", *day.key, player);
            SetNumber(item, "FitnessTestValue1", day.best1);
            SetNumber(item, "FitnessTestValue2", day.best2);
            SetNumber(item, "FocusPoints1", day.sum1);
            SetNumber(item, "FocusPoints2", day.sum2);
            days.Push(item);
        }
        day = Day();
    };
    for (const EProfile::SCalendarEntry& entry : entries.content) {
        // Dates are compared as text, so the keys must sort in calendar order. Two entries of one
        // date with 10 and 5 points stay in one day and give a sum of 15; the next date closes it.
        if (day.key == nullptr || entry.date.Compare(*day.key) > 0) {
            close();
            day.key = &entry.date;
        }
        CData::WorkoutMetaInfo meta;
        // Skipping comes after the day was opened, so a day with nothing but unknown workouts is
        // opened and then dropped by close.
        if (!WorkoutManager::Instance()->GetWorkoutById(entry.workoutId, meta)) continue;
        if (meta.IsFitnessTest()) {
            // Tests keep the day's highest result instead of a sum: 4, 7, 5 in the first category
            // leave 7. Tests in neither category change nothing.
            if (meta.fitnessTestCategory == f1 && entry.fitnessTestResult > day.best1) {
                day.best1 = entry.fitnessTestResult;
            } else if (meta.fitnessTestCategory == f2 && entry.fitnessTestResult > day.best2) {
                day.best2 = entry.fitnessTestResult;
            }
        } else {
            // One workout can bring points in both categories, so it is added to both sums.
            day.sum1 = HelperAdd(day.sum1, HelperFocusPoints(meta, f1));
            day.sum2 = HelperAdd(day.sum2, HelperFocusPoints(meta, f2));
        }
    }
    // No later date follows the last day, so it has to be closed here or it would be lost.
    close();
}

// Writes one day's points in the current goal's two categories. Without a profile it works on
// default-constructed points, so both variables are still written.
void DataProviderHelper::Goal::ToObject(const EProfile::SDate& date, vesk::ASObject& obj) {
    const EProfile::CPlayerProfile* profile = HelperProfile();
    const EProfile::SFocusPoints points =
        profile != nullptr ? profile->GetDailyFocusPointsReachedAt(date) : EProfile::SFocusPoints();
    HelperGoalFocusPoints(points, obj);
}

void DataProviderHelper::Friends::ToObject(vesk::ASArray& array) {
    vesk::Player* player = array.GetPlayer();
    const EProfile::CPlayerProfile* profile = HelperProfile();
    if (player == nullptr || profile == nullptr) return;
    for (const EProfile::SRelationshipData& entry : profile->GetRelationshipList()) {
        // The relationship list also holds other kinds, which are passed over here.
        if (entry.relation != EProfile::SRelationshipData::RELATION_FRIEND) continue;
        vesk::ASObject item(player);
        SetString(item, "Name", entry.name);
        SetNumber(item, "PlayerID", entry.playerId);
        array.Push(item);
    }
}

// Lists workouts by the ratings in the friend's profile, in the order given by SWorkoutRating's
// own comparison. The rating shown is the friend's, not the player's.
void DataProviderHelper::Friends::ToObject(int maxCount, vesk::ASArray& array) {
    vesk::Player* player = array.GetPlayer();
    const EProfile::CPlayerProfile* profile = HelperProfile();
    if (player == nullptr || profile == nullptr) return;
    const EProfile::SProfile friendProfile = profile->GetFriendsProfile();
    std::vector<SWorkoutRating> ratings;
    ratings.reserve(friendProfile.workoutRatings.size());
    for (const EProfile::SWorkoutEntry& record : friendProfile.workoutRatings) {
        ratings.push_back(SWorkoutRating{record.workoutId, record.rating, record.playCount});
    }
    // Stable: equal ratings keep the friend's record order, so a screen
    // shows the same list on every request.
    std::stable_sort(ratings.begin(), ratings.end());
    // The limit applies to the ratings looked at, not to the items pushed: with maxCount 3 and one
    // unknown workout among the first three, two items appear. Testing i against maxCount first
    // means a zero or negative limit pushes nothing.
    for (int i = 0; i < maxCount && std::size_t(i) < ratings.size(); ++i) {
        CData::WorkoutMetaInfo meta;
        if (!WorkoutManager::Instance()->GetWorkoutById(ratings[std::size_t(i)].workoutId, meta)) continue;
        vesk::ASObject item(player);
        // The qualifier is needed: inside Friends, plain ToObject finds only the overloads of
        // Friends, which hide the outer ones.
        DataProviderHelper::ToObject(&meta, ratings[std::size_t(i)].rating, item);
        array.Push(item);
    }
}

// Reports the outcome of the last fitness test as stored in the profile; without one, not
// successful and 0.
void DataProviderHelper::Result::ToObject(vesk::ASObject& obj) {
    const EProfile::CPlayerProfile* profile = HelperProfile();
    SetBool(obj, "LastFitnessTestSuccessful", profile != nullptr && profile->lastFitnessTestReached);
    SetNumber(obj, "LastFitnessTestValue", profile != nullptr ? profile->lastFitnessTestValue : 0);
}

// Assembles the result screen for one finished workout. The reached flags and the action index
// come from the caller's result, while rating, progress and points are read from the profile, so
// they show its state at the time of this call.
void DataProviderHelper::Result::ToObject(const String& workoutId,
                                          const EProfile::CPlayerProfile::SWorkoutResult& result, bool usedMove,
                                          vesk::ASObject& obj) {
    vesk::Player* player = obj.GetPlayer();
    if (player == nullptr) return;
    const EProfile::CPlayerProfile* profile = HelperProfile();
    WorkoutManager* catalogue = WorkoutManager::Instance();
    CData::WorkoutMetaInfo meta;
    catalogue->GetWorkoutById(workoutId, meta);
    const EProfile::SWorkout record = profile != nullptr ? profile->GetWorkout(workoutId) : EProfile::SWorkout();

    vesk::ASObject workout(player);
    DataProviderHelper::ToObject(&meta, record.rating, workout);
    obj.SetVariable("WorkoutMetaInfo", workout);
    CData::ClassInfo cls;
    // The class is found through the workout's metadata, so this has to follow the workout lookup.
    catalogue->GetClassById(meta.classID, cls);
    vesk::ASObject classObject(player);
    unsigned count = 0;
    DataProviderHelper::ToObject(&cls, classObject, count, false);
    obj.SetVariable("ClassInfo", classObject);
    SetBool(obj, "IsFitnessTest", meta.IsFitnessTest());
    SetNumber(obj, "WorkoutRating", record.rating);
    vesk::ASObject goal(player);
    Goal::ToObject(HelperCurrentGoalId(), goal);
    obj.SetVariable("Goal", goal);

    vesk::ASObject test(player);
    const int age = profile != nullptr ? profile->GetAge() : 0;
    const bool female = profile != nullptr && profile->IsFemale();
    // The target value depends on age and sex; without a profile it is looked up for age 0 and not
    // female.
    SetNumber(test, "ValueToReach", meta.GetFitnessTestValuesToReach().GetValue(unsigned(age), female));
    SetNumber(test, "ValueReached", 3);
    SetNumber(test, "BestFitnessTestValue",
              meta.IsFitnessTest() && profile != nullptr ? profile->GetBestFitnessTestResult(workoutId) : 0);
    SetString(test, "ResultScreenType", GetResultScreenTypeName(meta.resultScreen));
    obj.SetVariable("FitnessTestResult", test);

    vesk::ASObject outcome(player);
    SetNumber(outcome, "Geilometer", profile != nullptr ? profile->GetGeilometer() : 0.0);
    SetBool(outcome, "ReachedFocus1", result.focus1Reached);
    SetBool(outcome, "ReachedFocus2", result.focus2Reached);
    SetBool(outcome, "GoalSuccessful", result.goalReached);
    SetBool(outcome, "UsedMove", usedMove);
    SetNumber(outcome, "MoveBonusFocus1", 0);
    SetNumber(outcome, "MoveBonusFocus2", 0);
    vesk::ASObject today(player);
    // The object as second argument selects the single-day overload, giving today's points in the
    // current goal's categories.
    Goal::ToObject(EProfile::SDate::GetCurrentDate(), today);
    outcome.SetVariable("FocusPointsOfTheDay", today);
    vesk::ASObject progress(player);
    SetNumber(progress, "GoalProgress1", profile != nullptr ? profile->GetGoalProgress1() : 0);
    SetNumber(progress, "GoalProgress2", profile != nullptr ? profile->GetGoalProgress2() : 0);
    outcome.SetVariable("GoalProgress", progress);
    obj.SetVariable("WorkoutResult", outcome);

    const int action = result.tismoActionIndex;
    // One check covers the three action tables below. An index outside them, such as -1, gives
    // empty texts and 0 points.
    const bool hasAction = action >= 0 && action < EProfile::STismoAction::kCount;
    SetString(obj, "TismoActionName", hasAction ? EProfile::STismoAction::s_NameKey[action] : "");
    SetString(obj, "TismoActionDescription", hasAction ? EProfile::STismoAction::s_DescKey[action] : "");
    SetNumber(obj, "TismoActionPoints", hasAction ? EProfile::STismoAction::s_Points[action] : 0);
    SetBool(obj, "IsOnline", profile != nullptr && profile->online);
    // The teaser is drawn anew on each call, so two requests for the same result can differ. The
    // number is padded to two digits: a draw of 6 gives "teaser_07".
    SetString(obj, "Teaser", String::Create("teaser_%02d", Random::Int(45) + 1));
}

void DataProviderHelper::Statistics::ToObjectMaxWeight(vesk::ASObject& obj) {
    const EProfile::CPlayerProfile* profile = HelperProfile();
    float weight = 0.0f;
    if (profile != nullptr) {
        // Starting from the current weight covers an empty history and a current value above the
        // recorded ones: 70 now with 68 and 74 in the history gives 74.
        weight = profile->GetWeight();
        for (const EProfile::SWeightEntry& entry : profile->GetWeightHistory()) weight = std::max(weight, entry.weight);
    }
    SetNumber(obj, "MaxWeight", double(weight));
}

void DataProviderHelper::Statistics::ToObjectLastFitnessTests(int maxCount, const String& testId,
                                                              vesk::ASArray& array) {
    vesk::Player* player = array.GetPlayer();
    const EProfile::CPlayerProfile* profile = HelperProfile();
    if (player == nullptr || profile == nullptr) return;
    std::vector<EProfile::SCalendarEntry> entries;
    // The profile applies both the limit and the test id; the entries are then pushed in the order
    // it returns them.
    profile->CollectLastWorkoutsOfTypeFromCalendar(maxCount, testId, entries);
    for (const EProfile::SCalendarEntry& entry : entries) {
        vesk::ASObject item(player);
        HelperSetDate(item, "Date", entry.date, player);
        SetNumber(item, "ValueReached", entry.fitnessTestResult);
        array.Push(item);
    }
}
