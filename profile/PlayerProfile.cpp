#include "profile/PlayerProfile.h"

#include "profile/Services.h"
#include "profile/WorkoutCatalogue.h"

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
    delete gInstance;
    gInstance = nullptr;
}

int CPlayerProfile::GetNewestProfile(unsigned& sequence) {
    sequence = 0;
    return -1;
}

void CPlayerProfile::SaveToDisc() {
    Lock lock(*this);
    newestSequentialNumber += 1;
    SetSequentialNumber(newestSequentialNumber);
    SetTimeStamp(Time::GetCurrentTime());
    profile.isNew = false;
    savePending = true;
}

namespace {
// Stored values: differences wrap instead of overflowing.
int WrapSub(int a, int b) { return int(unsigned(a) - unsigned(b)); }
}  // namespace

int CPlayerProfile::GetGoalProgress1() const {
    Lock lock(*this);
    const int category = GoalManager::Instance()->GetFirstFitnessFocus(profile.goal.id);
    return WrapSub(profile.focusPoints.Get(category), profile.goal.focusPointsAtStart1);
}

int CPlayerProfile::GetGoalProgress2() const {
    Lock lock(*this);
    const int category = GoalManager::Instance()->GetSecondFitnessFocus(profile.goal.id);
    return WrapSub(profile.focusPoints.Get(category), profile.goal.focusPointsAtStart2);
}

void CPlayerProfile::ToObject(SPlayerObject& out) const {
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
        out.bestFitnessTestValues.push_back(SPlayerObject::SBestFitnessTest{workoutId, value, workout.objectNameKey});
    }
    out.goalProgress1 = GetGoalProgress1();
    out.goalProgress2 = GetGoalProgress2();
}

SFocusPoints CPlayerProfile::GetDailyFocusPointsReachedAt(const SDate& day) const {
    Lock lock(*this);
    const SGoal& goal = profile.goal;
    SFocusPoints result;
    if (goal.start.Compare(day.ToString()) == 0) {
        const GoalManager* goals = GoalManager::Instance();
        const int first = goals->GetFirstFitnessFocus(goal.id);
        const int second = goals->GetSecondFitnessFocus(goal.id);
        result.Set(first, WrapSub(profile.focusPoints.Get(first), goal.focusPointsAtStart1));
        result.Set(second, WrapSub(profile.focusPoints.Get(second), goal.focusPointsAtStart2));
        return result;
    }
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
    if ((mask & 0x10u) != 0 && (profile.goal.success || profile.goal.id.Compare(goalId) != 0 || profile.isNew)) {
        SetGoal(SGoal(goalId));
    }
}

void CPlayerProfile::SetProfileName(const char*) {}

}  // namespace EProfile
