// The trainer voice: its archive index, the one voice stream, the timeline
// played 300 ms ahead, the density, and the facade's voice operations.
#include "base/files/FileSystem.h"
#include "platform/os/OSThread.h"
#include "platform/sonder/SonderLock.h"
#include "platform/sonder/SonderSample.h"
#include "sound/CSound_AnimationLinks.h"
#include "sound/CSound_Functor.h"
#include "sound/CSound_SonderInterface.h"
#include "sound/CSound_VoiceArchive.h"
#include "sound/CSound_WorkoutClock.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/SectionInfo.h"
#include "workout/data/WorkoutInfo.h"

namespace CSound {
namespace {

constexpr s32 kVoiceStreamBytes = 0x100000;
constexpr u32 kVoiceLeadMs = 300;  // lines start this much before their place
constexpr s32 kStreamDone = 2;
constexpr s32 kStreamPlaying = 4;

}  // namespace

uint32_t CSonderInterface::VoiceKey(const char* name) { return VoiceArchive::Key(name); }

void CSonderInterface::CreateLinks(const CData::LocaInfo* loca) { m_pLinks = new CAnimationLinks(loca); }

void CSonderInterface::DeleteLinks() {
    delete m_pLinks;
    m_pLinks = nullptr;
}

void CSonderInterface::NewDLContentCb() {
    // The old index unmounts its archive before the new one mounts it again.
    DeleteLinks();
    CreateLinks(m_pLocaInfo);
}

String CSonderInterface::GetFailedVoice() const {
    const SonderLock lock;
    return m_failedVoice;
}

void CSonderInterface::ReadVoiceIndex() { VoiceArchive::ReadIndex(m_allVoicesPath.c_str(), m_voiceIndex); }

// --- Facade side (calling thread) ---

void CSonderInterface::PlayVoiceSoundEvent(const char* key) {
    CData::SectionInfo line;
    if (m_pLocaInfo == nullptr || !m_pLocaInfo->CopyRndSectionInfo(key, line)) return;
    // The call carries its own copy of the name: a language loaded before the
    // worker runs it may replace the line's texts.
    SendMessageToThread(DeferCall(this, &CSonderInterface::PlayTrainerVoiceCopy, line.wav), false);
}

void CSonderInterface::PlayFitnesstestVoice(const char* key) {
    String section;
    {
        const std::lock_guard<std::mutex> lock(m_sectionLock);
        section = m_fitnessVoiceSection;
    }
    PlayVoiceSoundEvent((section + String(key)).c_str());
}

void CSonderInterface::ResumeVoice() {
    {
        const SonderLock lock;
        const HSTREAM voice = m_hVoiceStream.load();
        if (voice != nullptr && m_voiceStarted) SDR_pause_stream(voice, 0);
    }
    {
        const SonderLock lock;
        if (m_failedVoice.Length() == 0) return;
    }
    // After the worker's current tick, retry the file that failed. The name
    // is read again after that tick, under the lock the open holds: a line
    // the worker played meanwhile cleared it, and is not replaced.
    SendMessageToThread(DeferCall(&Empty), true);
    const SonderLock lock;
    const String failed = m_failedVoice;
    if (failed.Length() == 0) return;
    OpenVoiceStream(failed.c_str());
}

void CSonderInterface::GruselFixStoreMs() {
    const SonderLock lock;
    const HSTREAM voice = m_hVoiceStream.load();
    if (voice != nullptr) m_storedVoiceMs = u32(SDR_stream_position(voice));
}

void CSonderInterface::GruselFixSetMs() {
    const SonderLock lock;
    const HSTREAM voice = m_hVoiceStream.load();
    if (voice != nullptr) SDR_set_stream_position(voice, s32(m_storedVoiceMs));
}

// --- Worker side ---

bool CSonderInterface::OpenVoiceStream(const char* path) {
    // Opened and published under the runtime's lock: the facade's fixes
    // use the stream from other threads.
    const SonderLock lock;
    // There is one voice stream: one still open (a retry after a line) is
    // closed, never left playing unreachable.
    SDR_close_stream(m_hVoiceStream.exchange(nullptr));
    const HSTREAM voice = SDR_open_stream(m_hDriver.load(), path, kVoiceStreamBytes);
    m_hVoiceStream = voice;
    if (voice == nullptr) {
        m_failedVoice = path;
        return false;
    }
    const float volume = m_voiceVolume;
    SDR_set_sample_volume_levels(SDR_stream_sample_handle(voice), volume, volume);
    SDR_start_stream(voice);
    m_voiceStarted = true;
    m_failedVoice = String();
    return true;
}

bool CSonderInterface::PlayTrainerVoice(const char* name) {
    const SonderLock lock;
    if (name == nullptr) {
        m_failedVoice = String();
        return false;
    }
    if (m_hVoiceStream.load() != nullptr && SDR_stream_status(m_hVoiceStream.load()) == kStreamPlaying) {
        m_failedVoice = String();  // the playing line goes on
        return false;
    }
    SDR_close_stream(m_hVoiceStream.load());
    m_hVoiceStream = nullptr;
    const String dlcPath = m_dlcVoiceDir + String(name) + String(".VORNA");
    if (OpenVoiceStream(dlcPath.c_str())) return true;
    const SNonDlcVoiceHelper* entry = m_voiceIndex.Find(VoiceArchive::Key(name));
    if (entry == nullptr) {
        m_failedVoice = String();
        return false;
    }
    return OpenVoiceStream(VoiceArchive::SubFileName(m_allVoicesPath, *entry).c_str());
}

void CSonderInterface::UpdateTrainerVoice() {
    if (m_pLinks == nullptr) return;
    const u32 t = WorkoutGetCurrentMs() + kVoiceLeadMs;
    const HSTREAM voice = m_hVoiceStream.load();
    // Without a stream (none yet, or the last open failed) nothing is done.
    if (voice == nullptr || SDR_stream_status(voice) != kStreamDone) return;
    if (m_pLinks->GetNextVoiceStart() > t) return;
    // Lines that came due while another played are passed over.
    PlayTrainerVoice(m_pLinks->TryGetWorkoutVoiceWav(t));
}

void CSonderInterface::WorkoutInitCb_PrepareVoice() {
    SWorkout& w = *m_pWorkout;
    if (m_pLinks == nullptr || w.pWorkoutInfo == nullptr) return;
    m_pLinks->PrepareWorkoutLinks(*w.pWorkoutInfo, w.voiceSpacingMs, w.tempo, w.mood, w.restarted);
    if (w.clockStartMs != 0 || m_pLocaInfo == nullptr) return;
    CData::SectionInfo intro;
    if (m_pLocaInfo->CopyRndSectionInfo(String("TalkWorkout") + w.pWorkoutInfo->workoutID, intro)) {
        PlayTrainerVoice(intro.wav.c_str());
    }
}

void CSonderInterface::WorkoutSetVoiceDensityCb(unsigned density) {
    SWorkout& w = *m_pWorkout;
    const u32 spacing = WorkoutClock::VoiceSpacingMs(density);
    if (spacing == w.voiceSpacingMs) return;
    w.voiceSpacingMs = spacing;
    if (w.clockStartMs == 0) return;
    // A running workout gets a new timeline; its intro is not played again
    // (the clock runs).
    if (w.pausedMs == 0) {
        WorkoutPauseCb();
        WorkoutInitCb_PrepareVoice();
        WorkoutResumeCb();
    } else {
        WorkoutInitCb_PrepareVoice();
    }
}

}  // namespace CSound
