#include "sound/CSound_SonderInterface.h"

#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/core/FatalError.h"
#include "base/files/FileSystem.h"
#include "base/files/StdFile.h"
#include "base/files/StdFileImpl.h"
#include "base/memory/MemoryHint.h"
#include "base/threads/Thread.h"
#include "platform/audio/AI.h"
#include "platform/audio/AudioHost.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/sonder/SonderDsp.h"
#include "platform/sonder/SonderLock.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderOutput.h"
#include "platform/sonder/SonderProvider.h"
#include "platform/sonder/SonderStartup.h"
#include "platform/sonder/SonderTrace.h"
#include "sound/CSound_Functor.h"
#include "sound/CSound_LocaQueries.h"
#include "sound/events/EventQueue.h"
#include "sound/events/SonderEvents.h"
#include "sound/events/SoundBank.h"
#include "sound/vorna/VornAudioStream.h"

namespace CSound {

const char* const s_SoundbankUiName = "/SOUNDBANKS/UI.SDSBNK";
const char* const s_Artist = "Ondravel";

namespace {

// What travels with a deferred call's "#" sound instance: the call's number
// (DeferredCalls keeps the functor and the waiter's pending flag).
struct Payload {
    uint64_t number;
};
static_assert(sizeof(Payload) == 8);

constexpr auto BankRetryPause = std::chrono::milliseconds(10);
constexpr auto HeadlessBankLimit = std::chrono::seconds(10);

void SleepMs(unsigned ms) { OSSleepTicks(OSMillisecondsToTicks(ms)); }

// The worker's thread, so that waiting calls made on it can be caught.
std::atomic<OSThread*> s_WorkerThread{nullptr};

}  // namespace

void Empty() {}

CSonderInterface::CSonderInterface() : m_pWorkout(new SWorkout) {
    AIInit(nullptr);
    AXInit();
    MIXInit();
    AXSetCompressor(0);
}

CSonderInterface::~CSonderInterface() {
    m_stopping.store(true);
    if (m_pThread != nullptr) {
        m_pThread->running.store(false);
        Thread::Join(m_pThread->osThread);
        delete m_pThread;
        m_pThread = nullptr;
    }
    delete m_pWorkout;
    m_pWorkout = nullptr;
    m_voiceIndex.Clear();
}

// ---------------------------------------------------------------- start-up

void CSonderInterface::InitializeSubsystems(const CData::LocaInfo* loca) {
    {
        const MemoryHint hint(1, 0);
        m_pThread = new Thread(Thread::Body(this, &CSonderInterface::WorkerThread), nullptr, 16, 0, 1,
                               "CSound WorkerThread");
    }
    // Without a driver the worker has no event system and loads no bank: the
    // system stays not ready instead of waiting for ever.
    while (m_hBank.load() == nullptr) {
        if (m_workerStarted.load() && m_hBank.load() == nullptr) return;
        SleepMs(10);
    }
    SendMessageToThread(DeferCall(this, &CSonderInterface::InitializeSubsystemsCb, loca), true);
    PlayUiSoundEvent("Global/PreloadWii");
}

unsigned CSonderInterface::WorkerThread(const ThreadArgument& argument) {
    s_WorkerThread.store(OSGetCurrentThread());
    AudioHostWorkerBegin();
    m_hDriver.store(SonderAudioInit());
    if (m_eventSystem.load()) SoundbankInit();
    m_workerStarted.store(true);
    while (argument.thread->running.load()) Tick();
    // Calls sent after the last tick took its calls (a reset mutes, then
    // shuts down at once) still run, so none is left unrun and never freed;
    // later ones are refused.
    const uint64_t queued = m_deferredCalls.LastQueued();
    if (SonderBeginEventQueueProcessing()) {
        RunDeferredCalls(queued);
        SonderCompleteEventQueueProcessing();
    }
    m_deferredCalls.Close();

    DeleteLinks();
    m_eventSystem.store(false);
    SonderShutdownEventSystem();
    {
        // The voice stream goes before its driver; the facade's fixes take the lock.
        const SonderLock lock;
        SDR_close_stream(m_hVoiceStream.exchange(nullptr));
    }
    // The driver ends with the runtime: the output stops pulling it.
    if (HDIGDRIVER driver = m_hDriver.exchange(nullptr)) SDR_close_digital_driver(driver);
    SDR_shutdown();
    SDR_mem_use_malloc(nullptr);
    SDR_mem_use_free(nullptr);
    AudioHostWorkerEnd();
    s_WorkerThread.store(nullptr);
    return 0;
}

HDIGDRIVER CSonderInterface::SonderAudioInit() {
    PRB_load_static_provider_library(VornADec_PRB_Main, "VornADec");
    PRB_load_static_provider_library(DSP_PRB_Main, "DSP");
    SDR_mem_use_malloc(&SonderMalloc);
    SDR_mem_use_free(&SonderFree);
    SDR_register_trace_callback(&SonderLog, 0);
    SDR_set_preference(0, 0);
    SDR_startup();
    HDIGDRIVER driver = SDR_open_digital_driver(32028, 16, m_numChannels, 0);
    if (driver != nullptr) {
        SDR_start_output(driver, 1);
        // A failure leaves the event system down; every tick then reports it.
        m_eventSystem.store(SonderStartupEventSystem(driver, 0, nullptr, 0) != 0);
    }
    return driver;
}

void CSonderInterface::SoundbankInit() {
    const MemoryHint hint(1, 0);
    const String path = FileSystem::Instance()->DecodePath("[SOUND_BASE]") + s_SoundbankUiName;
    StdFile file(path.c_str(), File::FILE_ACCESS_READ);
    alignas(32) unsigned char buffer[32];
    const auto start = std::chrono::steady_clock::now();
    SDSSOUNDBANK* bank = nullptr;
    // The disc may be unavailable for a while: retry, paced; a headless run
    // gives up (no person can fix the disc). A bank the Sonder heap cannot
    // hold is no disc error and stays so: it is refused, and the game plays
    // without sound as without a driver.
    while (bank == nullptr) {
        if (file.IsValid()) file.Read(buffer, sizeof buffer);
        bank = SonderAddSoundBank(path.c_str());
        if (bank != nullptr) break;
        if (SDR_soundbank_result() == BANK_OUT_OF_MEMORY) {
            std::fprintf(stderr, "Sound: no room for the sound bank %s in the Sonder heap; no sounds\n", path.c_str());
            break;
        }
        // Leaving (reset, power): the disc is no longer waited for.
        if (m_stopping.load() || StdFileImpl::HeldReadsEnded()) break;
        if (HostGetOptions().headless && std::chrono::steady_clock::now() - start >= HeadlessBankLimit) {
            FatalError("The sound bank %s cannot be loaded", path.c_str());
            break;
        }
        std::this_thread::sleep_for(BankRetryPause);
    }
    file.Close();
    m_hBank.store(bank);
}

void CSonderInterface::InitializeSubsystemsCb(const CData::LocaInfo* loca) {
    m_pLocaInfo = loca;
    CreateLinks(loca);
    String language = LocaQueries::GetUsedLanguage(loca);
    language.ToUpper();
    if (language.Length() == 0) return;
    const FileSystem* files = FileSystem::Instance();
    m_dlcVoiceDir = files->DecodePath("[DLC]/SOUND/LOCALIZED/") + language + "/";
    m_allVoicesPath = files->DecodePath("[SOUND_BASE]") + "/LOCALIZED/" + language + "/ALLVOICES.BIN";
    ReadVoiceIndex();
    if (!BuildPlaylist()) return;
    m_ready.store(true);
}

// ---------------------------------------------------------------- the tick

void CSonderInterface::Tick() {
    if (!AudioHostWorkerSleep()) return;  // nothing due: the loop checks for a stop
    // Every call queued by now is consumed by this processing, if it begins.
    const uint64_t queued = m_deferredCalls.LastQueued();
    if (!SonderBeginEventQueueProcessing()) {
        if (Main::PlainCallback onError = m_onStreamError.load()) {
            m_suspended.store(true);
            onError();
        }
        // The failed event was dropped and the events behind it wait for the
        // next tick; a call still kept (its caller may wait for it) asks for
        // that tick now: a headless run wakes the worker for nothing else.
        // Each failed tick drops an event, so the call's own turn comes.
        if (m_deferredCalls.AnyKept()) AudioHostWakeWorker();
        return;
    }
    RunDeferredCalls(queued);
    const bool songChanged = WatchMusic();
    SonderCompleteEventQueueProcessing();
    if (songChanged) {
        if (Main::SongChangedCallback onSong = m_onSongChanged.load()) {
            const SonderLock lock;
            onSong(SPublicSong{s_Artist, m_songTitle, false, false});
        }
    }
    if (!m_suspended.load()) {
        UpdateMusic();
        if (m_pWorkout->clockStartMs.load() != 0) UpdateTrainerVoice();
    }
}

// ---------------------------------------------------------------- deferred calls

void CSonderInterface::SendMessageToThread(Functor* functor, bool wait) {
    assert(!(wait && OSGetCurrentThread() == s_WorkerThread.load()) && "a waiting sound call on the sound worker");
    std::atomic<uint8_t> pending{uint8_t(wait ? 1 : 0)};
    for (;;) {
        const DeferredCalls::Posted posted =
            m_deferredCalls.Add(functor, wait ? &pending : nullptr, [this](uint64_t number) {
                Payload payload{number};
                return SonderStartSoundInstance(m_hBank.load(), "#", 0, 0, "#", &payload, sizeof payload, 0) != 0;
            });
        if (posted == DeferredCalls::Posted::Queued) break;
        // Refused: a full queue drains while the event system runs; without
        // it (or the bank), or after the worker's end, the call can never run,
        // so it is dropped.
        if (posted == DeferredCalls::Posted::Closed || !m_eventSystem.load() || m_hBank.load() == nullptr) {
            delete functor;
            return;
        }
        SleepMs(1);
    }
    // Run at once (at the unchanged clock), not at the next step.
    AudioHostWakeWorker();
    if (!wait) return;
    while (pending.load() != 0) SleepMs(1);
}

void CSonderInterface::RunDeferredCalls(uint64_t queued) {
    // The "#" instances of this batch, in any state: one that a stop in the
    // same batch completed still tells that its call is due.
    uint64_t through = queued;
    s32 cursor = -1;
    SOUND_INSTANCE_INFO info{};
    while (SonderEnumerateSoundInstances(&cursor, 0, "#", 0, &info)) {
        if (info.payload == nullptr || info.payloadSize != s32(sizeof(Payload))) continue;
        Payload payload;
        std::memcpy(&payload, info.payload, sizeof payload);
        if (payload.number > through) through = payload.number;
    }
    // Calls are numbered in queue order: every call up to the latest one
    // consumed is due, also one whose message the batch did not keep.
    m_deferredCalls.RunThrough(through);
}

// ---------------------------------------------------------------- facade operations

void CSonderInterface::PlayUiSoundEvent(const char* event) {
    SDSSOUNDBANK* bank = m_hBank.load();
    if (bank == nullptr || event == nullptr) return;
    if (const char* text = SonderFindEvent(bank, event)) SonderEnqueueEvent(text, nullptr, 0, 0, 0);
}

void CSonderInterface::PlaylistAnalyzeStart() {
    PlayUiSoundEvent("UI/Clock");
    SendMessageToThread(DeferCall(this, &CSonderInterface::PlaylistAnalyzeStartCb), false);
}

void CSonderInterface::PlaylistAnalyzeStop() {
    PlayUiSoundEvent("UI/ClockStop");
    SendMessageToThread(DeferCall(this, &CSonderInterface::PlaylistAnalyzeStopCb), false);
}

int CSonderInterface::PlaylistGetSongsToAnalyze() {
    unsigned result = 0;
    SendMessageToThread(DeferCall(this, &CSonderInterface::PlaylistGetSongsToAnalyzeCb, result), true);
    return int(result);
}

void CSonderInterface::PauseAll() {
    const bool wasMuted = m_muted.load();
    if (!wasMuted && m_hBank.load() != nullptr && m_ready.load()) {
        m_suspended.store(true);
        m_muted.store(true);
        PlayUiSoundEvent("Global/PauseAll");
        SendMessageToThread(DeferCall(this, &CSonderInterface::MutePauseCb), false);
    }
    if (wasMuted) {
        // The worker closes and replaces the stream under the runtime lock:
        // the handle is only good while that lock is held.
        const SonderLock lock;
        if (HSTREAM voice = m_hVoiceStream.load()) SDR_pause_stream(voice, 1);
    }
}

void CSonderInterface::ResumeAll() {
    if (m_hBank.load() == nullptr || !m_ready.load()) return;
    m_suspended.store(false);
    m_muted.store(false);
    PlayUiSoundEvent("Global/ResumeAll");
    SendMessageToThread(DeferCall(this, &CSonderInterface::MuteResumeCb), true);
}

void CSonderInterface::SetMasterVolume(float level) {
    m_masterVolume.store(level);
    if (HDIGDRIVER driver = m_hDriver.load()) SDR_set_digital_master_volume_level(driver, level);
}

void CSonderInterface::NewDLContent() {
    SendMessageToThread(DeferCall(this, &CSonderInterface::NewDLContentCb), false);
}

float CSonderInterface::WorkoutInit(const CData::WorkoutInfo& workout, const CData::ClassInfo& info, bool restart) {
    SendMessageToThread(DeferCall(this, &CSonderInterface::WorkoutInitCb_PrepareMusic, workout, info, restart), true);
    SendMessageToThread(DeferCall(this, &CSonderInterface::WorkoutInitCb_PrepareVoice), false);
    return m_pWorkout->tempo.load();
}

void CSonderInterface::WorkoutStart() {
    SendMessageToThread(DeferCall(this, &CSonderInterface::WorkoutStartCb), true);
}

void CSonderInterface::WorkoutStop() {
    SendMessageToThread(DeferCall(this, &CSonderInterface::WorkoutStopCb), false);
}

void CSonderInterface::WorkoutPause() {
    if (m_hBank.load() == nullptr) return;
    SendMessageToThread(DeferCall(this, &CSonderInterface::WorkoutPauseCb), false);
}

void CSonderInterface::WorkoutResume() {
    if (m_hBank.load() == nullptr) return;
    SendMessageToThread(DeferCall(this, &CSonderInterface::WorkoutResumeCb), false);
}

void CSonderInterface::MusicStart() {
    SendMessageToThread(DeferCall(this, &CSonderInterface::MusicPlay), false);
}

void CSonderInterface::PlaylistPlayNext() {
    if (m_hBank.load() == nullptr) return;
    SendMessageToThread(DeferCall(this, &CSonderInterface::PlaylistPlayNextCb), false);
}

void CSonderInterface::PlaylistGetAll(std::vector<SPublicPlaylist>& playlists) {
    SendMessageToThread(DeferCall(this, &CSonderInterface::PlaylistGetAllCb, playlists), true);
}

int CSonderInterface::PlaylistSetByIndex(int index) {
    unsigned result = 0;
    SendMessageToThread(DeferCall(this, &CSonderInterface::PlaylistSetByIndexCb, unsigned(index), result), true);
    return 0;
}

int CSonderInterface::PlaylistSetByName(String& name) {
    unsigned result = 0;
    SendMessageToThread(DeferCall(this, &CSonderInterface::PlaylistSetByNameCb, name, result), true);
    return 0;
}

void CSonderInterface::PlaylistGetCurrentSong(String& artist, String& title) {
    SendMessageToThread(DeferCall(this, &CSonderInterface::PlaylistGetCurrentSongCb, artist, title), true);
}

void CSonderInterface::WorkoutSetVoiceDensity(unsigned density) {
    SendMessageToThread(DeferCall(this, &CSonderInterface::WorkoutSetVoiceDensityCb, density), false);
}

}  // namespace CSound
