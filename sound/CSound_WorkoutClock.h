#pragma once
// The workout clock and the music's bar grid, as formulas over the clock
// record. Times are unsigned milliseconds of the Sonder counter plus two
// hours; 0 means "not set". The worker writes the record, game threads read
// it field by field, so every shared field is a 32-bit atomic.
#include <atomic>

#include "base/core/String.h"
#include "platform/os/OSTypes.h"

namespace CData {
class WorkoutInfo;
}

namespace CSound {

struct SWorkout {
    std::atomic<float> tempo{128.571f};
    std::atomic<float> musicTempo{128.571f};  // tempo the songs were made at
    std::atomic<u32> clockStartMs{0};         // workout ms 0; 0: stopped
    std::atomic<u32> musicStartMs{0};         // origin of the bar grid; 0: menu music
    std::atomic<u32> pausedMs{0};             // frozen elapsed ms; 0: not paused
    std::atomic<u32> barMs{2000};
    std::atomic<u32> voiceSpacingMs{300};
    std::atomic<u32> firstExerciseBeat{0};
    std::atomic<u32> firstExerciseBeats{0};
    std::atomic<u32> firstExerciseMaxCount{0};
    // Worker only.
    String mood{"shape"};
    const CData::WorkoutInfo* pWorkoutInfo = nullptr;
    bool restarted = true;
};

// A fitness test recognised by its workout id.
struct SFitnessTest {
    const char* workoutId;
    const char* voiceSection;
    const char* mood;
    u32 firstExerciseBeat;
    u32 firstExerciseBeats;
    u32 maxCount;
};

class WorkoutClock {
public:
    static constexpr u32 kOffsetMs = 7200000;
    // A song may start this many ms before a bar of the running clock.
    static constexpr u32 kBarWindowMs = 10;
    static constexpr u32 kTitleBytes = 100;

    // SDR_ms_count() + two hours.
    static u32 Now();

    // Four beats, the beat truncated to whole ms first: 1864 at 128.571.
    static u32 BarMs(float tempo);
    // Elapsed ms: frozen while paused; 0 before the start; a stopped clock
    // (start 0) reports now itself.
    static u32 CurrentMs(const SWorkout& w, u32 now);
    // (tempo / 60000) x elapsed in single precision; nowAgain is the counter
    // read a second time for the elapsed part.
    static float CurrentBeat(const SWorkout& w, u32 now, u32 nowAgain);
    // Start of a clock whose ms 0 lies on a bar of the grid begun at
    // musicStartMs: nowAgain minus the phase of now in the current bar.
    static u32 ClockStartOnGrid(u32 musicStartMs, u32 barMs, u32 now, u32 nowAgain);
    // True within the last 10 ms before a bar of the running clock, or on it.
    static bool InBarWindow(u32 msCount, u32 clockStartMs, u32 barMs);

    // The record's transitions (worker only).
    // A prepared workout: tempo, bar, clock stopped, grid origin now.
    static void Prepare(SWorkout& w, float tempo, u32 now);
    static void Start(SWorkout& w, u32 now, u32 nowAgain);
    // False (nothing changed) when the clock was not running.
    static bool Stop(SWorkout& w);
    static void Pause(SWorkout& w, u32 now);
    // True when a paused clock went on from its frozen time.
    static bool Resume(SWorkout& w, u32 now);
    static void FirstExerciseMs(const SWorkout& w, u32& start, u32& length, u32& maxCount);

    static u32 BeatsToMs(u32 beats, float tempo);  // (unsigned)(60000 x beats / tempo)
    static u32 VoiceSpacingMs(unsigned density);  // (3 - d)^2 x 600, unsigned
    static u8 NextVariation(u8 variation) { return u8((variation + 1) % 3); }
    // Null unless the id is one of the six tests.
    static const SFitnessTest* FindFitnessTest(const String& workoutId);

    // A song's sound name holds its length in seconds from index 12 and its
    // title from index 16. Shorter names: length 0, empty title; the title
    // stops at 99 characters.
    static u32 SongLengthSeconds(const char* soundName);
    static void CopySongTitle(const char* soundName, char (&title)[kTitleBytes]);
    // When the next song is due: two seconds before this one ends, its
    // length scaled by the playback rate while a workout is prepared.
    static u32 NextMusicMsWorkout(u32 now, u32 lengthSeconds, float musicTempo, float tempo);
    static u32 NextMusicMsMenu(u32 now, u32 lengthSeconds);
};

}  // namespace CSound
