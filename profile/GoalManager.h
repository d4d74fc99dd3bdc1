#pragma once
// The fitness goals, declared by the goals script "[CommonScripts]/goals.lua":
// their ids, texts, focus categories, targets and which workouts serve them.
// Every query is a call into the script (ScriptQuery); before Init, after
// Exit and for a failed call the query answers its default. An empty goal id
// answers the default without a call (but GetBackgroundClassID asks anyway).
//
// The script sees the table "FitnessFocus" (the focus categories by name) and
// natives reading the workout catalogue and the current player's profile.
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "profile/WorkoutVector.h"

class Script;

class GoalManager : public Singleton<GoalManager, 4> {
public:
    static const char* const s_ScriptPath;  // "[CommonScripts]/goals.lua"

    GoalManager() = default;
    ~GoalManager() override;

    // Loads the script (fatal error naming the path when it is missing),
    // exports "FitnessFocus", registers the natives and fills `goals` from
    // "initGoals". A second Init replaces the first.
    static void Init();
    // Deletes the script; `goals` stays.
    static void Exit();

    String GetGoalDescKey(const String& goalId) const;             // "getGoalDescKey"
    int GetFirstFitnessFocus(const String& goalId) const;          // "getFirstFitnessFocus"
    int GetFirstFitnessFocusDailyPoints(const String& goalId) const;
    int GetFirstFitnessFocusValueToReach(const String& goalId) const;
    int GetSecondFitnessFocus(const String& goalId) const;
    int GetSecondFitnessFocusDailyPoints(const String& goalId) const;
    int GetSecondFitnessFocusValueToReach(const String& goalId) const;
    String GetBackgroundClassID(const String& goalId) const;  // "getBackgroundClassID", even for ""
    // Appends, in catalogue order, every workout (no fitness test) that
    // "isWorkoutValidForGoal" accepts, with the player's rating and play
    // count (zeros when never played). An empty id adds nothing.
    void GetValidWorkoutsForGoal(EProfile::CWorkoutVector& out, const String& goalId);

    Script* GetScript() const { return script; }

    std::vector<String> goals;  // the goal ids, in the script's order

private:
    int AskInt(const char* function, const String& goalId) const;
    void Load();
    void Unload();

    Script* script = nullptr;  // owned
};
