#pragma once
// The current player: a profile with the state of the last booking, created
// and released by the game; the three save slots "PROFILE0".."PROFILE2".
//
// Booking runs on the main thread. No operation calls into the goals script
// while holding the profile lock: a script's natives take that lock inside
// the script-call lock.
#include "profile/ProfileData.h"
#include "profile/ProfileStatistic.h"

namespace vesk {
class ASObject;
}

namespace EProfile {

class CPlayerProfile : public CProfileData {
public:
    // Move ratings of the performance meter.
    struct SPerformanceRating {
        enum Enum { POOR = 1, FAIR = 2, GOOD = 3 };
    };
    static constexpr unsigned kPlayerNameIds[3] = {5956, 5957, 5958};

    // What a booked workout brought, as the results screen shows it.
    struct SWorkoutResult {
        bool focus1Reached = false;
        bool focus2Reached = false;
        bool goalReached = false;
        int tismoActionIndex = -1;  // a row of STismoAction, or -1
    };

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
    // A save still pending is written to its file and the saving thread
    // finished before the object goes (the thread reads its buffer).
    static void Release();

    // Loads the three slots; the saved slot (not IsNew) with the highest
    // sequence, writing it to `sequence` (a tie keeps the earlier slot); -1
    // when no slot is saved. The object holds what the last load left.
    int GetNewestProfile(unsigned& sequence);
    // Start-up's choice, under the lock (the main thread may read them):
    // the slot, its file name and the newest saved sequence.
    void SelectSlot(int slot, unsigned newestNumber);
    // Switches to a slot: a save still pending goes to the old file first.
    void ChangeProfile(int slot);
    // The next save number across slots, a time stamp, IsNew cleared, a save
    // pending.
    void SaveToDisc();
    void ToObject(SPlayerObject& out) const;
    // The same player for a movie: "Name", "NewProfile", "Female", "Age",
    // "BodySize", "Weight", the four workout counts, the six categories,
    // "BestFitnessTestValues" [{"WorkoutID", "Value",
    // "FitnessTestObjectNameKey"}], "GoalProgress" {"Value1", "Value2"}.
    void ToObject(vesk::ASObject& obj) const;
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
    // The nick name becomes the localised default name of the current slot;
    // the argument is not used.
    void SetProfileName(const char*);

    // Booking (a results screen's order: FinishGoal, FinishWorkout, then
    // FinishFitnessTest or RateWorkout, then a save). A workout the catalogue
    // does not know books zero points and is no fitness test.
    void FinishWorkout(const String& workoutId, const SDate& date, float duration, bool finished, bool usedMove);
    void FinishFitnessTest(const String& workoutId, int value, bool usedMove);
    void FinishGoal();
    void RateWorkout(const String& workoutId, int rating);
    // Step 1 / count (at least 0.1) down for POOR, up for GOOD, clamped to
    // -1..1; a count of 0 takes the meter to its bound.
    void ModifyGeilometer(int rating, int count);
    // 1 below a ratio of 0.2, 3 above 0.8, else 2; a total of 0 gives 3 for
    // hits, 2 without.
    static int GetPerformanceRating(int hits, int total);
    void GetPerformanceBonus(int& bonus1, int& bonus2) const;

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

private:
    // Appends the action's code unless it is there and makes it the last
    // booking's action.
    void CompleteTismoAction(int row);

public:
    // Earlier names of the three fields above, for callers written against them.
    int& slotIndex = profileIndex;
    unsigned& sequence = newestSequentialNumber;
    bool& clockBehind = timeStampConflict;
};

}  // namespace EProfile
