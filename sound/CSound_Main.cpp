#include "sound/CSound_Main.h"

#include <mutex>

#include "platform/sonder/SonderTime.h"
#include "sound/CSound_Functor.h"
#include "workout/data/WorkoutInfo.h"

// Lacks, until the worker lands: the sound-system object (s_pMI stays null),
// banks, voice, music and output. The workout clock already runs on the
// Sonder millisecond counter, so tests move it with SDR_set_ms_count.
namespace CSound {
namespace {

struct State {
    float masterVolume = 1.0f;
    float musicVolume = 0.6f;
    float voiceVolume = 1.0f;
    bool muted = false;
    unsigned clockStartMs = 0;
    float tempo = 128.571f;
    Main::SongChangedCallback onSongChanged = nullptr;
    Main::PlainCallback onPlaylistAnalyzed = nullptr;
    Main::PlainCallback onStreamError = nullptr;
};

std::mutex gLock;
State gState;

unsigned Now() { return SDR_ms_count() + 7200000u; }

}  // namespace

CSonderInterface* Main::s_pMI = nullptr;

void Empty() {}

void Main::Initialize() {
    std::lock_guard<std::mutex> lock(gLock);
    gState = State();
}
void Main::InitializeSubsystems(const CData::LocaInfo*) {}
void Main::Shutdown() {
    std::lock_guard<std::mutex> lock(gLock);
    gState.clockStartMs = 0;
}
int Main::GetNumberOfChannels() { return 2; }

void Main::RegisterOnSongChanged(SongChangedCallback callback) {
    std::lock_guard<std::mutex> lock(gLock);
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

void Main::PlayUiSoundEvent(const char*) {}
void Main::PlayVoiceSoundEvent(const char*) {}
void Main::PlayFitnesstestVoice(const char*) {}
void Main::MusicStart() {}
void Main::PlaylistPlayNext() {}
void Main::CoconutFix() {}
void Main::PlaylistGetAll(std::vector<SPublicPlaylist>& playlists) { playlists.clear(); }
int Main::PlaylistSetByIndex(int) { return 0; }
int Main::PlaylistSetByName(String&) { return 0; }
void Main::PlaylistAnalyzeStart() {}
void Main::PlaylistAnalyzeStop() {}
int Main::PlaylistGetSongsToAnalyze() { return 0; }
void Main::PlaylistGetCurrentSong(String& artist, String& title) {
    artist = String();
    title = String();
}

float Main::WorkoutInit(const CData::WorkoutInfo& workout, const CData::ClassInfo&, bool) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.tempo = workout.baseBPM;
    return gState.tempo;
}
void Main::WorkoutStart() {
    std::lock_guard<std::mutex> lock(gLock);
    gState.clockStartMs = Now();
}
void Main::WorkoutStop() {
    std::lock_guard<std::mutex> lock(gLock);
    gState.clockStartMs = 0;
}
unsigned Main::WorkoutGetCurrentMs() {
    std::lock_guard<std::mutex> lock(gLock);
    const unsigned now = Now();
    return gState.clockStartMs < now ? now - gState.clockStartMs : 0;
}
float Main::WorkoutGetCurrentBeat() {
    const unsigned ms = WorkoutGetCurrentMs();
    std::lock_guard<std::mutex> lock(gLock);
    return gState.tempo / 60000.0f * float(ms);
}
void Main::WorkoutTryGetFirstExerciseMs(unsigned& start, unsigned& length, unsigned& maxCount) {
    start = length = maxCount = 0;
}
void Main::WorkoutSetVoiceDensity(unsigned) {}
void Main::Pause() {}
void Main::Resume() {}

void Main::SetMasterVolume(float level) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.masterVolume = level;
}
void Main::SetMusicVolume(float percent) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.musicVolume = percent / 100.0f;
}
void Main::SetVoiceVolume(float percent) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.voiceVolume = percent / 100.0f;
}

void Main::NewDLContent() {}
void Main::PauseAll() {
    std::lock_guard<std::mutex> lock(gLock);
    gState.muted = true;
}
void Main::ResumeAll() {
    std::lock_guard<std::mutex> lock(gLock);
    gState.muted = false;
}
void Main::ResumeVoice() {}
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
bool Main::IsWorkoutRunning() {
    std::lock_guard<std::mutex> lock(gLock);
    return gState.clockStartMs != 0;
}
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

}  // namespace CSound
