#pragma once
// The sound system's static facade, the game's only way to the sound system.
//
// Every operation forwards to the one CSonderInterface in s_pMI. Most pack
// their work into a deferred call that the worker "CSound WorkerThread" runs
// in the order sent; the ones that return a result wait for it. The clock
// queries, Initialize, GetNumberOfChannels, PlayUiSoundEvent, the volume and
// callback setters and the voice-stream fixes run on the calling thread.
//
// Guarded operations do nothing (or return the stated value) without the
// object; the others are caller errors then, and here also do nothing.
#include <atomic>
#include <vector>

#include "base/core/String.h"

namespace CData {
class WorkoutInfo;
class ClassInfo;
class LocaInfo;
}  // namespace CData

namespace CSound {

class CSonderInterface;

// Passed by value; the texts belong to the sound system or the localisation.
struct SPublicSong {
    const char* artist;
    const char* title;
    bool analyzed;
    bool usable;
};

struct SPublicPlaylist {
    const char* name = nullptr;
    std::vector<SPublicSong> songs;
};

class Main {
public:
    using SongChangedCallback = void (*)(SPublicSong);
    using PlainCallback = void (*)();

    // Start-up and exit (waits: InitializeSubsystems until the bank is
    // loaded and the worker ran its start-up; Shutdown joins the worker).
    static void Initialize();
    static void InitializeSubsystems(const CData::LocaInfo* loca);
    static void Shutdown();                 // guarded
    static unsigned GetNumberOfChannels();  // 2

    static void RegisterOnSongChanged(SongChangedCallback callback);
    static void RegisterOnPlaylistAnalyzed(PlainCallback callback);  // never called
    static void RegisterOnStreamError(PlainCallback callback);

    // UI sounds and voice lines.
    static void PlayUiSoundEvent(const char* event);
    static void PlayVoiceSoundEvent(const char* key);
    static void PlayFitnesstestVoice(const char* key);

    // Music and playlists.
    static void MusicStart();
    static void PlaylistPlayNext();         // guarded; needs the bank
    static void CoconutFix();               // guarded
    static void PlaylistGetAll(std::vector<SPublicPlaylist>& playlists);  // waits
    static int PlaylistSetByIndex(int index);                            // waits; 0
    static int PlaylistSetByName(String& name);                          // waits; 0
    static void PlaylistAnalyzeStart();
    static void PlaylistAnalyzeStop();
    static int PlaylistGetSongsToAnalyze();                              // waits; 0
    static void PlaylistGetCurrentSong(String& artist, String& title);  // waits

    // The workout clock.
    static float WorkoutInit(const CData::WorkoutInfo& workout, const CData::ClassInfo& info, bool restart);
    static void WorkoutStart();             // waits
    static void WorkoutStop();
    static unsigned WorkoutGetCurrentMs();
    static float WorkoutGetCurrentBeat();
    static void WorkoutTryGetFirstExerciseMs(unsigned& start, unsigned& length, unsigned& maxCount);
    static void WorkoutSetVoiceDensity(unsigned density);  // 0..3
    static void Pause();                    // guarded; needs the bank
    static void Resume();                   // guarded; needs the bank

    // Volumes.
    static void SetMasterVolume(float level);   // guarded
    static void SetMusicVolume(float percent);  // stored as percent / 100
    static void SetVoiceVolume(float percent);  // stored as percent / 100

    // Muting, downloaded content, the voice-stream fixes (all guarded).
    static void NewDLContent();
    static void PauseAll();
    static void ResumeAll();                // waits
    static void ResumeVoice();
    static bool IsMuted();                  // false without the object
    static void ResetMute();
    static void GruselFixStoreMs();
    static void GruselFixSetMs();

    // What the facade keeps, for callers' tests.
    static float GetMasterVolume();
    static float GetMusicVolume();
    static float GetVoiceVolume();
    static bool IsWorkoutRunning();  // the workout clock runs
    static SongChangedCallback GetOnSongChanged();
    static PlainCallback GetOnPlaylistAnalyzed();
    static PlainCallback GetOnStreamError();

    // The sound-system object; null before Initialize and after Shutdown.
    static std::atomic<CSonderInterface*> s_pMI;
};

}  // namespace CSound
