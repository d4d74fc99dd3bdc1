// The sound system's workout clock, music and playlist (worker members and
// the facade operations that send them).
#include <cstdio>
#include <memory>

#include "platform/sonder/SonderLock.h"
#include "platform/sonder/SonderSample.h"
#include "platform/sonder/SonderTime.h"
#include "sound/CSound_Functor.h"
#include "sound/CSound_LocaQueries.h"
#include "sound/CSound_SonderInterface.h"
#include "sound/CSound_WorkoutClock.h"
#include "sound/events/EventQueue.h"
#include "sound/events/SonderEvents.h"
#include "sound/events/SoundBank.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/WorkoutInfo.h"

namespace CSound {
namespace {

constexpr u32 kPlaylistSongs = 100;

// The definition the clock plays, the worker's own copy: the game deletes its
// definition when the workout state exits, while calls queued ahead of the
// stop (a voice density change) still build the timeline from it. Freed when
// the workout stops, or with the worker.
thread_local std::unique_ptr<const CData::WorkoutInfo> t_playedWorkout;

// "<prefix><digit>", the digit of a variation 0..2.
String WithVariation(const String& prefix, u8 variation) {
    const char digit[2] = {char('0' + variation % 10), '\0'};
    String name(prefix);
    name.Append(digit);
    return name;
}

}  // namespace

uint32_t CSonderInterface::NowMs() { return WorkoutClock::Now(); }

// --- Clock queries (calling thread) ---

unsigned CSonderInterface::WorkoutGetCurrentMs() const { return WorkoutClock::CurrentMs(*m_pWorkout, NowMs()); }

float CSonderInterface::WorkoutGetCurrentBeat() const {
    const u32 now = NowMs();
    return WorkoutClock::CurrentBeat(*m_pWorkout, now, NowMs());
}

void CSonderInterface::WorkoutTryGetFirstExerciseMs(unsigned& start, unsigned& length, unsigned& maxCount) const {
    u32 s = 0, l = 0, m = 0;
    WorkoutClock::FirstExerciseMs(*m_pWorkout, s, l, m);
    start = s;
    length = l;
    maxCount = m;
}

// --- Worker side ---

void CSonderInterface::WorkoutInitCb_PrepareMusic(const CData::WorkoutInfo& workout, const CData::ClassInfo& info,
                                                  bool restart) {
    SWorkout& w = *m_pWorkout;
    w.restarted = restart;
    w.firstExerciseBeat = 0;
    w.firstExerciseBeats = 0;
    w.firstExerciseMaxCount = 0;
    if (workout.workoutID.StartsWith("ft_")) {
        // An unknown test keeps the previous mood.
        if (const SFitnessTest* test = WorkoutClock::FindFitnessTest(workout.workoutID)) {
            const std::lock_guard<std::mutex> lock(m_sectionLock);
            m_fitnessVoiceSection = test->voiceSection;
            w.mood = test->mood;
            w.firstExerciseBeat = test->firstExerciseBeat;
            w.firstExerciseBeats = test->firstExerciseBeats;
            w.firstExerciseMaxCount = test->maxCount;
        }
    } else {
        w.mood = info.music;
    }
    // The caller's definition may go before the calls that read it here.
    std::unique_ptr<const CData::WorkoutInfo> copy(new CData::WorkoutInfo(workout));
    w.pWorkoutInfo = copy.get();
    t_playedWorkout = std::move(copy);
    m_playingPlaylist = m_selectedPlaylist;
    if (m_playingPlaylist != 0) m_playingPlaylist = 0;
    // The workout's own rule: a baseBPM that is no usable tempo plays at 120.
    WorkoutClock::Prepare(w, workout.PlayTempo(), NowMs());
    m_restartMusic = true;
}

void CSonderInterface::WorkoutStartCb() {
    const u32 now = NowMs();
    WorkoutClock::Start(*m_pWorkout, now, NowMs());
    if (m_suspended.exchange(false)) m_restartMusic = true;
}

void CSonderInterface::WorkoutStopCb() {
    // Nothing builds a timeline after the stop: the next workout brings its own.
    m_pWorkout->pWorkoutInfo = nullptr;
    t_playedWorkout.reset();
    if (!WorkoutClock::Stop(*m_pWorkout)) return;
    m_playingPlaylist = 0;
    m_restartMusic = true;
    const SonderLock lock;
    SDR_close_stream(m_hVoiceStream.load());
    m_voiceStarted = false;
    m_hVoiceStream = nullptr;
}

void CSonderInterface::WorkoutPauseCb() {
    m_muteHoldsClock = m_muteHoldsVoice = false;
    {
        const SonderLock lock;
        const HSTREAM voice = m_hVoiceStream.load();
        if (voice != nullptr && SDR_stream_status(voice) == 4) SDR_pause_stream(voice, 1);
    }
    WorkoutClock::Pause(*m_pWorkout, NowMs());
}

void CSonderInterface::WorkoutResumeCb() {
    m_muteHoldsClock = m_muteHoldsVoice = false;
    {
        const SonderLock lock;
        const HSTREAM voice = m_hVoiceStream.load();
        if (voice != nullptr && SDR_stream_status(voice) == 8) SDR_pause_stream(voice, 0);
    }
    // The song played on through the pause, off the clock's bars now: the
    // next one starts on a bar.
    if (WorkoutClock::Resume(*m_pWorkout, NowMs())) m_restartMusic = true;
}

void CSonderInterface::MutePauseCb() {
    m_mutedAtMs = NowMs();
    // Everything stands still now, a fade with the rest: a song on its way
    // out leaves here, unheard, and the end of the muting brings back only
    // the song that plays.
    EndFadingSongs();
    {
        const SonderLock lock;
        const HSTREAM voice = m_hVoiceStream.load();
        if (voice != nullptr && SDR_stream_status(voice) == 4) {
            SDR_pause_stream(voice, 1);
            m_muteHoldsVoice = true;
        }
    }
    SWorkout& w = *m_pWorkout;
    if (w.clockStartMs != 0 && w.pausedMs == 0) {
        WorkoutClock::Pause(w, NowMs());
        m_muteHoldsClock = true;
    }
}

void CSonderInterface::MuteResumeCb() {
    if (m_muteHoldsVoice) {
        const SonderLock lock;
        const HSTREAM voice = m_hVoiceStream.load();
        if (voice != nullptr && SDR_stream_status(voice) == 8) SDR_pause_stream(voice, 0);
    }
    const u32 now = NowMs();
    if (m_muteHoldsClock) WorkoutClock::Resume(*m_pWorkout, now);
    m_muteHoldsClock = m_muteHoldsVoice = false;
    // The song stood still as long: it is due that much later.
    if (m_mutedAtMs != 0) m_nextMusicMs += now - m_mutedAtMs;
    m_mutedAtMs = 0;
}

void CSonderInterface::MusicPlay() {
    const SWorkout& w = *m_pWorkout;
    const u32 clockStart = w.clockStartMs;
    // While the clock runs a song starts only just before a bar; the flag
    // stays raised so the next tick tries again.
    if (clockStart != 0 && !WorkoutClock::InBarWindow(SDR_ms_count(), clockStart, w.barMs)) return;
    m_musicVariation = WorkoutClock::NextVariation(m_musicVariation);
    const String name = WithVariation(String("Music/") + w.mood, m_musicVariation);
    SDSSOUNDBANK* bank = m_hBank.load();
    const char* text = bank != nullptr ? SonderFindEvent(bank, name.c_str()) : nullptr;
    m_musicEventId = text != nullptr ? SonderEnqueueEvent(text, nullptr, 0, 0, 0) : 0;
    m_restartMusic = false;
}

void CSonderInterface::EndFadingSongs() {
    s32 cursor = -1;
    SOUND_INSTANCE_INFO info{};
    while (SonderEnumerateSoundInstances(&cursor, SOUND_PENDING | SOUND_PLAYING, "WorkoutMusic", 0, &info) != 0) {
        if (info.eventId != m_musicEventId) SonderStopSoundInstances("WorkoutMusic", info.soundId);
    }
}

void CSonderInterface::MusicStop() {
    if (m_musicEventId == 0) return;
    // One song fades at a time: one still fading from an earlier restart
    // ends before the song playing begins to.
    EndFadingSongs();
    // The fade group of the song playing.
    SDSSOUNDBANK* bank = m_hBank.load();
    const String name = WithVariation("MusicControl/FadeAndStopGrp", m_musicVariation);
    if (const char* text = bank != nullptr ? SonderFindEvent(bank, name.c_str()) : nullptr) {
        SonderEnqueueEvent(text, nullptr, 0, 0, 0);
    }
    m_musicEventId = 0;
}

void CSonderInterface::UpdateMusic() {
    if (!m_restartMusic) return;
    MusicStop();
    MusicPlay();
}

bool CSonderInterface::WatchMusic() {
    s32 cursor = -1;
    SOUND_INSTANCE_INFO info{};
    if (SonderEnumerateSoundInstances(&cursor, 0, "WorkoutMusic", m_musicEventId, &info) == 0) return false;
    SDSSOUNDBANK* bank = m_hBank.load();
    SWorkout& w = *m_pWorkout;
    bool songChanged = false;
    if (info.state == SOUND_PENDING) {
        SDR_apply_sound_preset(info.sample, bank, "Ramps/Down0");
        if (m_onSongChanged.load() != nullptr) {
            WorkoutClock::CopySongTitle(info.name, m_songTitle);
            songChanged = true;
        }
        const u32 length = WorkoutClock::SongLengthSeconds(info.name);
        if (w.musicStartMs != 0) {
            SDR_set_sample_playback_rate_factor(info.sample, w.tempo / w.musicTempo);
            m_nextMusicMs = WorkoutClock::NextMusicMsWorkout(NowMs(), length, w.musicTempo, w.tempo);
            if (w.clockStartMs == 0) {
                // Before the workout starts the grid follows the song playing.
                SDR_apply_sound_preset(info.sample, bank, "Ramps/Up8000");
                w.musicStartMs = NowMs();
            } else {
                SDR_apply_sound_preset(info.sample, bank, "Ramps/Up20");
            }
        } else {
            SDR_apply_sound_preset(info.sample, bank, "Ramps/Up100");
            m_nextMusicMs = WorkoutClock::NextMusicMsMenu(NowMs(), length);
        }
    } else if (info.state == SOUND_COMPLETE) {
        if (m_playingPlaylist == 0 && !m_suspended) m_restartMusic = true;
    } else if (info.state == SOUND_PLAYING) {
        if (info.stream != nullptr && SDR_stream_error(info.stream) != 0) {
            SonderStopSoundInstances("", 0);
            if (Main::PlainCallback onError = m_onStreamError.load()) {
                m_suspended = true;
                onError();
            }
        }
        // While muted the song stands still: it is not due (the muting's end
        // moves its time on).
        if (!m_suspended && m_nextMusicMs < NowMs()) m_restartMusic = true;
    }
    const float volume = m_musicVolume;
    SDR_set_sample_volume_levels(info.sample, volume, volume);
    return songChanged;
}

void CSonderInterface::PlaylistPlayNextCb() { m_restartMusic = true; }

void CSonderInterface::PlaylistGetAllCb(std::vector<SPublicPlaylist>& playlists) {
    playlists.clear();
    playlists.push_back(m_playlist);
}

void CSonderInterface::PlaylistSetByIndexCb(unsigned index, unsigned& result) {
    m_selectedPlaylist = index;
    const bool running = m_pWorkout->clockStartMs != 0;
    if (index != 0) {
        result = 0;
        if (running) index = 0;  // the one playlist there is
    }
    if (running && index != m_playingPlaylist) {
        m_playingPlaylist = index;
        m_restartMusic = true;
    }
}

void CSonderInterface::PlaylistSetByNameCb(String& name, unsigned& result) {
    unsigned index = 0;
    if (name.Length() != 0) {
        std::vector<SPublicPlaylist> all;
        PlaylistGetAllCb(all);
        for (unsigned i = 0; i < all.size(); ++i) {
            if (name.Compare(all[i].name != nullptr ? all[i].name : "") == 0) {
                index = i;
                break;
            }
        }
    }
    PlaylistSetByIndexCb(index, result);
}

void CSonderInterface::PlaylistGetCurrentSongCb(String& artist, String& title) {
    artist = s_Artist;
    title.CopyFrom(m_songTitle, WorkoutClock::kTitleBytes - 1);
}

bool CSonderInterface::BuildPlaylist() {
    // The name is kept here, copied under the localisation's lock: a language
    // loaded later may replace the text it came from.
    if (!LocaQueries::CopyTranslationFromKey(m_pLocaInfo, "OverlayOptions_playlist_ingame", m_playlistName)) {
        return false;
    }
    m_playlist.name = m_playlistName.c_str();
    m_playlist.songs.assign(kPlaylistSongs, SPublicSong{s_Artist, "Song", true, true});
    return true;
}

}  // namespace CSound
