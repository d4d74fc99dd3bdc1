// The sound facade as the game calls it: kept volumes and mute flag, and the
// workout clock on the Sonder millisecond counter (moved by the test).
#include "sound/Main.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "platform/sonder/SonderTime.h"
#include "sound/main/SoundSystemFixture.h"

#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"

namespace {

// The counter is set before Start and to a value other than zero, so a clock that returned the raw
// counter instead of the time since the workout's start would show up in the tests.
class SoundMainTest : public soundtest::SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        SDR_set_ms_count(1000);
        Start();
    }
};

}  // namespace

// The counter moves only when the test sets it, so the workout starts at exactly 1000 and each
// case adds its own milliseconds to that.
TEST_F(SoundMainTest, BeatFollowsMsAndTempo) {
    CData::WorkoutInfo workout;
    workout.baseBPM = 128.0f;
    CData::ClassInfo info;
    EXPECT_FLOAT_EQ(128.0f, CSound::Main::WorkoutInit(workout, info, false));
    CSound::Main::WorkoutStart();
    // Worked by hand: ms x bpm / 60000.
    struct Case { unsigned ms; float beat; };
    // For example 468 x 128 / 60000 = 0.9984, just short of the first beat. The cases are not in
    // rising order: after 60000 the counter steps back, so the beat has to come from the current
    // count and not from a running sum.
    const Case cases[] = {{0, 0.0f}, {60000, 128.0f}, {468, 0.9984f}, {1875, 4.0f}, {90000, 192.0f}};
    for (const Case& c : cases) {
        SDR_set_ms_count(1000 + c.ms);
        EXPECT_EQ(c.ms, CSound::Main::WorkoutGetCurrentMs());
        EXPECT_FLOAT_EQ(c.beat, CSound::Main::WorkoutGetCurrentBeat()) << c.ms;
    }
}

TEST_F(SoundMainTest, TempoFollowsEachWorkoutsBaseBpm) {
    CData::WorkoutInfo workout;
    workout.baseBPM = 100.0f;
    CData::ClassInfo info;
    EXPECT_FLOAT_EQ(100.0f, CSound::Main::WorkoutInit(workout, info, false));
    CSound::Main::WorkoutStart();
    SDR_set_ms_count(4000);
    // 4000 - 1000 = 3000 ms, and 3000 x 100 / 60000 = 5 beats.
    EXPECT_FLOAT_EQ(5.0f, CSound::Main::WorkoutGetCurrentBeat());
    CSound::Main::WorkoutStop();
    workout.baseBPM = 120.0f;
    EXPECT_FLOAT_EQ(120.0f, CSound::Main::WorkoutInit(workout, info, true));
    CSound::Main::WorkoutStart();
    SDR_set_ms_count(7000);
    // The second start was at 4000, so 3000 ms x 120 / 60000 = 6 beats. A clock still counting
    // from the first start would give 12.
    EXPECT_FLOAT_EQ(6.0f, CSound::Main::WorkoutGetCurrentBeat());
}

TEST_F(SoundMainTest, VolumesAreStoredAsFractionsAndMuteFollowsPauseAll) {
    CSound::Main::SetMusicVolume(80.0f);
    CSound::Main::SetVoiceVolume(25.0f);
    CSound::Main::SetMasterVolume(0.0f);
    EXPECT_FLOAT_EQ(0.8f, CSound::Main::GetMusicVolume());
    EXPECT_FLOAT_EQ(0.25f, CSound::Main::GetVoiceVolume());
    EXPECT_FLOAT_EQ(0.0f, CSound::Main::GetMasterVolume());

    // The master volume is 0 at this point, yet that does not count as muted: the flag is separate
    // from the volumes.
    EXPECT_FALSE(CSound::Main::IsMuted());
    CSound::Main::PauseAll();
    EXPECT_TRUE(CSound::Main::IsMuted());
    CSound::Main::Resume();  // the workout sound only: still muted
    EXPECT_TRUE(CSound::Main::IsMuted());
    CSound::Main::ResumeAll();
    EXPECT_FALSE(CSound::Main::IsMuted());
    // Muted again so that ResetMute has a set flag to clear.
    CSound::Main::PauseAll();
    CSound::Main::ResetMute();
    EXPECT_FALSE(CSound::Main::IsMuted());
    static_assert(std::is_same_v<unsigned, decltype(CSound::Main::GetNumberOfChannels())>);
    EXPECT_EQ(2u, CSound::Main::GetNumberOfChannels());
    EXPECT_EQ(0, CSound::Main::PlaylistGetSongsToAnalyze());
}

// The plus sign turns the lambda into a plain function pointer, which can be compared with the one
// handed back; the callback itself is not called here.
TEST_F(SoundMainTest, WorkoutStartAndStopAndCallbacksAreKept) {
    auto errorCallback = +[] {};
    CSound::Main::RegisterOnStreamError(errorCallback);
    EXPECT_EQ(errorCallback, CSound::Main::GetOnStreamError());
    CSound::Main::WorkoutStart();
    EXPECT_TRUE(CSound::Main::IsWorkoutRunning());
    CSound::Main::WorkoutStop();  // does not wait
    Barrier();
    EXPECT_FALSE(CSound::Main::IsWorkoutRunning());
}
