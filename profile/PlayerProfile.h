#pragma once
// The current player's profile, created and released by the game.
//
// Lacks, until the profile work lands: the save slots (GetNewestProfile
// finds none), the performance meter and the profile fields it sets.
#include "profile/ProfileData.h"

namespace EProfile {

class CPlayerProfile : public CProfileData {
public:
    static void CreateInstance();
    static CPlayerProfile* GetInstance();  // null before CreateInstance
    static bool IsCreated();
    static void Release();

    // The used slot with the highest sequence; -1 when no slot is used.
    int GetNewestProfile(unsigned& sequence);
    void ResetGeilometer();
    void SetProfile(bool female, int age, float bodySize, float weight, const String& goalId, unsigned mask);
    void SetProfileName(const char*);
};

class CProfileStatistic {
public:
    static void Initialize(int value);
    static int GetSetting();
};

}  // namespace EProfile
