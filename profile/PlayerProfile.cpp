#include "profile/PlayerProfile.h"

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

void CPlayerProfile::ResetGeilometer() {
    Lock lock(*this);
    performanceMeter = 0.0;
}

double CPlayerProfile::GetGeilometer() const {
    Lock lock(*this);
    return performanceMeter;
}

void CPlayerProfile::SetProfile(bool, int, float, float, const String& goalId, unsigned mask) {
    if ((mask & 16u) == 0) return;
    Lock lock(*this);
    if (profile.goal.success || profile.goal.id.Compare(goalId) != 0 || profile.isNew) SetGoal(SGoal(goalId));
}

void CPlayerProfile::SetProfileName(const char*) {}

}  // namespace EProfile
