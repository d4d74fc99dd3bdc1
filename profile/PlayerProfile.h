#pragma once
// The current player: a profile with the state of the last booking, created
// and released by the game.
//
// Lacks, until the profile slots and the booking land: the save slots
// (GetNewestProfile finds none), the localised default names and the booking
// itself.
#include "profile/ProfileData.h"
#include "profile/ProfileStatistic.h"

namespace EProfile {

class CPlayerProfile : public CProfileData {
public:
    CPlayerProfile();

    static void CreateInstance();
    static CPlayerProfile* GetInstance();  // null before CreateInstance
    static bool IsCreated();
    static void Release();

    // The used slot with the highest sequence; -1 when no slot is used.
    int GetNewestProfile(unsigned& sequence);
    // The next save number across slots, a time stamp, IsNew cleared, a save
    // pending.
    void SaveToDisc();
    // The day's points; on the current goal's start day only the points
    // gained in its two categories since it started.
    SFocusPoints GetDailyFocusPointsReachedAt(const SDate& day) const;
    void ResetGeilometer();
    double GetGeilometer() const;
    // Mask bits: 0x1 sex, 0x2 age, 0x4 body size, 0x8 weight (also today's
    // weight-history entry), 0x10 goal (restarted unless it is the running,
    // unreached goal of a saved profile).
    void SetProfile(bool female, int age, float bodySize, float weight, const String& goalId, unsigned mask);
    void SetProfileName(const char*);

    // State of the last booking (not saved).
    bool lastFitnessTestReached = false;
    int lastFitnessTestValue = 0;
    bool goalFocus1Reached = false;
    bool goalFocus2Reached = false;
    bool goalReached = false;
    int lastTismoActionIndex = -1;  // a row of STismoAction, or -1
    double performanceMeter = 0.0;  // -1.0 .. 1.0
    unsigned newestSequentialNumber = 0;
    int profileIndex = 0;             // the current slot, 0 to 2
    bool timeStampConflict = false;  // the console clock is before the time stamp

    // Earlier names of the three fields above, for callers written against them.
    int& slotIndex = profileIndex;
    unsigned& sequence = newestSequentialNumber;
    bool& clockBehind = timeStampConflict;
};

}  // namespace EProfile
