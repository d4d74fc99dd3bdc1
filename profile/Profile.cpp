/*
 * Maps the player record onto named keys, with one routine for saving and loading so that both
 * directions share their key names. The point tallies and the current goal go into sections of
 * their own, which keeps their keys apart from the record's. The calendar alone takes a different
 * path when read, and three float amounts go through StoredAmount once they have been loaded.
 */
#include "profile/Profile.h"

#include "base/serialization/Serializer.h"
#include "profile/StoredAmounts.h"

namespace EProfile {

namespace {
// SFocusPoints::Serialize is given no prefix, so both tallies would use the same keys; the
// enclosing section tells them apart.
void Section(Serializer* serializer, const char* name, SFocusPoints& points) {
    serializer->SectionBegin(name);
    points.Serialize(serializer);
    serializer->SectionEnd();
}
}  // namespace

// Read from a save, each list keeps at most what the game keeps, the last
// entries the file holds (the newest: lists are appended in booking order);
// the load's record limits then cut the rest.
void SProfile::Serialize(Serializer* serializer) {
    serializer->Update("Female", &female);
    serializer->Update("Age", &age);
    serializer->Update("Weight", &weight);
    serializer->Update("NumberOfFinishedWorkouts", &numberOfFinishedWorkouts);
    serializer->Update("NumberOfAbortedWorkouts", &numberOfAbortedWorkouts);
    serializer->Update("NumberOfFinishedWorkoutsMove", &numberOfFinishedWorkoutsMove);
    serializer->Update("NumberOfAbortedWorkoutsMove", &numberOfAbortedWorkoutsMove);
    serializer->Update("BodySize", &bodySize);
    serializer->Update("LastFitnessTestDate", &lastFitnessTestDate);
    Section(serializer, "FocusPoints", focusPoints);
    Section(serializer, "FocusPointsWeb", focusPointsWeb);
    serializer->Update("WorkoutRatings", static_cast<std::vector<SWorkoutEntry>*>(&workoutRatings),
                       CWorkoutVector::kMaxEntries);
    // Writing passes no limit, unlike the lists around it, as the calendar is already clipped when
    // a workout is booked; reading trims through ReadNewest.
    if (serializer->IsReading()) {
        calendar.ReadNewest(serializer);
    } else {
        serializer->Update("Calendar", static_cast<std::map<String, CCalendarMonth>*>(&calendar));
    }
    serializer->Update("WeightHistory", static_cast<std::vector<SWeightEntry>*>(&weightHistory),
                       CWeightHistory::kMaxEntries);
    serializer->SectionBegin("Goal");
    goal.Serialize(serializer);
    serializer->SectionEnd();
    serializer->Update("GoalHistory", static_cast<std::vector<SGoal>*>(&goalHistory), CGoalList::kMaxGoals);
    serializer->Update("BestFitnessTestMap", &bestFitnessTestMap, CWorkoutVector::kMaxEntries);
    serializer->Update("TotalWorkoutTime", &totalWorkoutTime);
    serializer->Update("IsNew", &isNew);
    serializer->Update("SequentialNumber", &sequentialNumber);
    serializer->Update("TimeStampY", &timeStamp.year);
    serializer->Update("TimeStampM", &timeStamp.month);
    serializer->Update("TimeStampD", &timeStamp.day);
    serializer->Update("NickName", &nickName);
    // Placed after the Update calls, when the members hold the file's values. A save skips this,
    // so writing does not alter the record.
    if (serializer->IsReading()) {
        weight = StoredAmount(weight);
        bodySize = StoredAmount(bodySize);
        totalWorkoutTime = StoredAmount(totalWorkoutTime);
    }
}

}  // namespace EProfile
