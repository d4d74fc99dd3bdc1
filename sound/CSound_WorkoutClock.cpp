/*
 * Turns readings of the millisecond counter into workout time, beats and bar positions, with all
 * state in the caller's SWorkout. Prepare sets the tempo and the grid origin, Start places the
 * clock on that grid, and Pause, Resume and Stop move it from there. The remaining functions work
 * out voice spacing, fitness test data and song timing from their arguments alone.
 */
#include "sound/CSound_WorkoutClock.h"

#include <cmath>
#include <cstring>

#include "platform/sonder/SonderTime.h"

namespace CSound {
namespace {

const SFitnessTest kFitnessTests[] = {
    {"ft_balance01", "TalkTrainerFitnessTestBalance", "relax", 12, 156, 16},
    {"ft_cardio01", "TalkTrainerFitnessTestCardio", "cardio", 24, 4, 100},
    {"ft_core_body01", "TalkTrainerFitnessTestCoreBody", "shape", 28, 4, 100},
    {"ft_flexibility01", "TalkTrainerFitnessTestFlexibility", "relax", 12, 188, 16},
    {"ft_lower_body01", "TalkTrainerFitnessTestLowerBody", "shape", 34, 176, 20},
    {"ft_upper_body01", "TalkTrainerFitnessTestUpperBody", "shape", 48, 4, 100},
};

// A conversion to u32 that cannot be undefined: NaN and below 0 give 0,
// 2^32 and above 0xFFFFFFFF (a tempo of 0 read from a file must not crash).
u32 ToU32(double v) {
    // Written as a negated test so that NaN, which fails every comparison, also ends here.
    if (!(v > 0.0)) return 0;
    if (v >= 4294967296.0) return 0xFFFFFFFFu;
    return u32(v);
}

}  // namespace

// The offset keeps a counter of 0 from reading as 0, which the record takes for "not set".
u32 WorkoutClock::Now() { return SDR_ms_count() + kOffsetMs; }

u32 WorkoutClock::BarMs(float tempo) { return ToU32(60000.0 / double(tempo)) * 4; }

u32 WorkoutClock::CurrentMs(const SWorkout& w, u32 now) {
    const u32 start = w.clockStartMs.load();
    if (start >= now) return 0;
    const u32 paused = w.pausedMs.load();
    return paused != 0 ? paused : now - start;
}

float WorkoutClock::CurrentBeat(const SWorkout& w, u32 now, u32 nowAgain) {
    const u32 start = w.clockStartMs.load();
    if (start > now) return 0.0f;
    const u32 paused = w.pausedMs.load();
    // nowAgain must not lie before now: with start equal to now, the unsigned difference would
    // wrap. At 120 BPM, 1500 ms elapsed give beat 3.
    const u32 elapsed = paused != 0 ? paused : nowAgain - start;
    return (w.tempo.load() / 60000.0f) * float(elapsed);
}

// With the grid begun at 10000, bars of 2000 ms and both readings 15300, the phase is 1300 and the
// clock starts at 14000. The workout therefore begins with 1300 ms already elapsed, in step with
// the music's bars.
u32 WorkoutClock::ClockStartOnGrid(u32 musicStartMs, u32 barMs, u32 now, u32 nowAgain) {
    // A bar of 0 ms (an absurd tempo) has no phase.
    const u32 phase = barMs != 0 ? (now - musicStartMs) % barMs : 0;
    return nowAgain - phase;
}

bool WorkoutClock::InBarWindow(u32 msCount, u32 clockStartMs, u32 barMs) {
    if (barMs == 0) return true;
    // Adding the window first moves the 10 ms before a bar to the front of the remainder. With
    // bars of 2000 ms, 1990 elapsed gives 0 and 2000 gives 10, both inside; 2001 gives 11,
    // outside.
    return (msCount + kOffsetMs + kBarWindowMs - clockStartMs) % barMs <= kBarWindowMs;
}

void WorkoutClock::Prepare(SWorkout& w, float tempo, u32 now) {
    w.tempo = tempo;
    w.musicTempo = tempo;
    w.barMs = BarMs(tempo);
    w.clockStartMs = 0;
    w.musicStartMs = now;
}

void WorkoutClock::Start(SWorkout& w, u32 now, u32 nowAgain) {
    // Needs the grid origin and bar length that Prepare stored.
    w.clockStartMs = ClockStartOnGrid(w.musicStartMs, w.barMs, now, nowAgain);
}

bool WorkoutClock::Stop(SWorkout& w) {
    if (w.clockStartMs == 0) return false;
    w.pausedMs = 0;
    w.clockStartMs = 0;
    w.musicStartMs = 0;
    return true;
}

void WorkoutClock::Pause(SWorkout& w, u32 now) {
    // A second Pause keeps the first frozen time.
    if (w.clockStartMs != 0 && w.pausedMs == 0) w.pausedMs = now - w.clockStartMs;
}

// The start moves forward by the length of the pause: frozen at 5000 and resumed at 7220000, the
// clock starts at 7215000 and goes on from 5000.
bool WorkoutClock::Resume(SWorkout& w, u32 now) {
    const u32 paused = w.pausedMs;
    const bool resumed = paused != 0 && w.clockStartMs != 0;
    // The start moves before the frozen time is dropped, so a reader never
    // sees the old start without the frozen time.
    if (resumed) w.clockStartMs = now - paused;
    w.pausedMs = 0;
    return resumed;
}

void WorkoutClock::FirstExerciseMs(const SWorkout& w, u32& start, u32& length, u32& maxCount) {
    // Read once, so start and length are worked out at the same tempo even if the worker changes
    // it meanwhile.
    const float tempo = w.tempo;
    start = BeatsToMs(w.firstExerciseBeat, tempo);
    length = BeatsToMs(w.firstExerciseBeats, tempo);
    maxCount = w.firstExerciseMaxCount;
}

// Truncates once, after the division, unlike BarMs: four beats at 128.571 give 1866 here and 1864
// there.
u32 WorkoutClock::BeatsToMs(u32 beats, float tempo) { return ToU32(60000.0 * double(beats) / double(tempo)); }

u32 WorkoutClock::VoiceSpacingMs(unsigned density) {
    // Densities 0 to 3 give 5400, 2400, 600 and 0 ms. A density of 4 wraps, and its square gives
    // 600 again.
    const unsigned d = 3u - density;
    return d * d * 600u;
}

const SFitnessTest* WorkoutClock::FindFitnessTest(const String& workoutId) {
    for (const SFitnessTest& t : kFitnessTests) {
        if (workoutId.Compare(t.workoutId) == 0) return &t;
    }
    return nullptr;
}

u32 WorkoutClock::SongLengthSeconds(const char* soundName) {
    if (soundName == nullptr || strnlen(soundName, 13) < 13) return 0;
    u32 seconds = 0;
    for (const char* c = soundName + 12; *c >= '0' && *c <= '9'; ++c) {
        // The largest value let through is 429496728, which with a last digit of 9 becomes
        // 4294967289 and still fits 32 bits.
        if (seconds > 0xFFFFFFFFu / 10 - 1) break;  // a song longer than 13 years is cut there
        seconds = seconds * 10 + u32(*c - '0');
    }
    return seconds;
}

void WorkoutClock::CopySongTitle(const char* soundName, char (&title)[kTitleBytes]) {
    title[0] = '\0';
    if (soundName == nullptr || strnlen(soundName, 17) < 17) return;
    const size_t n = strnlen(soundName + 16, kTitleBytes - 1);
    std::memcpy(title, soundName + 16, n);
    title[n] = '\0';
}

u32 WorkoutClock::NextMusicMsWorkout(u32 now, u32 lengthSeconds, float musicTempo, float tempo) {
    // A song of 180 s made at 120 BPM and played at 150 lasts 144 s, so the next one is due 142000
    // ms from now.
    const float played = 1000.0f * (float(lengthSeconds) * musicTempo / tempo);
    return now - 2000u + ToU32(double(played));
}

u32 WorkoutClock::NextMusicMsMenu(u32 now, u32 lengthSeconds) { return now + lengthSeconds * 1000u - 2000u; }

}  // namespace CSound
