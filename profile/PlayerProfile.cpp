/*
 * Books workouts, fitness tests and goals into the current player and handles the three save
 * slots. A booking changes the record in memory and raises submit flags; SaveToDisc then stamps
 * the record and marks it for saving, and the base class writes it out later. Goal progress is the
 * present point total minus the total stored when the goal started, so points have to be added
 * before progress is compared. The lock is taken in short blocks, and values needed across them
 * are copied to locals.
 */
#include "profile/PlayerProfile.h"

#include <algorithm>
#include <limits>

#include "profile/ASWriter.h"
#include "profile/Services.h"
#include "profile/TismoAction.h"
#include "profile/WorkoutCatalogue.h"
#include "ui_middleware/ASArray.h"

namespace EProfile {

namespace {
CPlayerProfile* gInstance = nullptr;
}  // namespace

CPlayerProfile::CPlayerProfile() { SetNickName("NAME"); }

void CPlayerProfile::CreateInstance() {
    if (gInstance == nullptr) gInstance = new CPlayerProfile();
}

CPlayerProfile* CPlayerProfile::GetInstance() { return gInstance; }

bool CPlayerProfile::IsCreated() { return gInstance != nullptr; }

void CPlayerProfile::Release() {
    if (gInstance != nullptr) gInstance->FlushPendingSave();
    delete gInstance;
    gInstance = nullptr;
}

int CPlayerProfile::GetNewestProfile(unsigned& sequence) {
    sequence = 0;
    int newest = -1;
    for (int i = 0; i < 3; ++i) {
        {
            Lock lock(*this);
            fileName = String::Create("PROFILE%i", i);
        }
        // Each slot is read into a fresh record: keys a file lacks never
        // carry over from the slot read before.
        Reset();
        if (!Load()) continue;
        Lock lock(*this);
        // Numbers 7, 9 and 9 give slot 1 and sequence 9. The comparison starts from 0, so a saved
        // slot numbered 0 is not picked.
        if (!profile.isNew && profile.sequentialNumber > sequence) {
            sequence = profile.sequentialNumber;
            newest = i;
        }
    }
    // fileName still says PROFILE2 here, whichever slot won, until SelectSlot or ChangeProfile
    // sets it.
    return newest;
}

void CPlayerProfile::SelectSlot(int slot, unsigned newestNumber) {
    Lock lock(*this);
    profileIndex = slot;
    newestSequentialNumber = newestNumber;
    fileName = String::Create("PROFILE%i", slot);
}

void CPlayerProfile::ChangeProfile(int slot) {
    {
        Lock lock(*this);
        profileIndex = slot;
        fileName = String::Create("PROFILE%i", slot);
    }
    // Called unlocked, as it waits for the storage. The new fileName does not divert the old
    // slot's pending save: the flush writes to loadedFileName when one is set.
    InitAndSync();
}

void CPlayerProfile::SaveToDisc() {
    Lock lock(*this);
    // With a newest number of 9 this save becomes 10, which lets GetNewestProfile choose this slot
    // later. The setters below lock again, so the lock must allow nesting.
    newestSequentialNumber += 1;
    SetSequentialNumber(newestSequentialNumber);
    SetTimeStamp(Time::GetCurrentTime());
    profile.isNew = false;
    RequestSave();
}

namespace {
// Stored values: differences wrap instead of overflowing.
int WrapSub(int a, int b) { return int(unsigned(a) - unsigned(b)); }
}  // namespace

// The stored start value makes progress a difference: 40 points at the start and 55 now give 15.
// The goal is copied first so that the category lookup runs without the lock.
int CPlayerProfile::GetGoalProgress1() const {
    const SGoal goal = GetGoal();
    const int category = GoalManager::Instance()->GetFirstFitnessFocus(goal.id);
    return WrapSub(GetFocusPoints().Get(category), goal.focusPointsAtStart1);
}

int CPlayerProfile::GetGoalProgress2() const {
    const SGoal goal = GetGoal();
    const int category = GoalManager::Instance()->GetSecondFitnessFocus(goal.id);
    return WrapSub(GetFocusPoints().Get(category), goal.focusPointsAtStart2);
}

void CPlayerProfile::ToObject(SPlayerObject& out) const {
    {
        Lock lock(*this);
        out.name = profile.nickName;
        out.newProfile = profile.isNew;
        out.female = profile.female;
        out.age = profile.age;
        out.bodySize = profile.bodySize;
        out.weight = profile.weight;
        out.abortedWorkouts = profile.numberOfAbortedWorkouts;
        out.finishedWorkouts = profile.numberOfFinishedWorkouts;
        out.abortedWorkoutsMove = profile.numberOfAbortedWorkoutsMove;
        out.finishedWorkoutsMove = profile.numberOfFinishedWorkoutsMove;
        out.focusPoints = profile.focusPoints;
        out.bestFitnessTestValues.clear();
        for (const auto& [workoutId, value] : profile.bestFitnessTestMap) {
            SCatalogueWorkout workout;
            if (!CWorkoutCatalogue::Find(workoutId, workout)) continue;
            out.bestFitnessTestValues.push_back(
                SPlayerObject::SBestFitnessTest{workoutId, value, workout.objectNameKey});
        }
    }
    // Outside the profile lock: the goal progress asks the goals script, whose
    // natives take the profile lock inside the script-call lock.
    out.goalProgress1 = GetGoalProgress1();
    out.goalProgress2 = GetGoalProgress2();
}

// Collects plain values first and writes them to the movie afterwards, so the movie calls run
// without the profile lock. An object with no player gets nothing, since the array and objects
// built below need one.
void CPlayerProfile::ToObject(vesk::ASObject& obj) const {
    vesk::Player* player = obj.GetPlayer();
    if (player == nullptr) return;
    SPlayerObject values;
    ToObject(values);
    ASWriter::SetString(obj, "Name", values.name);
    ASWriter::SetBool(obj, "NewProfile", values.newProfile);
    ASWriter::SetBool(obj, "Female", values.female);
    ASWriter::SetNumber(obj, "Age", values.age);
    ASWriter::SetNumber(obj, "BodySize", values.bodySize);
    ASWriter::SetNumber(obj, "Weight", values.weight);
    ASWriter::SetNumber(obj, "AbortedWorkouts", values.abortedWorkouts);
    ASWriter::SetNumber(obj, "FinishedWorkouts", values.finishedWorkouts);
    ASWriter::SetNumber(obj, "AbortedWorkoutsMove", values.abortedWorkoutsMove);
    ASWriter::SetNumber(obj, "FinishedWorkoutsMove", values.finishedWorkoutsMove);
    CCalendarMonth::FocusPointsToObject(values.focusPoints, obj);
    vesk::ASArray tests(player);
    for (const SPlayerObject::SBestFitnessTest& test : values.bestFitnessTestValues) {
        vesk::ASObject item(player);
        ASWriter::SetString(item, "WorkoutID", test.workoutId);
        ASWriter::SetNumber(item, "Value", test.value);
        ASWriter::SetString(item, "FitnessTestObjectNameKey", test.fitnessTestObjectNameKey);
        tests.Push(item);
    }
    obj.SetVariable("BestFitnessTestValues", tests);
    vesk::ASObject progress(player);
    ASWriter::SetNumber(progress, "Value1", values.goalProgress1);
    ASWriter::SetNumber(progress, "Value2", values.goalProgress2);
    obj.SetVariable("GoalProgress", progress);
}

SFocusPoints CPlayerProfile::GetDailyFocusPointsReachedAt(const SDate& day) const {
    const SGoal goal = GetGoal();
    SFocusPoints result;
    // The calendar counts the whole day, including points booked before the goal began, so the
    // start day uses the difference instead: 40 at the start and 46 now give 6.
    if (goal.start.Compare(day.ToString()) == 0) {
        const GoalManager* goals = GoalManager::Instance();
        const int first = goals->GetFirstFitnessFocus(goal.id);
        const int second = goals->GetSecondFitnessFocus(goal.id);
        const SFocusPoints points = GetFocusPoints();
        result.Set(first, WrapSub(points.Get(first), goal.focusPointsAtStart1));
        result.Set(second, WrapSub(points.Get(second), goal.focusPointsAtStart2));
        return result;
    }
    Lock lock(*this);
    profile.calendar.GetMonth(day).GetFocusPointsAt(day, result);
    return result;
}

void CPlayerProfile::ResetGeilometer() {
    Lock lock(*this);
    performanceMeter = 0.0;
}

double CPlayerProfile::GetGeilometer() const {
    Lock lock(*this);
    return performanceMeter;
}

void CPlayerProfile::SetProfile(bool female, int age, float bodySize, float weight, const String& goalId,
                                unsigned mask) {
    bool restart = false;
    {
        Lock lock(*this);
        if ((mask & 0x1u) != 0) {
            profile.female = female;
            submitFlags |= SUBMIT_FEMALE;
        }
        if ((mask & 0x2u) != 0) profile.age = age;
        if ((mask & 0x4u) != 0) {
            profile.bodySize = bodySize;
            submitFlags |= SUBMIT_BODY_SIZE;
        }
        if ((mask & 0x8u) != 0) {
            profile.weight = weight;
            submitFlags |= SUBMIT_WEIGHT;
            AddToWeightHistory(SDate::GetCurrentDate(), weight);
        }
        if ((mask & 0x10u) != 0) {
            // isNew stays set until SaveToDisc, so before the first save the goal restarts even
            // when goalId is unchanged. On a saved profile, an unreached goal with the same id
            // keeps its start values.
            restart = profile.goal.success || profile.goal.id.Compare(goalId) != 0 || profile.isNew;
        }
    }
    // Started last, on the player as just set, and outside the lock: it asks
    // the goals script, whose natives read the player.
    if (restart) SetGoal(SGoal(goalId));
}

void CPlayerProfile::SetProfileName(const char*) {
    int slot = 0;
    {
        Lock lock(*this);
        slot = profileIndex;
    }
    // A slot outside 0..2 has no default name.
    if (slot < 0 || slot > 2) return;
    SetNickName(CWorkoutCatalogue::GetTextForLocaId(kPlayerNameIds[slot]));
}

namespace {
// Rows of the online-rewards actions.
constexpr int kActionFitnessTestReached = 0;
// CompleteTismoAction uses these rows as indices into STismoAction::s_String, so they must match
// that table's order.
constexpr int kActionFirstGoal = 1;
constexpr int kActionThirtyWorkouts = 2;
constexpr int kActionFiveHundredPoints = 3;
constexpr int kMaxGoals = int(CGoalList::kMaxGoals);

// Stored counters come from save files: a count at its largest stays there.
int CountOneMore(int count) { return count < std::numeric_limits<int>::max() ? count + 1 : count; }
}  // namespace

void CPlayerProfile::CompleteTismoAction(int row) {
    Lock lock(*this);
    // The results screen shows the row of every completing booking; the list
    // holds each code once.
    lastTismoActionIndex = row;
    const String code(STismoAction::s_String[row]);
    for (const STismoActionCompleted& done : tismoActionsCompleted) {
        if (done.action.Compare(code) == 0) return;
    }
    STismoActionCompleted done;
    done.action = code;
    done.submit = true;
    tismoActionsCompleted.push_back(done);
}

// Books in a fixed order: play count, time, counters, points, goal, then the calendar entry. The
// steps lock separately, because the goal lookups between them must run unlocked.
void CPlayerProfile::FinishWorkout(const String& workoutId, const SDate& date, float duration, bool finished,
                                   bool usedMove) {
    SCatalogueWorkout workout;
    const bool known = CWorkoutCatalogue::Find(workoutId, workout);
    {
        Lock lock(*this);
        // Cleared so that an earlier booking's action is not shown again. When several actions
        // complete here, the last one stays: 500 points, then the first goal, then thirty
        // workouts.
        lastTismoActionIndex = -1;
    }
    SFocusPoints points;
    // A known fitness test skips counters, points and goal and gets a calendar entry with no
    // points. An unknown id does not skip them: it is counted as a workout.
    if (!(known && workout.fitnessTest)) {
        {
            Lock lock(*this);
            auto record = std::find_if(profile.workoutRatings.begin(), profile.workoutRatings.end(),
                                       [&](const SWorkoutEntry& e) { return e.workoutId.Compare(workoutId) == 0; });
            if (record != profile.workoutRatings.end()) {
                record->playCount = CountOneMore(record->playCount);
            } else {
                SWorkoutEntry entry;
                entry.playCount = 1;
                entry.workoutId = workoutId;
                profile.workoutRatings.push_back(entry);
            }
            submitFlags |= SUBMIT_WORKOUT_RATINGS;
        }
        {
            Lock lock(*this);
            profile.totalWorkoutTime += duration;
            submitFlags |= SUBMIT_TOTAL_WORKOUT_TIME;
        }
        {
            Lock lock(*this);
            if (finished && usedMove) {
                profile.numberOfFinishedWorkoutsMove = CountOneMore(profile.numberOfFinishedWorkoutsMove);
                submitFlags |= SUBMIT_FINISHED_WORKOUTS_MOVE;
            } else if (finished) {
                profile.numberOfFinishedWorkouts = CountOneMore(profile.numberOfFinishedWorkouts);
                submitFlags |= SUBMIT_FINISHED_WORKOUTS;
            } else if (usedMove) {
                profile.numberOfAbortedWorkoutsMove = CountOneMore(profile.numberOfAbortedWorkoutsMove);
                submitFlags |= SUBMIT_ABORTED_WORKOUTS_MOVE;
            } else {
                profile.numberOfAbortedWorkouts = CountOneMore(profile.numberOfAbortedWorkouts);
                submitFlags |= SUBMIT_ABORTED_WORKOUTS;
            }
        }
        if (known) points = workout.points;
        SGoal goal = GetGoal();
        if (usedMove) {
            int bonus1 = 0;
            int bonus2 = 0;
            // Asked before the points are added, because it compares the progress of both goal
            // categories as it stood before this workout.
            GetPerformanceBonus(bonus1, bonus2);
            const GoalManager* goals = GoalManager::Instance();
            points.Add(goals->GetFirstFitnessFocus(goal.id), bonus1);
            points.Add(goals->GetSecondFitnessFocus(goal.id), bonus2);
        }
        int sum = 0;
        {
            Lock lock(*this);
            profile.focusPoints += points;
            submitFlags |= SUBMIT_FOCUS_POINTS;
            sum = profile.focusPoints.GetSum();
        }
        if (sum >= 500) CompleteTismoAction(kActionFiveHundredPoints);
        // Read after the points went in, so this workout can itself reach the goal: started at
        // 100, with 115 before and 5 added, progress is 20 and meets a value of 20.
        const bool reached1 = GetGoalProgress1() >= goal.valueToReach1;
        const bool reached2 = GetGoalProgress2() >= goal.valueToReach2;
        int successes = 0;
        {
            Lock lock(*this);
            goalFocus1Reached = reached1;
            goalFocus2Reached = reached2;
            goalReached = reached1 && reached2;
            // Counts the history alone, and the goal reached now is not added to it here, so zero
            // means no earlier success is on record.
            successes = profile.goalHistory.CountSuccessfullGoals();
        }
        if (reached1 && reached2) {
            // A goal reached before is stamped again with the newer day.
            goal.end = SDate::GetCurrentDate().ToString();
            goal.success = true;
            SetGoal(goal);
            if (successes == 0) CompleteTismoAction(kActionFirstGoal);
            if (successes == 5) Trophies::Instance()->UnlockTrophy(Trophies::TROPHY_FIVE_GOALS);
        }
    }
    // Runs for fitness tests too: FinishFitnessTest later searches for this entry to put its value
    // in.
    AddToCalendar(date, workoutId, points, finished, usedMove);
    long long finishedCount = 0;
    {
        Lock lock(*this);
        // Widened before adding, as two counters at the int maximum would overflow. Both kinds of
        // finished workout count: 18 and 12 make 30.
        finishedCount = static_cast<long long>(profile.numberOfFinishedWorkouts) + profile.numberOfFinishedWorkoutsMove;
    }
    if (finishedCount >= 30) CompleteTismoAction(kActionThirtyWorkouts);
}

void CPlayerProfile::FinishFitnessTest(const String& workoutId, int value, bool usedMove) {
    {
        Lock lock(*this);
        const auto best = profile.bestFitnessTestMap.find(workoutId);
        // A missing result counts as 0, so a first value of 0 is not stored. Against a best of 40,
        // 41 replaces it and another 40 does not.
        if ((best == profile.bestFitnessTestMap.end() ? 0 : best->second) < value) {
            profile.bestFitnessTestMap[workoutId] = value;
            submitFlags |= SUBMIT_BEST_FITNESS_TEST_MAP;
        }
    }
    const SDate today = SDate::GetCurrentDate();
    {
        Lock lock(*this);
        profile.lastFitnessTestDate = today.ToString();
        submitFlags |= SUBMIT_LAST_FITNESS_TEST_DATE;
    }
    // Needs the entry FinishWorkout added with today's date, this id, finished true and the same
    // usedMove. Without a match the call changes nothing, so the order of the two bookings
    // matters.
    SetFitnessTestValueReachedAt(today, workoutId, true, usedMove, value);
    SCatalogueWorkout workout;
    CWorkoutCatalogue::Find(workoutId, workout);
    bool reached = false;
    {
        Lock lock(*this);
        lastFitnessTestValue = value;
        const int target = workout.GetValueToReach(unsigned(profile.age), profile.female);
        reached = value >= target;
        lastFitnessTestReached = reached;
    }
    // CheckCalendarFor deletes the filter, so it must come from new and must not be kept.
    if (CheckCalendarFor(new CCalendarFilterCheckFirstFitnessTest()) && reached) {
        CompleteTismoAction(kActionFitnessTestReached);
    }
}

void CPlayerProfile::FinishGoal() {
    SGoal current;
    bool restart = false;
    {
        Lock lock(*this);
        current = profile.goal;
        profile.goalHistory.push_back(current);
        submitFlags |= SUBMIT_GOAL_HISTORY;
        if (int(profile.goalHistory.size()) > kMaxGoals) {
            // Sorted first because the surplus is cut from the front: one entry over the limit
            // loses the one that sorts first.
            profile.goalHistory.Sort();
            profile.goalHistory.erase(profile.goalHistory.begin(),
                                      profile.goalHistory.begin() + (long(profile.goalHistory.size()) - kMaxGoals));
        }
        // An unreached goal of a saved profile keeps running with its start values; otherwise the
        // same goal starts afresh.
        restart = current.success || profile.isNew;
    }
    if (restart) SetGoal(SGoal(current.id));
}

void CPlayerProfile::RateWorkout(const String& workoutId, int rating) {
    Lock lock(*this);
    auto record = std::find_if(profile.workoutRatings.begin(), profile.workoutRatings.end(),
                               [&](const SWorkoutEntry& e) { return e.workoutId.Compare(workoutId) == 0; });
    if (record != profile.workoutRatings.end()) {
        record->rating = rating;
    } else {
        SWorkoutEntry entry;
        entry.rating = rating;
        entry.workoutId = workoutId;
        profile.workoutRatings.push_back(entry);
    }
    submitFlags |= SUBMIT_WORKOUT_RATINGS;
}

void CPlayerProfile::ModifyGeilometer(int rating, int count) {
    // 1 / 0 is a step past either bound: the meter goes to it.
    const double step = count == 0 ? 2.0 : double(std::max(1.0f / float(count), 0.1f));
    Lock lock(*this);
    if (rating == SPerformanceRating::POOR) performanceMeter -= step;
    if (rating == SPerformanceRating::GOOD) performanceMeter += step;
    // The step of 2.0 spans the whole range, so even from -1.0 one GOOD ends at 1.0 after
    // clamping. FAIR leaves the meter unchanged.
    performanceMeter = std::clamp(performanceMeter, -1.0, 1.0);
}

int CPlayerProfile::GetPerformanceRating(int hits, int total) {
    if (total == 0) return hits > 0 ? SPerformanceRating::GOOD : SPerformanceRating::FAIR;
    const double ratio = double(hits) / double(total);
    // Both bounds are exclusive: out of 10, 1 hit is POOR, 2 and 8 are FAIR, and 9 is GOOD.
    if (ratio < 0.2) return SPerformanceRating::POOR;
    if (ratio > 0.8) return SPerformanceRating::GOOD;
    return SPerformanceRating::FAIR;
}

// A meter of exactly 0.3 or -0.3 falls in the middle band and earns one point; below that neither
// category gets any.
void CPlayerProfile::GetPerformanceBonus(int& bonus1, int& bonus2) const {
    bonus1 = 0;
    bonus2 = 0;
    const double meter = GetGeilometer();
    if (meter > 0.3) {
        bonus1 = 1;
        bonus2 = 1;
    } else if (meter >= -0.3) {
        // The point goes to the category lagging behind: progress of 4 and 7 raises the first.
        // Equal progress favours the second.
        if (GetGoalProgress1() < GetGoalProgress2()) {
            bonus1 = 1;
        } else {
            bonus2 = 1;
        }
    }
}

}  // namespace EProfile
