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
    // The player as the profile screens show it.
    struct SPlayerObject {
        struct SBestFitnessTest {
            String workoutId;
            int value = 0;
            String fitnessTestObjectNameKey;
        };
        String name;
        bool newProfile = true;
        bool female = false;
        int age = 0;
        float bodySize = 0.0f;
        float weight = 0.0f;
        int abortedWorkouts = 0;
        int finishedWorkouts = 0;
        int abortedWorkoutsMove = 0;
        int finishedWorkoutsMove = 0;
        SFocusPoints focusPoints;
        // In workout-id order; tests the catalogue does not know are left out.
        std::vector<SBestFitnessTest> bestFitnessTestValues;
        int goalProgress1 = 0;
        int goalProgress2 = 0;
    };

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
    void ToObject(SPlayerObject& out) const;
    // Points gained in the current goal's first (second) category since it
    // started.
    int GetGoalProgress1() const;
    int GetGoalProgress2() const;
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
