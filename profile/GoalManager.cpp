/*
 * Runs the goals script and answers questions about goals by calling functions in it. Load opens
 * the script, gives it the focus table and the native functions, and then asks for the goal ids;
 * the natives call back into the catalogue and the current player while a query runs.
 * GetValidWorkoutsForGoal walks the catalogue and asks the script about one workout at a time,
 * leaving that workout and the player's ratings in thread-local pointers for the natives. Init
 * must come before queries that are to get real answers, and Exit drops the script.
 */
#include "profile/GoalManager.h"

#include <cstring>
#include <utility>

#include "base/core/FatalError.h"
#include "base/files/FileSystem.h"
#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptParameter.h"
#include "profile/PlayerProfile.h"
#include "profile/ScriptQuery.h"
#include "profile/WorkoutCatalogue.h"
#include "profile/WorkoutIndex.h"

namespace {

using EProfile::CPlayerProfile;
using EProfile::SCatalogueWorkout;

// The catalogue entry GetValidWorkoutsForGoal is asking the script about,
// while it asks on this thread: the natives read that workout from it rather
// than searching the catalogue again for what is already in hand.
thread_local const SCatalogueWorkout* askedWorkout = nullptr;
// The player's records, every one, while that walk runs: the rating of the
// asked workout is a search, not a walk of the records per workout.
thread_local const EProfile::CWorkoutIndex* askedRatings = nullptr;

// Entries of an unknown workout read as an empty catalogue entry.
template <class F>
auto WithWorkout(const char* workoutId, F read) {
    // The shortcut applies just when the script asks about the workout now being judged; a
    // question about another id, or one outside the walk, goes to the catalogue.
    const SCatalogueWorkout* asked = askedWorkout;
    if (asked != nullptr && workoutId != nullptr && std::strcmp(asked->workoutId.c_str(), workoutId) == 0) {
        return read(*asked);
    }
    // Find's result is not checked: an unknown id leaves the entry as constructed. The entry is
    // local, so the readers return values and no references into it.
    SCatalogueWorkout workout;
    EProfile::CWorkoutCatalogue::Find(String(workoutId), workout);
    return read(workout);
}

String GetWorkoutClass(const char* workoutId) {
    return WithWorkout(workoutId, [](const SCatalogueWorkout& w) { return w.classId; });
}
int GetWorkoutFitnessLevel(const char* workoutId) {
    return WithWorkout(workoutId, [](const SCatalogueWorkout& w) { return w.fitnessLevel; });
}
// The category is one of the numbers in the FitnessFocus table; SFocusPoints::Get answers 0 for a
// number out of range.
int GetWorkoutFitnessCategoryPoints(const char* workoutId, int category) {
    return WithWorkout(workoutId, [category](const SCatalogueWorkout& w) { return w.points.Get(category); });
}
int GetWorkoutLength(const char* workoutId) {
    return WithWorkout(workoutId, [](const SCatalogueWorkout& w) { return w.timeframe; });
}

// Uses the index of the running walk when the script asks about the workout being judged, and
// otherwise asks the player's profile. Without a player the rating is 0.
int GetWorkoutRating(const char* workoutId) {
    const SCatalogueWorkout* asked = askedWorkout;
    const EProfile::CWorkoutIndex* ratings = askedRatings;
    if (asked != nullptr && ratings != nullptr && workoutId != nullptr &&
        std::strcmp(asked->workoutId.c_str(), workoutId) == 0) {
        // Starts as an empty record, so a workout the player has no record of keeps the default
        // rating.
        EProfile::SWorkout record;
        ratings->Find(asked->workoutId, record);
        return record.rating;
    }
    const CPlayerProfile* player = CPlayerProfile::GetInstance();
    return player != nullptr ? player->GetWorkout(String(workoutId)).rating : 0;
}

// Without a current player this answers false, just as the other profile natives answer 0.
bool IsUserFemale() {
    const CPlayerProfile* player = CPlayerProfile::GetInstance();
    return player != nullptr && player->IsFemale();
}

// Counts the successes in the goal history, not just whether there is one: a goal reached twice
// and once left unreached answers 2.
int HasGoalBeenCompleted(const char* goalId) {
    const CPlayerProfile* player = CPlayerProfile::GetInstance();
    if (player == nullptr) return 0;
    int count = 0;
    for (const EProfile::SGoal& goal : player->GetGoalHistory()) {
        if (goal.success && goal.id.Compare(String(goalId)) == 0) ++count;
    }
    return count;
}

int GetUserAge() {
    const CPlayerProfile* player = CPlayerProfile::GetInstance();
    return player != nullptr ? player->GetAge() : 0;
}

float GetUserBodySize() {
    const CPlayerProfile* player = CPlayerProfile::GetInstance();
    return player != nullptr ? player->GetBodySize() : 0.0f;
}

float GetUserWeight() {
    const CPlayerProfile* player = CPlayerProfile::GetInstance();
    return player != nullptr ? player->GetWeight() : 0.0f;
}

// Focus n: 1 the goal's first, any other value its second.
int FocusCategory(const EProfile::SGoal& goal, int n) {
    const GoalManager* goals = GoalManager::Instance();
    return n == 1 ? goals->GetFirstFitnessFocus(goal.id) : goals->GetSecondFitnessFocus(goal.id);
}

// The target stored in the player's goal when it started, not the script's present one, so a
// changed script leaves a running goal's target alone.
int GetCurrentFocusPointsToReach(int n) {
    const CPlayerProfile* player = CPlayerProfile::GetInstance();
    if (player == nullptr) return 0;
    const EProfile::SGoal goal = player->GetGoal();
    return n == 1 ? goal.valueToReach1 : goal.valueToReach2;
}

// Points gained since the goal started, in its focus n: the present total minus the start value.
// With 120 at the start, a total of 150 gives 30 and a total of 100 gives -20.
int GetCurrentFocusPointsReached(int n) {
    const CPlayerProfile* player = CPlayerProfile::GetInstance();
    if (player == nullptr) return 0;
    const EProfile::SGoal goal = player->GetGoal();
    // The goal stores start values but not its categories, so the script is asked for the category
    // here, from within a native the script itself called.
    const int points = player->GetFocusPoints().Get(FocusCategory(goal, n));
    // Stored values: the difference wraps instead of overflowing.
    return int(unsigned(points) - unsigned(n == 1 ? goal.focusPointsAtStart1 : goal.focusPointsAtStart2));
}

int GetCurrentDailyFocusPointsToReach(int n) {
    const CPlayerProfile* player = CPlayerProfile::GetInstance();
    if (player == nullptr) return 0;
    const EProfile::SGoal goal = player->GetGoal();
    return n == 1 ? goal.dailyFitnessPoints1 : goal.dailyFitnessPoints2;
}

// Unlike GetCurrentFocusPointsReached this needs no start value: it reads the points the profile
// holds for today, with the date taken anew on each call.
int GetCurrentDailyFocusPointsReached(int n) {
    const CPlayerProfile* player = CPlayerProfile::GetInstance();
    if (player == nullptr) return 0;
    const EProfile::SGoal goal = player->GetGoal();
    return player->GetDailyFocusPointsReachedAt(EProfile::SDate::GetCurrentDate()).Get(FocusCategory(goal, n));
}

// One entry of the script's FitnessFocus table: the key the script uses and the number it stands
// for.
struct FocusName {
    const char* key;
    int category;
};
// The order in which the table is exported.
const FocusName kFitnessFocus[] = {
    {"UpperStrength", EProfile::FOCUS_UPPER_STRENGTH}, {"CoreStrength", EProfile::FOCUS_CORE_STRENGTH},
    {"LowerStrength", EProfile::FOCUS_LOWER_STRENGTH}, {"Flexibility", EProfile::FOCUS_FLEXIBILITY},
    {"Cardio", EProfile::FOCUS_CARDIO},                {"Balance", EProfile::FOCUS_BALANCE},
};

}  // namespace

const char* const GoalManager::s_ScriptPath = "[CommonScripts]/goals.lua";

// After Exit the script pointer is already null, and Unload does nothing.
GoalManager::~GoalManager() { Unload(); }

void GoalManager::Init() { Instance()->Load(); }

void GoalManager::Exit() { Instance()->Unload(); }

void GoalManager::Unload() {
    // Forgotten before it is deleted: a program that ends during the delete
    // (a fatal error, a script's exit) runs the destructor, which must not
    // delete it again.
    Script* old = script;
    script = nullptr;
    // Nothing to clear once this manager may be gone.
    if (old != nullptr) old->SetOwnerSlot(nullptr);
    delete old;
}

// The order matters: the old script goes first, the new one gets its table and natives next, and
// initGoals is asked last.
void GoalManager::Load() {
    Unload();
    const String path = FileSystem::Instance()->DecodePath(String(s_ScriptPath));
    // The member is set before the null check, so after a failed load it is null and the queries
    // answer their defaults.
    script = ScriptManager::Instance()->LoadFile(path.c_str(), true);
    if (script == nullptr) {
        FatalError("The goals script %s is missing", path.c_str());
        return;  // a handler that returns (tools, tests): no goals
    }
    // The script manager's Exit deletes every script, ours too, possibly
    // before this manager goes (the order of exit handlers).
    script->SetOwnerSlot(&script);
    // The table export belongs to LuaScript, so a script of another kind gets the natives but no
    // table.
    if (auto* lua = dynamic_cast<LuaScript*>(script)) {
        // Held across the whole loop, so the table is filled under one lock.
        ScriptCallLock lock;
        for (const FocusName& focus : kFitnessFocus) {
            // For the first entry this exports the key UpperStrength with the value 3, which the
            // script can hand back as a category.
            ScriptParameter value;
            value.Set(focus.category);
            lua->ExportTable("FitnessFocus", focus.key, &value, true);
        }
    }
    // The names are the script's side of the contract: renaming one here breaks the calls in
    // goals.lua. They are registered before initGoals is asked, so that function can already use
    // them.
    script->AddNativeFunction("GetWorkoutClass", &GetWorkoutClass);
    script->AddNativeFunction("GetWorkoutFitnessLevel", &GetWorkoutFitnessLevel);
    script->AddNativeFunction("GetWorkoutFitnessCategoryPoints", &GetWorkoutFitnessCategoryPoints);
    script->AddNativeFunction("GetWorkoutLength", &GetWorkoutLength);
    script->AddNativeFunction("GetWorkoutRating", &GetWorkoutRating);
    script->AddNativeFunction("IsUserFemale", &IsUserFemale);
    script->AddNativeFunction("HasGoalBeenCompleted", &HasGoalBeenCompleted);
    script->AddNativeFunction("GetUserAge", &GetUserAge);
    script->AddNativeFunction("GetUserBodySize", &GetUserBodySize);
    script->AddNativeFunction("GetUserWeight", &GetUserWeight);
    script->AddNativeFunction("GetCurrentFocusPointsToReach", &GetCurrentFocusPointsToReach);
    script->AddNativeFunction("GetCurrentFocusPointsReached", &GetCurrentFocusPointsReached);
    script->AddNativeFunction("GetCurrentDailyFocusPointsToReach", &GetCurrentDailyFocusPointsToReach);
    script->AddNativeFunction("GetCurrentDailyFocusPointsReached", &GetCurrentDailyFocusPointsReached);
    // The empty vector is the default, so a failed call leaves no goals.
    goals = ScriptQuery::Ask(script, "initGoals", std::vector<String>());
}

// The shared path of the six numeric queries: 0 is the answer for an empty id as well as the
// default handed to Ask.
int GoalManager::AskInt(const char* function, const String& goalId) const {
    if (goalId.Length() == 0) return 0;
    return ScriptQuery::Ask(script, function, 0, goalId.c_str());
}

String GoalManager::GetGoalDescKey(const String& goalId) const {
    if (goalId.Length() == 0) return String();
    return ScriptQuery::Ask(script, "getGoalDescKey", String(), goalId.c_str());
}

int GoalManager::GetFirstFitnessFocus(const String& goalId) const { return AskInt("getFirstFitnessFocus", goalId); }

int GoalManager::GetFirstFitnessFocusDailyPoints(const String& goalId) const {
    return AskInt("getFirstFitnessFocusDailyPoints", goalId);
}

int GoalManager::GetFirstFitnessFocusValueToReach(const String& goalId) const {
    return AskInt("getFirstFitnessFocusValueToReach", goalId);
}

int GoalManager::GetSecondFitnessFocus(const String& goalId) const { return AskInt("getSecondFitnessFocus", goalId); }

int GoalManager::GetSecondFitnessFocusDailyPoints(const String& goalId) const {
    return AskInt("getSecondFitnessFocusDailyPoints", goalId);
}

int GoalManager::GetSecondFitnessFocusValueToReach(const String& goalId) const {
    return AskInt("getSecondFitnessFocusValueToReach", goalId);
}

// Has no check for an empty id, unlike the other queries, so the script decides what background
// such a goal gets.
String GoalManager::GetBackgroundClassID(const String& goalId) const {
    return ScriptQuery::Ask(script, "getBackgroundClassID", String(), goalId.c_str());
}

// Judges the catalogue's workouts one by one in the script and appends the accepted ones. The
// player's data is read once before the walk, so the cost per workout is a search in an index.
void GoalManager::GetValidWorkoutsForGoal(EProfile::CWorkoutVector& out, const String& goalId) {
    // Returns before the player's records are copied and indexed, since without a script no
    // workout could be accepted.
    if (goalId.Length() == 0 || script == nullptr) return;
    // Two separate lists: records supplies the rating and play count of the entries appended
    // below, ratings answers the script's GetWorkoutRating during the walk.
    EProfile::CWorkoutVector records;
    EProfile::CWorkoutVector ratings;
    if (const CPlayerProfile* player = CPlayerProfile::GetInstance()) {
        player->GetWorkouts(records);
        player->GetAllWorkouts(ratings);
    }
    const EProfile::CWorkoutIndex recordIndex(records);
    const EProfile::CWorkoutIndex ratingIndex(ratings);
    // One lock and one activation for the whole walk.
    ScriptQuery::Session session(script);
    EProfile::CWorkoutCatalogue::ForEach([&](const SCatalogueWorkout& workout) {
        if (workout.fitnessTest) return;
        // The earlier pointers are kept and put back, so a walk started from within another one on
        // this thread leaves the outer walk's workout in place.
        const SCatalogueWorkout* outer = askedWorkout;
        const EProfile::CWorkoutIndex* outerRatings = askedRatings;
        askedWorkout = &workout;
        askedRatings = &ratingIndex;
        // The default false leaves a workout out when the call fails.
        const bool valid = session.Ask("isWorkoutValidForGoal", false, workout.workoutId.c_str(), goalId.c_str());
        // Reset right after the call, ahead of the early return below: the pointers refer to the
        // callback's argument and a local index, and must not outlive them.
        askedWorkout = outer;
        askedRatings = outerRatings;
        if (!valid) return;
        // Stays at its defaults when the player has no record, which gives the entry zeros.
        EProfile::SWorkout record;
        recordIndex.Find(workout.workoutId, record);
        EProfile::SWorkoutEntry entry;
        entry.rating = record.rating;
        entry.playCount = record.playCount;
        static_cast<String&>(entry.workoutId) = workout.workoutId;
        out.push_back(std::move(entry));
    });
}
