#pragma once
// The sound system: the Sonder digital driver, the UI bank "UI.SDSBNK" with
// the sound-event system on it, and the worker "CSound WorkerThread" that
// does all audio work, one tick a millisecond. Created and destroyed through
// the facade (CSound_Main.h).
//
// Threads: the worker owns the event processing, music and voice; callers of
// the facade send it deferred calls (SendMessageToThread) or touch only the
// atomics below. Nothing here is ever cancelled: Shutdown clears the worker's
// running flag and joins it.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "base/core/String.h"
#include "base/threads/ThreadArgument.h"
#include "platform/sonder/SonderSample.h"
#include "sound/CSound_DeferredCalls.h"
#include "sound/CSound_Main.h"
#include "sound/CSound_VoiceArchive.h"
#include "sound/CSound_WorkoutClock.h"

class Heap;
class Thread;
struct SDSSOUNDBANK;

namespace CSound {

class CAnimationLinks;
class Functor;

extern const char* const s_SoundbankUiName;  // "/SOUNDBANKS/UI.SDSBNK"
extern const char* const s_Artist;           // "Ondravel"

// The heap "Sonder" (heap type 5): 2 MB taken from MEM2 before main.
struct SonderHeap {
    SonderHeap();
    ~SonderHeap();
    unsigned char* m_pMemory;
    Heap* m_pHeap;
};
extern SonderHeap sonderHeap;

// The Sonder runtime's memory and trace hooks. Blocks whose class (the
// smallest power of two >= size + 4, at least 16) is at most 256 come from
// the heap's pools, larger ones from its tree, 16-aligned.
void* SonderMalloc(unsigned size);
void SonderFree(void* block);
void SonderLog(char* text, int level);
// The pool class SonderMalloc uses for size; 0 for a tree block.
unsigned SonderMallocClass(unsigned size);

class CSonderInterface {
public:
    // The workout clock record (CSound_WorkoutClock.h) and a voice file's
    // place inside "ALLVOICES.BIN" (CSound_VoiceIndex.h).
    using SWorkout = CSound::SWorkout;
    using SNonDlcVoiceHelper = CSound::SNonDlcVoiceHelper;

    // Sets up the audio hardware (AI, AX, MIX, compressor off).
    CSonderInterface();
    // Joins the worker (which shuts the event system and Sonder down).
    ~CSonderInterface();
    CSonderInterface(const CSonderInterface&) = delete;
    CSonderInterface& operator=(const CSonderInterface&) = delete;

    // --- Start-up and the worker ---
    // Starts the worker, waits for the bank, runs InitializeSubsystemsCb on
    // the worker and plays "Global/PreloadWii". Returns early (not ready)
    // when the worker has no driver and so no bank.
    void InitializeSubsystems(const CData::LocaInfo* loca);
    unsigned GetNumberOfChannels() const { return m_numChannels; }
    unsigned WorkerThread(const ThreadArgument& argument);
    HDIGDRIVER SonderAudioInit();
    void SoundbankInit();
    void InitializeSubsystemsCb(const CData::LocaInfo* loca);
    // One tick of the worker loop (after its sleep).
    void Tick();

    // --- Deferred calls ---
    // Hands functor to the worker; with wait, returns after it ran. A call
    // the event system refuses is retried every millisecond while the event
    // system runs; when it is not started, or the worker has ended, the
    // functor is deleted unrun and the caller goes on.
    void SendMessageToThread(Functor* functor, bool wait);
    // Tick step 3: runs, in the order sent, every call queued up to queued
    // (read before the processing began) or up to the latest "#" instance
    // of the batch, whatever became of the instances.
    void RunDeferredCalls(uint64_t queued);

    // --- Facade operations kept here ---
    void PlayUiSoundEvent(const char* event);
    void PlaylistAnalyzeStart();
    void PlaylistAnalyzeStop();
    void PlaylistAnalyzeStartCb() {}
    void PlaylistAnalyzeStopCb() {}
    int PlaylistGetSongsToAnalyze();
    void PlaylistGetSongsToAnalyzeCb(unsigned& result) { result = 0; }
    void PauseAll();
    void ResumeAll();
    bool IsMuted() const { return m_muted.load(); }
    void ResetMute() { m_muted.store(false); }
    void SetMasterVolume(float level);
    void SetMusicVolume(float percent) { m_musicVolume.store(percent / 100.0f); }
    void SetVoiceVolume(float percent) { m_voiceVolume.store(percent / 100.0f); }
    void RegisterOnSongChanged(Main::SongChangedCallback callback) { m_onSongChanged.store(callback); }
    void RegisterOnPlaylistAnalyzed(Main::PlainCallback callback) { m_onPlaylistAnalyzed.store(callback); }
    void RegisterOnStreamError(Main::PlainCallback callback) { m_onStreamError.store(callback); }
    void NewDLContent();
    void NewDLContentCb();

    // --- Workout clock and music ---
    float WorkoutInit(const CData::WorkoutInfo& workout, const CData::ClassInfo& info, bool restart);
    void WorkoutStart();
    void WorkoutStop();
    void WorkoutPause();
    void WorkoutResume();
    unsigned WorkoutGetCurrentMs() const;
    float WorkoutGetCurrentBeat() const;
    void WorkoutTryGetFirstExerciseMs(unsigned& start, unsigned& length, unsigned& maxCount) const;
    void MusicStart();
    void PlaylistPlayNext();
    void CoconutFix() { m_restartMusic.store(true); }
    void PlaylistGetAll(std::vector<SPublicPlaylist>& playlists);
    int PlaylistSetByIndex(int index);
    int PlaylistSetByName(String& name);
    void PlaylistGetCurrentSong(String& artist, String& title);

    void WorkoutInitCb_PrepareMusic(const CData::WorkoutInfo& workout, const CData::ClassInfo& info, bool restart);
    void WorkoutStartCb();
    void WorkoutStopCb();
    void WorkoutPauseCb();
    void WorkoutResumeCb();
    // PauseAll's and ResumeAll's part of them: the muting holds only what
    // was running when it began (a clock or voice the game had paused stays
    // paused), and gives back what it held without a new song: every sound
    // stood still with the clock, so the song playing is still on its bars.
    void MutePauseCb();
    void MuteResumeCb();
    void MusicPlay();
    void MusicStop();
    // Ends every song but the one playing (m_musicEventId): the songs that
    // fade out. At most one song plays and one fades at any time.
    void EndFadingSongs();
    void UpdateMusic();
    // Tick step 4; true when a new song became pending (its title copied).
    bool WatchMusic();
    void PlaylistPlayNextCb();
    void PlaylistGetAllCb(std::vector<SPublicPlaylist>& playlists);
    void PlaylistSetByIndexCb(unsigned index, unsigned& result);
    void PlaylistSetByNameCb(String& name, unsigned& result);
    void PlaylistGetCurrentSongCb(String& artist, String& title);
    // InitializeSubsystemsCb step 5; false when the playlist's name is missing.
    bool BuildPlaylist();
    // "Now" of the workout clock: SDR_ms_count() + 7,200,000.
    static uint32_t NowMs();

    // --- Trainer voice ---
    void PlayVoiceSoundEvent(const char* key);
    void PlayFitnesstestVoice(const char* key);
    void WorkoutSetVoiceDensity(unsigned density);
    void ResumeVoice();
    void GruselFixStoreMs();
    void GruselFixSetMs();
    bool PlayTrainerVoice(const char* name);
    // The same for a name the call owns (sent by PlayVoiceSoundEvent).
    void PlayTrainerVoiceCopy(String name) { PlayTrainerVoice(name.c_str()); }
    bool OpenVoiceStream(const char* path);
    void UpdateTrainerVoice();
    void WorkoutInitCb_PrepareVoice();
    void WorkoutSetVoiceDensityCb(unsigned density);
    // InitializeSubsystemsCb step 1 and the worker's end: the animation-link
    // index in m_pLinks.
    void CreateLinks(const CData::LocaInfo* loca);
    void DeleteLinks();
    // InitializeSubsystemsCb step 4: reads the index of m_allVoicesPath.
    void ReadVoiceIndex();
    static uint32_t VoiceKey(const char* name);

    // --- State, for the facade's getters and tests ---
    bool IsReady() const { return m_ready.load(); }
    bool IsSuspended() const { return m_suspended.load(); }
    SDSSOUNDBANK* GetBank() const { return m_hBank.load(); }
    HDIGDRIVER GetDriver() const { return m_hDriver.load(); }
    float GetMusicVolume() const { return m_musicVolume.load(); }
    float GetVoiceVolume() const { return m_voiceVolume.load(); }
    float GetMasterVolume() const { return m_masterVolume.load(); }
    Main::SongChangedCallback GetOnSongChanged() const { return m_onSongChanged.load(); }
    Main::PlainCallback GetOnPlaylistAnalyzed() const { return m_onPlaylistAnalyzed.load(); }
    Main::PlainCallback GetOnStreamError() const { return m_onStreamError.load(); }
    const SWorkout& GetWorkout() const { return *m_pWorkout; }
    HSTREAM GetVoiceStream() const { return m_hVoiceStream.load(); }
    uint32_t GetSelectedPlaylist() const { return m_selectedPlaylist; }
    const CAnimationLinks* GetLinks() const { return m_pLinks; }  // the worker's
    bool HasCallsQueued() const { return m_deferredCalls.AnyKept(); }  // sent and not yet run
    String GetFailedVoice() const;  // under the runtime's lock

private:
    const CData::LocaInfo* m_pLocaInfo = nullptr;
    std::atomic<SDSSOUNDBANK*> m_hBank{nullptr};
    Thread* m_pThread = nullptr;
    CAnimationLinks* m_pLinks = nullptr;
    SWorkout* m_pWorkout;
    std::atomic<HDIGDRIVER> m_hDriver{nullptr};
    uint32_t m_playingPlaylist = 0;
    uint32_t m_selectedPlaylist = 0;
    std::atomic<HSTREAM> m_hVoiceStream{nullptr};
    uint32_t m_storedVoiceMs = 0;
    String m_dlcVoiceDir;
    std::atomic<bool> m_restartMusic{false};
    std::atomic<float> m_musicVolume{0.6f};
    std::atomic<float> m_voiceVolume{1.0f};
    std::atomic<Main::SongChangedCallback> m_onSongChanged{nullptr};
    std::atomic<Main::PlainCallback> m_onStreamError{nullptr};
    std::atomic<Main::PlainCallback> m_onPlaylistAnalyzed{nullptr};
    uint32_t m_nextMusicMs = 0;
    uint64_t m_musicEventId = 0;
    SPublicPlaylist m_playlist;
    String m_playlistName;  // the text m_playlist's name points at
    char m_songTitle[100] = {};
    uint32_t m_numChannels = 2;
    uint8_t m_musicVariation = 0;
    String m_fitnessVoiceSection;  // under m_sectionLock: set on the worker, read by callers
    mutable std::mutex m_sectionLock;
    std::atomic<bool> m_suspended{false};
    std::atomic<bool> m_muted{false};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_voiceStarted{false};
    // Worker only: the muting paused the running clock, the playing voice.
    // The game's own pause or resume takes them over.
    bool m_muteHoldsClock = false;
    bool m_muteHoldsVoice = false;
    uint32_t m_mutedAtMs = 0;  // when the muting began; 0: not muted
    String m_failedVoice;
    String m_allVoicesPath;
    VoiceIndex m_voiceIndex;
    // Host additions: the master level last set (for the facade's getter),
    // the worker's start-up done (bank loaded or skipped), which
    // InitializeSubsystems waits for.
    std::atomic<float> m_masterVolume{1.0f};
    std::atomic<bool> m_workerStarted{false};
    // The event system runs (started on the driver, not yet shut down).
    std::atomic<bool> m_eventSystem{false};
    // Set by the destructor before it stops the worker: ends a bank retry.
    std::atomic<bool> m_stopping{false};
    // Calls sent to the worker and not yet run; closed at the worker's end.
    DeferredCalls m_deferredCalls;
};

}  // namespace CSound
