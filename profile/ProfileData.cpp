#include "profile/ProfileData.h"

namespace EProfile {

void CProfileData::InitAndSync() { Reset(); }

// Nothing is written: there is no save storage yet.
void CProfileData::Update() { savePending = false; }

void CProfileData::SaveToDisc() {
    ++sequence;
    timeStamp = Time::GetCurrentTime();
    savePending = true;
}

void CProfileData::SaveNewProfileToDisc() { savePending = true; }

void CProfileData::Reset() {
    options = SOptions();
    goal = SGoal();
}

}  // namespace EProfile
