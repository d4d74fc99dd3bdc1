// The current fitness test's voice section is set on the worker (preparing
// the workout's music) while game threads put it before the keys of their
// fitness-test voice lines.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sound/main/SoundSystemFixture.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"

using soundtest::SoundSystemTest;

TEST_F(SoundSystemTest, FitnessTestVoicesBesidePreparingFitnessTests) {
    Start();
    CData::WorkoutInfo tests[2];
    tests[0].workoutID = "ft_cardio01";
    tests[1].workoutID = "ft_balance01";
    for (CData::WorkoutInfo& t : tests) t.baseBPM = 120.0f;
    const CData::ClassInfo info;
    std::atomic<bool> done{false};
    std::thread preparer([&] {
        for (int i = 0; i < 40; ++i) CSound::Main::WorkoutInit(tests[i % 2], info, false);
        done = true;
    });
    int plays = 0;
    // No line is filed under these keys: only the section is read.
    do {
        CSound::Main::PlayFitnesstestVoice("Missing");
        ++plays;
    } while (!done.load());
    preparer.join();
    Barrier();  // the voice timelines that read the workouts are built
    EXPECT_GT(plays, 0);
}
