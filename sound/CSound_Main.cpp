/*
 * Reads the object pointer once per call, then either forwards to that object or falls back to a
 * neutral result. The single read matters: testing and using s_pMI separately could meet two
 * different values. Reading it does not keep the object alive, so other threads must have finished
 * their calls before Shutdown deletes it.
 */
#include "sound/CSound_Main.h"

#include "sound/CSound_SonderInterface.h"

namespace CSound {

std::atomic<CSonderInterface*> Main::s_pMI{nullptr};

namespace {

// Pairs with the release store in Initialize: a thread that sees the pointer also sees the
// constructed object.
CSonderInterface* Object() { return Main::s_pMI.load(std::memory_order_acquire); }

}  // namespace

// Every operation checks the object: those the game may call without it are
// guarded by design, for the others a missing object is a caller error that
// does nothing here.

void Main::Initialize() {
    // A repeated call keeps the existing object. The test and the store are separate steps, so one
    // thread at a time may come here.
    if (Object() != nullptr) return;
    s_pMI.store(new CSonderInterface, std::memory_order_release);
}

// Call it once for each object, after Initialize, because it starts that object's worker thread.
void Main::InitializeSubsystems(const CData::LocaInfo* loca) {
    if (CSonderInterface* p = Object()) p->InitializeSubsystems(loca);
}

void Main::Shutdown() {
    // The pointer becomes null before the destructor joins the worker, so calls arriving meanwhile
    // find no object. A second Shutdown deletes null, which does nothing, and Initialize may
    // follow again.
    delete s_pMI.exchange(nullptr);
}

unsigned Main::GetNumberOfChannels() {
    CSonderInterface* p = Object();
    return p ? p->GetNumberOfChannels() : 2u;
}

// The callback runs on the worker with the runtime lock held. It must not call an operation that
// waits, since the worker would be waiting for itself.
void Main::RegisterOnSongChanged(SongChangedCallback callback) {
    if (CSonderInterface* p = Object()) p->RegisterOnSongChanged(callback);
}
void Main::RegisterOnPlaylistAnalyzed(PlainCallback callback) {
    if (CSonderInterface* p = Object()) p->RegisterOnPlaylistAnalyzed(callback);
}
// Called on the worker at each tick whose event processing cannot begin, after music and trainer
// updates have been suspended.
void Main::RegisterOnStreamError(PlainCallback callback) {
    if (CSonderInterface* p = Object()) p->RegisterOnStreamError(callback);
}

// The event is looked up in the bank and queued directly, without a deferred call. Before the bank
// is loaded, or for an unknown name, nothing is played.
void Main::PlayUiSoundEvent(const char* event) {
    if (CSonderInterface* p = Object()) p->PlayUiSoundEvent(event);
}
void Main::PlayVoiceSoundEvent(const char* key) {
    if (CSonderInterface* p = Object()) p->PlayVoiceSoundEvent(key);
}
void Main::PlayFitnesstestVoice(const char* key) {
    if (CSonderInterface* p = Object()) p->PlayFitnesstestVoice(key);
}

void Main::MusicStart() {
    if (CSonderInterface* p = Object()) p->MusicStart();
}
void Main::PlaylistPlayNext() {
    if (CSonderInterface* p = Object()) p->PlaylistPlayNext();
}
void Main::CoconutFix() {
    if (CSonderInterface* p = Object()) p->CoconutFix();
}
// The worker fills the caller's own vector. If the call is dropped because the event system or the
// bank is missing, the vector stays as it was passed.
void Main::PlaylistGetAll(std::vector<SPublicPlaylist>& playlists) {
    if (CSonderInterface* p = Object()) p->PlaylistGetAll(playlists);
}
// The worker's result is not handed on, so 0 says nothing about whether the index was accepted.
int Main::PlaylistSetByIndex(int index) {
    CSonderInterface* p = Object();
    return p ? p->PlaylistSetByIndex(index) : 0;
}
int Main::PlaylistSetByName(String& name) {
    CSonderInterface* p = Object();
    return p ? p->PlaylistSetByName(name) : 0;
}
void Main::PlaylistAnalyzeStart() {
    if (CSonderInterface* p = Object()) p->PlaylistAnalyzeStart();
}
void Main::PlaylistAnalyzeStop() {
    if (CSonderInterface* p = Object()) p->PlaylistAnalyzeStop();
}
int Main::PlaylistGetSongsToAnalyze() {
    CSonderInterface* p = Object();
    return p ? p->PlaylistGetSongsToAnalyze() : 0;
}
void Main::PlaylistGetCurrentSong(String& artist, String& title) {
    if (CSonderInterface* p = Object()) p->PlaylistGetCurrentSong(artist, title);
}

// Returns the tempo as it stands once the worker has prepared the music; the voice preparation is
// merely queued and may still be pending on return.
float Main::WorkoutInit(const CData::WorkoutInfo& workout, const CData::ClassInfo& info, bool restart) {
    CSonderInterface* p = Object();
    return p ? p->WorkoutInit(workout, info, restart) : 0.0f;
}
void Main::WorkoutStart() {
    if (CSonderInterface* p = Object()) p->WorkoutStart();
}
void Main::WorkoutStop() {
    if (CSonderInterface* p = Object()) p->WorkoutStop();
}
unsigned Main::WorkoutGetCurrentMs() {
    CSonderInterface* p = Object();
    return p ? p->WorkoutGetCurrentMs() : 0;
}
float Main::WorkoutGetCurrentBeat() {
    CSonderInterface* p = Object();
    return p ? p->WorkoutGetCurrentBeat() : 0.0f;
}
void Main::WorkoutTryGetFirstExerciseMs(unsigned& start, unsigned& length, unsigned& maxCount) {
    // Cleared first, so the caller reads zeros when there is no object.
    start = length = maxCount = 0;
    if (CSonderInterface* p = Object()) p->WorkoutTryGetFirstExerciseMs(start, length, maxCount);
}
void Main::WorkoutSetVoiceDensity(unsigned density) {
    if (CSonderInterface* p = Object()) p->WorkoutSetVoiceDensity(density);
}
// Queues a pause of the workout, which is separate from the muting done by PauseAll.
void Main::Pause() {
    if (CSonderInterface* p = Object()) p->WorkoutPause();
}
void Main::Resume() {
    if (CSonderInterface* p = Object()) p->WorkoutResume();
}

void Main::SetMasterVolume(float level) {
    if (CSonderInterface* p = Object()) p->SetMasterVolume(level);
}
// Takes a percentage while GetMusicVolume gives a fraction: 60 is stored as 0.6.
void Main::SetMusicVolume(float percent) {
    if (CSonderInterface* p = Object()) p->SetMusicVolume(percent);
}
void Main::SetVoiceVolume(float percent) {
    if (CSonderInterface* p = Object()) p->SetVoiceVolume(percent);
}

void Main::NewDLContent() {
    if (CSonderInterface* p = Object()) p->NewDLContent();
}
// The first call mutes and suspends once the system is ready; a further call while muted pauses
// the voice stream directly.
void Main::PauseAll() {
    if (CSonderInterface* p = Object()) p->PauseAll();
}
// The mute is lifted at once on the calling thread, before the wait for the worker's part.
void Main::ResumeAll() {
    if (CSonderInterface* p = Object()) p->ResumeAll();
}
void Main::ResumeVoice() {
    if (CSonderInterface* p = Object()) p->ResumeVoice();
}
bool Main::IsMuted() {
    CSonderInterface* p = Object();
    return p ? p->IsMuted() : false;
}
void Main::ResetMute() {
    if (CSonderInterface* p = Object()) p->ResetMute();
}
void Main::GruselFixStoreMs() {
    if (CSonderInterface* p = Object()) p->GruselFixStoreMs();
}
void Main::GruselFixSetMs() {
    if (CSonderInterface* p = Object()) p->GruselFixSetMs();
}

float Main::GetMasterVolume() {
    CSonderInterface* p = Object();
    return p ? p->GetMasterVolume() : 1.0f;
}
float Main::GetMusicVolume() {
    CSonderInterface* p = Object();
    return p ? p->GetMusicVolume() : 0.6f;
}
float Main::GetVoiceVolume() {
    CSonderInterface* p = Object();
    return p ? p->GetVoiceVolume() : 1.0f;
}
bool Main::IsWorkoutRunning() {
    CSonderInterface* p = Object();
    // A start time of 0 stands for a stopped clock, the same test the worker uses before updating
    // the trainer's voice.
    return p != nullptr && p->GetWorkout().clockStartMs.load() != 0;
}
Main::SongChangedCallback Main::GetOnSongChanged() {
    CSonderInterface* p = Object();
    return p ? p->GetOnSongChanged() : nullptr;
}
Main::PlainCallback Main::GetOnPlaylistAnalyzed() {
    CSonderInterface* p = Object();
    return p ? p->GetOnPlaylistAnalyzed() : nullptr;
}
Main::PlainCallback Main::GetOnStreamError() {
    CSonderInterface* p = Object();
    return p ? p->GetOnStreamError() : nullptr;
}

}  // namespace CSound
