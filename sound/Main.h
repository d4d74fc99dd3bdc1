#pragma once
// The sound system's static facade, as the game calls it.
//
// Lacks, until the sound system's own work lands: the worker thread "CSound
// WorkerThread" (every call runs on the caller's thread), banks, voice lines,
// playlists, music and any output. What it keeps: the volumes, the mute flag,
// the installed callbacks and a manual workout clock whose milliseconds a test
// sets; beat = ms x tempo / 60000.
#include "base/core/String.h"

namespace CData {
class WorkoutInfo;
class ClassInfo;
class LocaInfo;
}  // namespace CData

namespace CSound {

struct SPublicSong {
    const char* artist;
    const char* title;
    bool analysed;
    bool usable;
};

class Main {
public:
    using SongChangedCallback = void (*)(SPublicSong);
    using PlainCallback = void (*)();

    static void Initialize();
    static void InitializeSubsystems(const CData::LocaInfo* loca);
    static void Shutdown();
    static int GetNumberOfChannels();  // 2

    static void RegisterOnSongChanged(SongChangedCallback callback);
    static void RegisterOnPlaylistAnalyzed(PlainCallback callback);
    static void RegisterOnStreamError(PlainCallback callback);

    static void MusicStart();
    static void SetMasterVolume(float volume);
    static void SetMusicVolume(float percent);  // stored as percent / 100
    static void SetVoiceVolume(float percent);  // stored as percent / 100
    static void WorkoutSetVoiceDensity(unsigned density);  // 0..3
    static void PlaylistSetByName(String& name);
    static int PlaylistSetByIndex(int index);  // 0
    static void PlaylistPlayNext();
    static void CoconutFix();
    static void PlaylistAnalyzeStart();
    static void PlaylistAnalyzeStop();
    static int PlaylistGetSongsToAnalyze();  // 0
    static void PlayUiSoundEvent(const char* event);
    static void PlayFitnesstestVoice(const char* key);

    static void PauseAll();   // sets the muted flag
    static void ResumeAll();  // clears it
    static void ResumeVoice();
    static void Pause();      // holds the workout clock
    static void Resume();
    static bool IsMuted();
    static void ResetMute();
    static void GruselFixStoreMs();
    static void GruselFixSetMs();

    // The tempo a test set (HostSetWorkoutTempo), else the workout's baseBPM.
    static float WorkoutInit(const CData::WorkoutInfo& workout, const CData::ClassInfo& info, bool restart);
    static void WorkoutStart();
    static void WorkoutStop();
    static unsigned WorkoutGetCurrentMs();
    static float WorkoutGetCurrentBeat();

    // What the facade keeps, for callers' tests.
    static float GetMasterVolume();
    static float GetMusicVolume();
    static float GetVoiceVolume();
    static unsigned GetVoiceDensity();
    static bool IsWorkoutRunning();  // between WorkoutStart and WorkoutStop
    static SongChangedCallback GetOnSongChanged();
    static PlainCallback GetOnPlaylistAnalyzed();
    static PlainCallback GetOnStreamError();

    // Test hooks: the workout clock's milliseconds, and the tempo WorkoutInit
    // returns (0 or less: the workout's baseBPM).
    static void HostSetWorkoutMs(unsigned ms);
    static void HostSetWorkoutTempo(float bpm);
    // Back to the state before Initialize (volumes 1, nothing installed).
    static void HostReset();
};

}  // namespace CSound
