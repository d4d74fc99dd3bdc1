// The workout clock's formulas, with answers worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sound/CSound_WorkoutClock.h"

using CSound::SWorkout;
using CSound::WorkoutClock;

// A beat is 60000 / bpm cut down to a whole millisecond, and only then multiplied by four. At
// 128.571 BPM a beat of 466.67 ms becomes 466, so the bar is 1864; rounding to the nearest would
// give 1868.
TEST(WorkoutClock, BarIsFourWholeMillisecondBeats) {
    const struct {
        float bpm;
        u32 bar;
    } rows[] = {{60.0f, 4000}, {100.0f, 2400}, {120.0f, 2000}, {128.0f, 1872}, {128.571f, 1864}, {140.0f, 1712}};
    for (const auto& r : rows) EXPECT_EQ(WorkoutClock::BarMs(r.bpm), r.bar) << r.bpm;
    // A tempo of 0 or an absurd one must not divide by zero later.
    EXPECT_EQ(WorkoutClock::BarMs(0.0f), 0xFFFFFFFFu * 4);
    // A beat far shorter than a millisecond truncates to 0, so 0 is a bar length callers can
    // really meet.
    EXPECT_EQ(WorkoutClock::BarMs(1e9f), 0u);
    // With a bar of 0 ms there is no grid to snap to, and the start is simply the time passed in.
    EXPECT_EQ(WorkoutClock::ClockStartOnGrid(100, 0, 5000, 5000), 5000u);
}

TEST(WorkoutClock, StartLandsOnTheBarGrid) {
    SWorkout w;
    const u32 grid = 7200000 + 40000;
    WorkoutClock::Prepare(w, 120.0f, grid);
    EXPECT_EQ(w.barMs.load(), 2000u);
    EXPECT_EQ(w.clockStartMs.load(), 0u);
    // 5000 ms past the grid's origin is two and a half bars of 2000, so the start is rounded down
    // to 4000. The clock therefore begins 1000 ms into the workout, which is beat 2 at 500 ms a
    // beat.
    WorkoutClock::Start(w, grid + 5000, grid + 5000);
    EXPECT_EQ(WorkoutClock::CurrentMs(w, grid + 5000), 1000u);
    EXPECT_EQ(WorkoutClock::CurrentBeat(w, grid + 5000, grid + 5000), 2.0f);
    // Workout ms 0 is a bar of the grid: 2 bars after its origin.
    EXPECT_EQ(w.clockStartMs.load(), grid + 4000);
    // The counter read a second time moves the start with it.
    WorkoutClock::Start(w, grid + 5001, grid + 5003);
    // 5001 still rounds down to 4000, and the 2 ms between the two readings are added on top.
    EXPECT_EQ(w.clockStartMs.load(), grid + 4002);
}

TEST(WorkoutClock, PauseFreezesAndResumeGoesOn) {
    SWorkout w;
    WorkoutClock::Prepare(w, 120.0f, 7200000);
    WorkoutClock::Start(w, 7200000, 7200000);
    const u32 start = w.clockStartMs;
    WorkoutClock::Pause(w, start + 30000);
    // What is stored is the elapsed time at the pause, not the counter.
    EXPECT_EQ(w.pausedMs.load(), 30000u);
    WorkoutClock::Pause(w, start + 31000);  // a second pause keeps the first time
    EXPECT_EQ(WorkoutClock::CurrentMs(w, start + 35000), 30000u);
    // Single precision: 0.002f is a little above 1/500, so 30 s read as
    // 60.000004 beats, not 60.
    EXPECT_EQ(WorkoutClock::CurrentBeat(w, start + 35000, start + 35000), 60.000004f);
    // Resuming moves the clock start forward by the 5000 ms spent paused, so the count goes on
    // from 30000. The local start keeps the old value, which is why 35500 below reads as 30500.
    EXPECT_TRUE(WorkoutClock::Resume(w, start + 35000));
    EXPECT_EQ(w.pausedMs.load(), 0u);
    EXPECT_EQ(WorkoutClock::CurrentMs(w, start + 35000), 30000u);
    EXPECT_EQ(WorkoutClock::CurrentMs(w, start + 35500), 30500u);
    // Resuming a running clock changes nothing and restarts no music.
    EXPECT_FALSE(WorkoutClock::Resume(w, start + 36000));
    EXPECT_EQ(WorkoutClock::CurrentMs(w, start + 36000), 31000u);
}

TEST(WorkoutClock, StoppedClockReportsTheCounter) {
    SWorkout w;
    // A clock that was never started has no origin to subtract, so the counter comes back
    // unchanged.
    EXPECT_EQ(WorkoutClock::CurrentMs(w, 7200123), 7200123u);
    EXPECT_FALSE(WorkoutClock::Stop(w));
    WorkoutClock::Prepare(w, 120.0f, 7200000);
    WorkoutClock::Start(w, 7210000, 7210000);
    EXPECT_EQ(WorkoutClock::CurrentMs(w, w.clockStartMs), 0u);  // not after the start yet
    // Pausing first makes pausedMs nonzero, so the check after Stop proves that it was cleared.
    WorkoutClock::Pause(w, w.clockStartMs + 500);
    EXPECT_TRUE(WorkoutClock::Stop(w));
    EXPECT_EQ(w.pausedMs.load(), 0u);
    EXPECT_EQ(w.musicStartMs.load(), 0u);
}

// At 120 BPM a beat lasts 500 ms, so the balance test's 6000 and 78000 ms stand for 12 and 156
// beats.
TEST(WorkoutClock, SixFitnessTestsAtTempo120) {
    const struct {
        const char* id;
        const char* section;
        const char* mood;
        u32 start, length, maxCount;
    } rows[] = {
        {"ft_balance01", "TalkTrainerFitnessTestBalance", "relax", 6000, 78000, 16},
        {"ft_cardio01", "TalkTrainerFitnessTestCardio", "cardio", 12000, 2000, 100},
        {"ft_core_body01", "TalkTrainerFitnessTestCoreBody", "shape", 14000, 2000, 100},
        {"ft_flexibility01", "TalkTrainerFitnessTestFlexibility", "relax", 6000, 94000, 16},
        {"ft_lower_body01", "TalkTrainerFitnessTestLowerBody", "shape", 17000, 88000, 20},
        {"ft_upper_body01", "TalkTrainerFitnessTestUpperBody", "shape", 24000, 2000, 100},
    };
    for (const auto& r : rows) {
        const CSound::SFitnessTest* t = WorkoutClock::FindFitnessTest(r.id);
        ASSERT_NE(t, nullptr) << r.id;
        EXPECT_STREQ(t->voiceSection, r.section);
        EXPECT_STREQ(t->mood, r.mood);
        SWorkout w;
        // The fields are filled by hand because FirstExerciseMs needs only the tempo and beats,
        // not a running clock.
        w.tempo = 120.0f;
        w.firstExerciseBeat = t->firstExerciseBeat;
        w.firstExerciseBeats = t->firstExerciseBeats;
        w.firstExerciseMaxCount = t->maxCount;
        u32 start = 0, length = 0, maxCount = 0;
        WorkoutClock::FirstExerciseMs(w, start, length, maxCount);
        EXPECT_EQ(start, r.start) << r.id;
        EXPECT_EQ(length, r.length) << r.id;
        EXPECT_EQ(maxCount, r.maxCount) << r.id;
    }
    EXPECT_EQ(WorkoutClock::FindFitnessTest("ft_unknown"), nullptr);
    // The whole id has to match; a prefix of ft_cardio01 finds nothing.
    EXPECT_EQ(WorkoutClock::FindFitnessTest("ft_cardio"), nullptr);
}

TEST(WorkoutClock, SongsStartInTheLastTenMsBeforeABar) {
    const u32 start = 7200000 + 12345;  // clock start
    const struct {
        // Both ends of the window count: 10 ms before the bar and the bar itself are due, 1 ms
        // after is not.
        int fromBar;
        bool due;
    } rows[] = {{-11, false}, {-10, true}, {-1, true}, {0, true}, {+1, false}};
    for (const auto& r : rows) {
        // A negative offset wraps as u32, and the addition wraps it back to the intended time.
        const u32 now = start + 3 * 1864 + u32(r.fromBar);
        // The time goes in with 7200000 taken off, while the start still includes it. The bases
        // must stay different: an unreduced now would shift the position in the bar by 7200000 mod
        // 1864 = 1232 ms.
        EXPECT_EQ(WorkoutClock::InBarWindow(now - 7200000, start, 1864), r.due) << r.fromBar;
    }
}

TEST(WorkoutClock, VariationsAndVoiceSpacing) {
    u8 v = 0;
    std::string seen;
    // Each result is fed into the next call, so the cycle 0, 1, 2 and back to 0 shows as 1201.
    for (int i = 0; i < 4; ++i) seen += char('0' + (v = WorkoutClock::NextVariation(v)));
    EXPECT_EQ(seen, "1201");
    EXPECT_EQ(WorkoutClock::VoiceSpacingMs(0), 5400u);
    EXPECT_EQ(WorkoutClock::VoiceSpacingMs(1), 2400u);
    EXPECT_EQ(WorkoutClock::VoiceSpacingMs(2), 600u);
    EXPECT_EQ(WorkoutClock::VoiceSpacingMs(3), 0u);
    // A new workout's spacing is none of the four values above until one is set.
    EXPECT_EQ(SWorkout().voiceSpacingMs.load(), 300u);
}

TEST(WorkoutClock, SongNameCarriesLengthAndTitle) {
    char title[WorkoutClock::kTitleBytes];
    const char* name = "UI.SDSBNK/M/030 Demo Song 1";
    // The length is read from character 12 on, and the title starts at 16, after three digits and
    // a space.
    EXPECT_EQ(WorkoutClock::SongLengthSeconds(name), 30u);
    WorkoutClock::CopySongTitle(name, title);
    EXPECT_STREQ(title, "Demo Song 1");

    EXPECT_EQ(WorkoutClock::SongLengthSeconds("UI.SDSBNK/M"), 0u);  // 11 characters
    EXPECT_EQ(WorkoutClock::SongLengthSeconds("UI.SDSBNK/M/"), 0u);  // 12
    EXPECT_EQ(WorkoutClock::SongLengthSeconds("UI.SDSBNK/M/7"), 7u);
    // Old text in the buffer shows that a missing title is written as an empty string, not
    // skipped.
    std::strcpy(title, "old");
    WorkoutClock::CopySongTitle("UI.SDSBNK/M/030 ", title);  // 16: no title
    EXPECT_STREQ(title, "");
    WorkoutClock::CopySongTitle("UI.SDSBNK/M/030 X", title);
    EXPECT_STREQ(title, "X");

    const std::string longName = std::string("UI.SDSBNK/M/030 ") + std::string(150, 'a');
    WorkoutClock::CopySongTitle(longName.c_str(), title);
    // An overlong title is cut to 99 characters, leaving room for the terminator.
    EXPECT_EQ(std::strlen(title), 99u);
}

TEST(WorkoutClock, NextSongIsDueTwoSecondsBeforeTheEnd) {
    EXPECT_EQ(WorkoutClock::NextMusicMsMenu(7300000, 30), 7328000u);
    // The song's own tempo comes before the tempo it is played at; when they are equal the result
    // matches the menu's, 7300000 + 30000 - 2000.
    EXPECT_EQ(WorkoutClock::NextMusicMsWorkout(7300000, 30, 120.0f, 120.0f), 7328000u);
    // Played faster, it ends earlier: 30 s x 120 / 150 = 24 s.
    EXPECT_EQ(WorkoutClock::NextMusicMsWorkout(7300000, 30, 120.0f, 150.0f), 7322000u);
}
