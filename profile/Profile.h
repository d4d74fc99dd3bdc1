#pragma once
// The player record: everything saved about one player but the options and
// the online-rewards actions.
#include <map>

#include "base/core/String.h"
#include "base/core/Time.h"
#include "profile/Calendar.h"
#include "profile/FocusPoints.h"
#include "profile/Goal.h"
#include "profile/WeightHistory.h"
#include "profile/WorkoutVector.h"

class Serializer;

namespace EProfile {

struct SProfile {
    String nickName;  // the profile object sets "NAME"
    bool female = false;
    int age = 25;
    float weight = 75.0f;
    int numberOfFinishedWorkouts = 0;
    int numberOfAbortedWorkouts = 0;
    int numberOfFinishedWorkoutsMove = 0;
    int numberOfAbortedWorkoutsMove = 0;
    float bodySize = 180.0f;
    String lastFitnessTestDate;  // YYYYMMDD
    SFocusPoints focusPoints;     // all points ever earned
    SFocusPoints focusPointsWeb;  // kept and saved; nothing here changes it
    CWorkoutVector workoutRatings;
    CCalendar calendar;
    CWeightHistory weightHistory;
    SGoal goal;  // the current goal
    CGoalList goalHistory;
    std::map<String, int> bestFitnessTestMap;  // workout id to best value
    float totalWorkoutTime = 0.0f;             // sum of booked durations
    bool isNew = true;                         // never saved by the player
    unsigned sequentialNumber = 1;             // save counter across slots
    // Only year, month and day are stored; the rest reads back unchanged.
    Time timeStamp = Time(2000, 1, 1, 0, 0, 0, 0);

    void Serialize(Serializer* serializer);
};

}  // namespace EProfile
