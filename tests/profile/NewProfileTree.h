#pragma once
// The binary XML tree of a newly constructed player profile (the "Profile"
// section the save block holds), as `halctool bml dump` prints it. Written by
// hand from the record layout and its defaults (European region: metric).
// Shared by the record tests and the save-block tests.
//
// Constructed, not reset: Reset (and so InitAndSync) starts the first goal,
// which stamps the goal's "Start" with today's date.
#include <string>

namespace profiletest {

inline std::string NewProfileDumpTree() {
    std::string focus;
    for (const char* key : {"Cardio", "Flexibility", "Balance", "UpperStrength", "CoreStrength", "LowerStrength"}) {
        focus += std::string("      ") + key + ": s32 0\n";
    }
    return "Profile {\n"
           "  ProfileData {\n"
           "    Female: bool false\n"
           "    Age: s32 25\n"
           "    Weight: float 75\n"
           "    NumberOfFinishedWorkouts: s32 0\n"
           "    NumberOfAbortedWorkouts: s32 0\n"
           "    NumberOfFinishedWorkoutsMove: s32 0\n"
           "    NumberOfAbortedWorkoutsMove: s32 0\n"
           "    BodySize: float 180\n"
           "    LastFitnessTestDate: string \"\"\n"
           "    FocusPoints {\n" +
           focus +
           "    }\n"
           "    FocusPointsWeb {\n" +
           focus +
           "    }\n"
           "    WorkoutRatings {\n"
           "    }\n"
           "    Calendar {\n"
           "    }\n"
           "    WeightHistory {\n"
           "    }\n"
           "    Goal {\n"
           "      GoalId: string \"\"\n"
           "      ValueToReach1: s32 0\n"
           "      ValueToReach2: s32 0\n"
           "      DailyFitnessPoints1: s32 0\n"
           "      DailyFitnessPoints2: s32 0\n"
           "      FocusPointsAtStart1: s32 0\n"
           "      FocusPointsAtStart2: s32 0\n"
           "      Start: string \"\"\n"
           "      End: string \"\"\n"
           "      Success: bool false\n"
           "    }\n"
           "    GoalHistory {\n"
           "    }\n"
           "    BestFitnessTestMap {\n"
           "    }\n"
           "    TotalWorkoutTime: float 0\n"
           "    IsNew: bool true\n"
           "    SequentialNumber: u32 1\n"
           "    TimeStampY: s32 2000\n"
           "    TimeStampM: s32 1\n"
           "    TimeStampD: s32 1\n"
           "    NickName: string \"NAME\"\n"
           "  }\n"
           "  TismoActionsToSubmit {\n"
           "  }\n"
           "  SubmitFlags: u32 0\n"
           "  Options {\n"
           "    UsePSEye: bool true\n"
           "    MusicVolume: float 80\n"
           "    SpeechVolume: float 100\n"
           "    SpeechIntensity: float 0\n"
           "    SelectedPlaylistName: string \"\"\n"
           "    UseMetricFormat: bool true\n"
           "  }\n"
           "}\n";
}

}  // namespace profiletest
