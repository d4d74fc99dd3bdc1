/*
 * Keeps the sound settings and workout state in one record behind one mutex, and plays nothing
 * itself: setters store, getters read back, and many calls have empty bodies. Workout time does
 * not run by itself; HostSetWorkoutMs supplies it, and the beat is worked out from it and the
 * tempo WorkoutInit chose. HostReset puts the whole record back to its defaults.
 */
#include "sound/Main.h"

#include <mutex>

#include "workout/data/WorkoutInfo.h"

namespace CSound {
namespace {

// The Loader thread prepares workouts while the main thread reads the clock.
struct State {
    float masterVolume = 1.0f;
    // Music and voice volumes are fractions, 1.0 for 100 percent, though their setters take
    // percent.
    float musicVolume = 1.0f;
    float voiceVolume = 1.0f;
    unsigned voiceDensity = 0;
    bool muted = false;
    bool workoutRunning = false;
    unsigned workoutMs = 0;
    // Above 0, it replaces the workout's own tempo at the next WorkoutInit; 0 means no override.
    float testTempo = 0.0f;
    float tempo = 0.0f;
    Main::SongChangedCallback onSongChanged = nullptr;
    Main::PlainCallback onPlaylistAnalyzed = nullptr;
    Main::PlainCallback onStreamError = nullptr;
};

// Not recursive: a function holding it must not call another one here that locks, or the thread
// would block on itself.
std::mutex gLock;
State gState;

}  // namespace

void Main::Initialize() {}
void Main::InitializeSubsystems(const CData::LocaInfo*) {}
void Main::Shutdown() {
    std::lock_guard<std::mutex> lock(gLock);
    // Only the running flag is dropped; volumes, callbacks, tempo and time survive a shutdown.
    gState.workoutRunning = false;
}
int Main::GetNumberOfChannels() { return 2; }

void Main::RegisterOnSongChanged(SongChangedCallback callback) {
    std::lock_guard<std::mutex> lock(gLock);
    // The newest callback replaces the earlier one. It is only stored here, and handed out by
    // GetOnSongChanged.
    gState.onSongChanged = callback;
}
void Main::RegisterOnPlaylistAnalyzed(PlainCallback callback) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.onPlaylistAnalyzed = callback;
}
void Main::RegisterOnStreamError(PlainCallback callback) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.onStreamError = callback;
}

void Main::MusicStart() {}
void Main::SetMasterVolume(float volume) {
    std::lock_guard<std::mutex> lock(gLock);
    // Stored as given, without the division by 100 that the music and voice volumes get.
    gState.masterVolume = volume;
}
void Main::SetMusicVolume(float percent) {
    std::lock_guard<std::mutex> lock(gLock);
    // 50 percent is kept as 0.5, which is also what GetMusicVolume returns. Nothing clamps the
    // value.
    gState.musicVolume = percent / 100.0f;
}
void Main::SetVoiceVolume(float percent) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.voiceVolume = percent / 100.0f;
}
void Main::WorkoutSetVoiceDensity(unsigned density) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.voiceDensity = density;
}
void Main::PlaylistSetByName(String&) {}
int Main::PlaylistSetByIndex(int) { return 0; }
void Main::PlaylistPlayNext() {}
void Main::CoconutFix() {}
void Main::PlaylistAnalyzeStart() {}
void Main::PlaylistAnalyzeStop() {}
int Main::PlaylistGetSongsToAnalyze() { return 0; }
void Main::PlayUiSoundEvent(const char*) {}
void Main::PlayFitnesstestVoice(const char*) {}

void Main::PauseAll() {
    std::lock_guard<std::mutex> lock(gLock);
    // A flag, not a count: one ResumeAll or ResetMute undoes any number of PauseAll calls. Pause
    // and Resume do not touch it.
    gState.muted = true;
}
void Main::ResumeAll() {
    std::lock_guard<std::mutex> lock(gLock);
    gState.muted = false;
}
void Main::ResumeVoice() {}
void Main::Pause() {}
void Main::Resume() {}
bool Main::IsMuted() {
    std::lock_guard<std::mutex> lock(gLock);
    return gState.muted;
}
void Main::ResetMute() {
    std::lock_guard<std::mutex> lock(gLock);
    gState.muted = false;
}
void Main::GruselFixStoreMs() {}
void Main::GruselFixSetMs() {}

float Main::WorkoutInit(const CData::WorkoutInfo& workout, const CData::ClassInfo&, bool) {
    std::lock_guard<std::mutex> lock(gLock);
    // With a base of 128 BPM, a test tempo of 140 gives 140 and one of 0 gives 128. The choice is
    // stored for WorkoutGetCurrentBeat as well as returned.
    gState.tempo = gState.testTempo > 0.0f ? gState.testTempo : workout.baseBPM;
    return gState.tempo;
}
void Main::WorkoutStart() {
    std::lock_guard<std::mutex> lock(gLock);
    // Neither starting nor stopping changes workoutMs, so the time last set stays readable.
    gState.workoutRunning = true;
}
void Main::WorkoutStop() {
    std::lock_guard<std::mutex> lock(gLock);
    gState.workoutRunning = false;
}
unsigned Main::WorkoutGetCurrentMs() {
    std::lock_guard<std::mutex> lock(gLock);
    return gState.workoutMs;
}
// Time and tempo are read under one lock, so they belong together. 1500 ms at 120 BPM give beat 3;
// before the first WorkoutInit the tempo is 0, and so is the beat.
float Main::WorkoutGetCurrentBeat() {
    std::lock_guard<std::mutex> lock(gLock);
    // In double: ms up to 2^32 keep their precision before the division.
    return float(double(gState.workoutMs) * double(gState.tempo) / 60000.0);
}

float Main::GetMasterVolume() {
    std::lock_guard<std::mutex> lock(gLock);
    return gState.masterVolume;
}
float Main::GetMusicVolume() {
    std::lock_guard<std::mutex> lock(gLock);
    return gState.musicVolume;
}
float Main::GetVoiceVolume() {
    std::lock_guard<std::mutex> lock(gLock);
    return gState.voiceVolume;
}
unsigned Main::GetVoiceDensity() {
    std::lock_guard<std::mutex> lock(gLock);
    return gState.voiceDensity;
}
bool Main::IsWorkoutRunning() {
    std::lock_guard<std::mutex> lock(gLock);
    return gState.workoutRunning;
}
// Returns a copy of the pointer and releases the lock, so the caller can run the callback without
// holding it, and the callback may itself call into Main.
Main::SongChangedCallback Main::GetOnSongChanged() {
    std::lock_guard<std::mutex> lock(gLock);
    return gState.onSongChanged;
}
Main::PlainCallback Main::GetOnPlaylistAnalyzed() {
    std::lock_guard<std::mutex> lock(gLock);
    return gState.onPlaylistAnalyzed;
}
Main::PlainCallback Main::GetOnStreamError() {
    std::lock_guard<std::mutex> lock(gLock);
    return gState.onStreamError;
}

void Main::HostSetWorkoutMs(unsigned ms) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.workoutMs = ms;
}
void Main::HostSetWorkoutTempo(float bpm) {
    std::lock_guard<std::mutex> lock(gLock);
    // A tempo already chosen by WorkoutInit stays in force until WorkoutInit runs again.
    gState.testTempo = bpm;
}
void Main::HostReset() {
    std::lock_guard<std::mutex> lock(gLock);
    // Clears the registered callbacks and the test tempo too, so both must be set again
    // afterwards.
    gState = State();
}

}  // namespace CSound
