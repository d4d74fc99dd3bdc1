#include "profile/PlayerProfile.h"

namespace EProfile {
namespace {
CPlayerProfile* gInstance = nullptr;
int gStatisticSetting = 0;
}  // namespace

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

void CPlayerProfile::ResetGeilometer() {}

void CPlayerProfile::SetProfile(bool, int, float, float, const String& goalId, unsigned mask) {
    if ((mask & 16u) != 0 && goal.id.Compare(goalId) != 0) goal = SGoal(goalId);
}

void CPlayerProfile::SetProfileName(const char*) {}

void CProfileStatistic::Initialize(int value) { gStatisticSetting = value; }

int CProfileStatistic::GetSetting() { return gStatisticSetting; }

}  // namespace EProfile
