// Stand-in bodies of the workout clock, music, trainer voice and animation
// links, until their own files land (delete this file with them).
//
// Lacks: music, voice lines, link files and the bar grid. What it keeps: the
// clock record (WorkoutInit sets the tempo and bar, WorkoutStart starts the
// clock at once, Stop, Pause and Resume as the record says) read on the
// caller's thread, and the built-in playlist.
#include "platform/sonder/SonderTime.h"
#include "sound/CSound_LocaQueries.h"
#include "sound/CSound_SonderInterface.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"

namespace CSound {

uint32_t CSonderInterface::NowMs() { return SDR_ms_count() + 7200000u; }

// now is read before the start, so a start stored in between by another thread is not below it and
// gives 0 instead of a wrapped difference. A stopped clock, with start 0, returns now itself.
unsigned CSonderInterface::WorkoutGetCurrentMs() const {
    const uint32_t now = NowMs();
    const uint32_t start = m_pWorkout->clockStartMs.load();
    if (start >= now) return 0;
    const uint32_t paused = m_pWorkout->pausedMs.load();
    return paused != 0 ? paused : now - start;
}

// Built on WorkoutGetCurrentMs, so the beat freezes during a pause too. At 120 BPM, 1500 ms are
// beat 3.
float CSonderInterface::WorkoutGetCurrentBeat() const {
    return m_pWorkout->tempo.load() / 60000.0f * float(WorkoutGetCurrentMs());
}

void CSonderInterface::WorkoutTryGetFirstExerciseMs(unsigned& start, unsigned& length, unsigned& maxCount) const {
    // One load serves both conversions, so start and length agree. At 120 BPM a first exercise at
    // beat 28 starts at 14000 ms.
    const double tempo = m_pWorkout->tempo.load();
    start = unsigned(60000.0 * m_pWorkout->firstExerciseBeat.load() / tempo);
    length = unsigned(60000.0 * m_pWorkout->firstExerciseBeats.load() / tempo);
    maxCount = m_pWorkout->firstExerciseMaxCount.load();
}

void CSonderInterface::WorkoutInitCb_PrepareMusic(const CData::WorkoutInfo& workout, const CData::ClassInfo&,
                                                  bool restart) {
    SWorkout& w = *m_pWorkout;
    w.restarted = restart;
    // Only the address is kept, so the workout must outlive its use through the record.
    w.pWorkoutInfo = &workout;
    w.tempo.store(workout.baseBPM);
    w.musicTempo.store(workout.baseBPM);
    // The beat loses its fraction before the multiplication: at 130 BPM, 461.5 becomes 461 and the
    // bar 1844 ms.
    w.barMs.store(unsigned(60000.0 / workout.baseBPM) * 4);
    w.clockStartMs.store(0);
    w.musicStartMs.store(NowMs());
}

// The clock starts at this very moment, without the shift to a bar that WorkoutClock::Start makes.
// exchange reads and clears the suspended flag in one step, so one suspension asks for one music
// restart.
void CSonderInterface::WorkoutStartCb() {
    m_pWorkout->clockStartMs.store(NowMs());
    if (m_suspended.exchange(false)) m_restartMusic.store(true);
}

void CSonderInterface::WorkoutStopCb() {
    // A workout that was prepared but not started keeps its grid origin, since nothing is cleared
    // while the start is 0.
    if (m_pWorkout->clockStartMs.load() == 0) return;
    m_pWorkout->pausedMs.store(0);
    m_pWorkout->clockStartMs.store(0);
    m_pWorkout->musicStartMs.store(0);
}

void CSonderInterface::WorkoutPauseCb() {
    // The start is held in a local, so the value tested against 0 is also the one subtracted.
    const uint32_t start = m_pWorkout->clockStartMs.load();
    if (start != 0 && m_pWorkout->pausedMs.load() == 0) m_pWorkout->pausedMs.store(NowMs() - start);
}

void CSonderInterface::WorkoutResumeCb() {
    const uint32_t paused = m_pWorkout->pausedMs.load();
    // The start is moved while the frozen time still stands; clearing pausedMs first would let a
    // reader count the pause as workout time.
    if (paused != 0 && m_pWorkout->clockStartMs.load() != 0) m_pWorkout->clockStartMs.store(NowMs() - paused);
    m_pWorkout->pausedMs.store(0);
}

// Playing only withdraws the restart request that WorkoutStartCb or PlaylistPlayNextCb may have
// raised.
void CSonderInterface::MusicPlay() { m_restartMusic.store(false); }
void CSonderInterface::MusicStop() {}
void CSonderInterface::UpdateMusic() {}
bool CSonderInterface::WatchMusic() { return false; }
void CSonderInterface::PlaylistPlayNextCb() { m_restartMusic.store(true); }

// The caller's list is replaced, not extended, and ends up holding just the built-in playlist.
void CSonderInterface::PlaylistGetAllCb(std::vector<SPublicPlaylist>& playlists) {
    playlists.clear();
    playlists.push_back(m_playlist);
}

// The index is stored whatever it is. Any index but 0 sets result to 0, while index 0 leaves
// result as the caller set it, so the caller must give it a value beforehand.
void CSonderInterface::PlaylistSetByIndexCb(unsigned index, unsigned& result) {
    m_selectedPlaylist = index;
    if (index != 0) result = 0;
}

// The name is ignored: each call selects index 0 and so leaves result untouched.
void CSonderInterface::PlaylistSetByNameCb(String&, unsigned& result) { PlaylistSetByIndexCb(0, result); }

void CSonderInterface::PlaylistGetCurrentSongCb(String& artist, String& title) {
    artist = String(s_Artist);
    title.CopyFrom(m_songTitle);
}

// Without a translation for the playlist's name it returns false and leaves m_playlist as it was.
// Otherwise the list becomes 100 copies of one song entry.
bool CSonderInterface::BuildPlaylist() {
    const String* name = LocaQueries::TryGetTranslationFromKey(m_pLocaInfo, "OverlayOptions_playlist_ingame");
    if (name == nullptr) return false;
    m_playlist.name = name->c_str();
    m_playlist.songs.assign(100, SPublicSong{s_Artist, "Song", true, true});
    return true;
}

void CSonderInterface::PlayVoiceSoundEvent(const char*) {}
void CSonderInterface::PlayFitnesstestVoice(const char*) {}
void CSonderInterface::ResumeVoice() {}
void CSonderInterface::GruselFixStoreMs() {}
void CSonderInterface::GruselFixSetMs() {}
bool CSonderInterface::PlayTrainerVoice(const char*) { return false; }
bool CSonderInterface::OpenVoiceStream(const char*) { return false; }
void CSonderInterface::UpdateTrainerVoice() {}
void CSonderInterface::WorkoutInitCb_PrepareVoice() {}
void CSonderInterface::WorkoutSetVoiceDensityCb(unsigned density) {
    // The subtraction is unsigned: density 1 gives 2400 ms, and 4 wraps to a square of 1, hence
    // 600.
    m_pWorkout->voiceSpacingMs.store((3u - density) * (3u - density) * 600u);
}
void CSonderInterface::ReadVoiceIndex() {}
// Every name gets 0, the key VoiceArchive::Key keeps for an empty name.
uint32_t CSonderInterface::VoiceKey(const char*) { return 0; }
void CSonderInterface::NewDLContentCb() {}
void CSonderInterface::CreateLinks(const CData::LocaInfo*) {}
void CSonderInterface::DeleteLinks() {}

}  // namespace CSound
