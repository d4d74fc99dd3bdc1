#include "profile/PlayerProfile.h"

#include "profile/Services.h"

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

SFocusPoints CPlayerProfile::GetDailyFocusPointsReachedAt(const SDate& day) const {
    Lock lock(*this);
    const SGoal& goal = profile.goal;
    SFocusPoints result;
    if (goal.start.Compare(day.ToString()) == 0) {
        const GoalManager* goals = GoalManager::Instance();
        const int first = goals->GetFirstFitnessFocus(goal.id);
        const int second = goals->GetSecondFitnessFocus(goal.id);
        // Stored values: the differences wrap instead of overflowing.
        result.Set(first, int(unsigned(profile.focusPoints.Get(first)) - unsigned(goal.focusPointsAtStart1)));
        result.Set(second, int(unsigned(profile.focusPoints.Get(second)) - unsigned(goal.focusPointsAtStart2)));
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
