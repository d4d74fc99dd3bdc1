// The music on a running sound system: three 6-second songs (three bars at
// 120 BPM) streamed from files beside the bank. Songs follow one another
// through the variations, and once the workout clock runs each starts in
// the last 10 ms before one of its bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/OSTime.h"
#include "platform/sonder/SonderLock.h"
#include "sound/events/EventStepText.h"
#include "sound/events/SonderEvents.h"
#include "sound/main/SoundSystemFixture.h"
#include "tools/songgen/DemoSong.h"
#include "tools/soundbuild/VornAudioEncoder.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"

#include "tests/support/TestFolder.h"

namespace {

std::mutex s_Lock;
std::vector<std::string> s_Titles;
std::vector<u32> s_StartMs;  // workout clock when each song became pending

void OnSong(CSound::SPublicSong song) {
    const std::lock_guard<std::mutex> hold(s_Lock);
    s_Titles.push_back(song.title);
    s_StartMs.push_back(CSound::Main::WorkoutGetCurrentMs());
}

std::string Event(const std::string& list, const char* labels, s32 stream, const char* preset = "") {
    HMEMDUMP e = SDR_create_event();
    SDR_add_start_sound_event_step(e, list.c_str(), preset, "", "", "", labels, stream, 1, 0, 0, 0x80, 1, "", 1.0f,
                                   1.0f, 1.0f, 1.0f, 0);
    char* text = SDR_close_event(e);
    std::string out = text ? text : "";
    SDR_mem_free_lock(text);
    return out;
}

// Fades the group's sounds out, and marks which group was faded with a chime
// under the label "Faded" + group.
std::string Fade(const std::string& query) {
    HMEMDUMP e = SDR_create_event();
    SDR_add_control_sounds_event_step(e, query.c_str(), "", "", "", "UI.SDSBNK/MusicControl/FadeOut", 0xFF, 0);
    const std::string mark = "Faded" + query;
    SDR_add_start_sound_event_step(e, "UI.SDSBNK/UI/Chime.wav:1:", "", "", "", "", mark.c_str(), 0, 1, 0, 0, 0x80, 1,
                                   "", 1.0f, 1.0f, 1.0f, 1.0f, 0);
    char* text = SDR_close_event(e);
    std::string out = text ? text : "";
    SDR_mem_free_lock(text);
    return out;
}

// The demo bank's muting: every sound stops where it is (action 1), and goes
// on (action 2).
std::string ControlAll(s32 action) {
    HMEMDUMP e = SDR_create_event();
    SDR_add_control_sounds_event_step(e, "", "", "", "", "", 0xFF, action);
    char* text = SDR_close_event(e);
    std::string out = text ? text : "";
    SDR_mem_free_lock(text);
    return out;
}

// The chime looped for ever, under the label "Hum".
std::string Hum() {
    HMEMDUMP e = SDR_create_event();
    SDR_add_start_sound_event_step(e, "UI.SDSBNK/UI/Chime.wav:1:", "", "", "", "", "Hum", 0, 1, 0, 0, 0x80, 0, "",
                                   1.0f, 1.0f, 1.0f, 1.0f, 0);
    char* text = SDR_close_event(e);
    std::string out = text ? text : "";
    SDR_mem_free_lock(text);
    return out;
}

// Instances under a label that are pending or playing, counted on the worker.
std::atomic<int> s_Live{0};
const char* s_LiveLabel = "";
void CountLiveOnWorker() {
    s32 cursor = -1;
    SOUND_INSTANCE_INFO info{};
    int n = 0;
    while (SonderEnumerateSoundInstances(&cursor, SOUND_PENDING | SOUND_PLAYING, s_LiveLabel, 0, &info)) ++n;
    s_Live = n;
}

// The song's stream reports a failed read.
std::atomic<bool> s_MusicFailed{false};
void FailMusicStreamOnWorker() {
    s32 cursor = -1;
    SOUND_INSTANCE_INFO info{};
    if (SonderEnumerateSoundInstances(&cursor, SOUND_PLAYING, "WorkoutMusic", 0, &info) && info.stream != nullptr) {
        const SonderLock lock;
        info.stream->error = 1;
        s_MusicFailed = true;
    }
}

std::atomic<int> s_MusicStreamErrors{0};
void CountMusicStreamError() { ++s_MusicStreamErrors; }

// Which groups' fades ran: sounds under "FadedMusicGrp0".."2", seen on the worker.
std::atomic<int> s_Faded[3];
void CountFadesOnWorker() {
    for (int v = 0; v < 3; ++v) {
        const std::string label = "FadedMusicGrp" + std::to_string(v);
        s32 cursor = -1;
        SOUND_INSTANCE_INFO info{};
        int n = 0;
        while (SonderEnumerateSoundInstances(&cursor, 0, label.c_str(), 0, &info)) ++n;
        s_Faded[v] = n;
    }
}

class SoundMusicTest : public soundtest::SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        soundbuild::BankWriter w;
        auto text = [&](const char* name, const std::string& body) {
            soundbuild::bank_entry e;
            e.Name = e.FileName = name;
            e.Data = soundbuild::BankWriter::Text(body);
            e.AssetLength = e.Data.size();
            w.Add(e);
        };
        text("Global.evt", "PreloadWii=" + soundtest::StartStep("UI/Chime.wav", "Preload") + "\n" +
                               "PauseAll=" + ControlAll(1) + "\n" + "ResumeAll=" + ControlAll(2) + "\n");
        text("UI.evt", "Hum=" + Hum() + "\n");
        std::string music, fades;
        for (int v = 0; v < 3; ++v) {
            const std::string song = "M/006 Song " + std::to_string(v + 1);
            const std::string labels = "Music,WorkoutMusic,MusicGrp" + std::to_string(v);
            music += "shape" + std::to_string(v) + "=" + Event("UI.SDSBNK/" + song + ":1:", labels.c_str(), 1) + "\n";
            fades += "FadeAndStopGrp" + std::to_string(v) + "=" + Fade("MusicGrp" + std::to_string(v)) + "\n";
            const std::vector<s16> pcm = demosong::Make(6, u32(v));
            soundbuild::bank_entry s;
            s.Name = song;
            s.FileName = "song" + std::to_string(v) + ".VORNA";
            s.Type = ".VORNA";
            std::vector<u8> bytes;
            ASSERT_TRUE(soundbuild::VornAudioEncode(pcm.data(), u32(pcm.size() / 2), 2, 32028, {}, bytes, nullptr));
            s.AssetLength = bytes.size();
            Write("wii/Sound/SOUNDBANKS/" + s.FileName, bytes);
            w.Add(s);
        }
        text("Music.evt", music);
        text("MusicControl.evt", fades);
        text("Ramps.pst",
             "Down0=0x0\nFilter 0=DSP\nTarget=0\nMs=0\n=\n\nUp8000=0x0\nFilter 0=DSP\nTarget=1\nMs=8000\n=\n\n"
             "Up20=0x0\nFilter 0=DSP\nTarget=1\nMs=20\n=\n\nUp100=0x0\nFilter 0=DSP\nTarget=1\nMs=100\n=\n\n");
        text("MusicControl.pst", "FadeOut=0x0\nFilter 0=DSP\nTarget=0\nMs=2000\nEnd at silence=1\n=\n\n");
        soundbuild::bank_entry chime;
        chime.Name = "UI/Chime.wav";
        chime.FileName = "Chime.wav";
        chime.Type = ".wav";
        chime.Data = soundtest::Chime();
        chime.AssetLength = chime.Data.size();
        w.Add(chime);
        Write("wii/Sound/SOUNDBANKS/UI.SDSBNK", w.Write());
        const std::lock_guard<std::mutex> hold(s_Lock);
        s_Titles.clear();
        s_StartMs.clear();
    }
};

}  // namespace

TEST_F(SoundMusicTest, SongsStartJustBeforeTheBarsOfTheWorkoutClock) {
    CSound::Main::Initialize();
    CSound::Main::RegisterOnSongChanged(&OnSong);
    CSound::Main::InitializeSubsystems(&Loca);
    CSound::Main::MusicStart();
    AudioHostStep(500);
    CData::WorkoutInfo workout;
    workout.workoutID = "wo_music";
    workout.baseBPM = 120.0f;
    CData::ClassInfo info;
    info.music = "shape";
    EXPECT_EQ(CSound::Main::WorkoutInit(workout, info, false), 120.0f);
    AudioHostStep(1700);  // the workout's first song plays at once; the grid follows it
    CSound::Main::WorkoutStart();
    size_t before = 0;
    {
        const std::lock_guard<std::mutex> hold(s_Lock);
        before = s_StartMs.size();
    }
    AudioHostStep(20000);
    const std::lock_guard<std::mutex> hold(s_Lock);
    // Menu song, the workout's first, then one every 4 s or so (each due two
    // seconds before its end, started at the next bar).
    ASSERT_GE(s_Titles.size(), 2u + 4u);
    EXPECT_EQ(s_Titles[0], "Song 2");  // variations 1, 2, 0, ...
    EXPECT_EQ(s_Titles[1], "Song 3");
    EXPECT_EQ(s_Titles[2], "Song 1");
    for (size_t i = before; i < s_StartMs.size(); ++i) {
        // Enqueued in the 10 ms before a bar (or on it), pending a tick later.
        EXPECT_LE((s_StartMs[i] + 10) % 2000, 12u) << "song " << i << " at " << s_StartMs[i];
    }
}

namespace {

// The song of variation 1 plays (the first after start-up); a restart stops it
// through its own group's fade, not through the group of the song coming next.
TEST_F(SoundMusicTest, MusicStopFadesTheGroupOfTheSongPlaying) {
    CSound::Main::Initialize();
    CSound::Main::InitializeSubsystems(&Loca);
    CSound::Main::MusicStart();
    AudioHostStep(500);
    OnWorker(&CountFadesOnWorker);
    EXPECT_EQ(s_Faded[0] + s_Faded[1] + s_Faded[2], 0);
    CSound::Main::PlaylistPlayNext();
    Barrier();  // the restart is raised, and the song stopped in that tick
    Barrier();  // the fade's event has run
    AudioHostStep(20);
    OnWorker(&CountFadesOnWorker);
    EXPECT_EQ(s_Faded[1].load(), 1);
    EXPECT_EQ(s_Faded[0].load(), 0);
    EXPECT_EQ(s_Faded[2].load(), 0);
}

}  // namespace

namespace {

int Live(const char* label) {
    s_LiveLabel = label;
    soundtest::OnWorker(&CountLiveOnWorker);
    return s_Live.load();
}

size_t Titles() {
    const std::lock_guard<std::mutex> hold(s_Lock);
    return s_Titles.size();
}

// Selecting a playlist while the workout clock runs: the facade answers 0, the
// selection is kept, and the song playing goes on (no fade, no next song).
TEST_F(SoundMusicTest, SelectingAPlaylistKeepsTheSelectionAndTheSong) {
    CSound::Main::Initialize();
    CSound::Main::RegisterOnSongChanged(&OnSong);
    CSound::Main::InitializeSubsystems(&Loca);
    CSound::Main::MusicStart();
    AudioHostStep(500);
    CData::WorkoutInfo workout;
    workout.workoutID = "wo_music";
    workout.baseBPM = 120.0f;
    CData::ClassInfo info;
    info.music = "shape";
    CSound::Main::WorkoutInit(workout, info, false);
    AudioHostStep(700);
    CSound::Main::WorkoutStart();
    AudioHostStep(100);
    const size_t songs = Titles();
    ASSERT_EQ(songs, 2u);  // the menu's and the workout's first

    EXPECT_EQ(CSound::Main::PlaylistSetByIndex(3), 0);
    EXPECT_EQ(System().GetSelectedPlaylist(), 3u);
    String name("Ingame");
    EXPECT_EQ(CSound::Main::PlaylistSetByName(name), 0);
    EXPECT_EQ(System().GetSelectedPlaylist(), 0u);
    EXPECT_EQ(CSound::Main::PlaylistSetByIndex(2), 0);
    String unknown("No such playlist");
    EXPECT_EQ(CSound::Main::PlaylistSetByName(unknown), 0);
    EXPECT_EQ(System().GetSelectedPlaylist(), 0u);  // none of that name: the first
    EXPECT_EQ(CSound::Main::PlaylistSetByIndex(1), 0);
    EXPECT_EQ(System().GetSelectedPlaylist(), 1u);

    Barrier();  // a restart would have been raised and the song stopped by now
    Barrier();
    AudioHostStep(20);
    OnWorker(&CountFadesOnWorker);
    EXPECT_EQ(s_Faded[0] + s_Faded[1] + s_Faded[2], 0);
    AudioHostStep(2000);  // past the next bar; the song is due at about 4500 ms
    EXPECT_EQ(Titles(), songs);
    EXPECT_EQ(Live("WorkoutMusic"), 1);
}

// A drive error while a song streams, as the output's own thread can report
// it between a tick's event processing and its music watch (a call on the
// worker runs just there): every instance is stopped (the looping hum too),
// the updates are suspended and the stream-error callback is raised once. A
// restart waits until ResumeAll, then the music comes back.
TEST_F(SoundMusicTest, AStreamErrorWhileASongPlaysStopsAllAndSuspends) {
    s_MusicStreamErrors = 0;
    CSound::Main::Initialize();
    CSound::Main::RegisterOnStreamError(&CountMusicStreamError);
    CSound::Main::RegisterOnSongChanged(&OnSong);
    CSound::Main::InitializeSubsystems(&Loca);
    CSound::Main::MusicStart();
    CSound::Main::PlayUiSoundEvent("UI/Hum");
    AudioHostStep(500);
    ASSERT_EQ(Live("WorkoutMusic"), 1);
    ASSERT_EQ(Live("Hum"), 1);
    const size_t songs = Titles();

    s_MusicFailed = false;
    OnWorker(&FailMusicStreamOnWorker);
    ASSERT_TRUE(s_MusicFailed.load());
    Barrier();  // the watch of that tick has run
    EXPECT_EQ(s_MusicStreamErrors.load(), 1);
    EXPECT_TRUE(System().IsSuspended());
    EXPECT_EQ(Live("WorkoutMusic"), 0);
    EXPECT_EQ(Live("Hum"), 0);

    CSound::Main::PlaylistPlayNext();
    AudioHostStep(500);
    EXPECT_EQ(Titles(), songs);
    EXPECT_EQ(Live("WorkoutMusic"), 0);
    EXPECT_EQ(s_MusicStreamErrors.load(), 1);

    CSound::Main::ResumeAll();
    EXPECT_FALSE(System().IsSuspended());
    AudioHostStep(100);
    EXPECT_EQ(Titles(), songs + 1);
    EXPECT_EQ(Live("WorkoutMusic"), 1);
}

}  // namespace

namespace {

// Wakes the worker again and again once a wait has gone on for 20 s of wall
// time, so that a waiting call that no tick would reach ends and is reported.
class HangGuard {
public:
    HangGuard()
        : m_thread([this] {
              const auto start = std::chrono::steady_clock::now();
              while (!m_done.load()) {
                  if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
                      m_fired = true;
                      AudioHostWakeWorker();
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          }) {}
    ~HangGuard() { Done(); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
    // Ends the guard; true when it had to wake the worker.
    bool Done() {
        m_done = true;
        if (m_thread.joinable()) m_thread.join();
        return m_fired.load();
    }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

}  // namespace

// The three songs cut to 10 bytes, run in virtual time as the headless
// program runs: every music event fails its start step, and the waiting
// calls queued behind one (the workout's preparation and start) still run,
// in the ticks their own wake and the failed ticks ask for.
TEST_F(SoundMusicTest, AWaitingCallBehindAFailingMusicEventEnds) {
    for (int v = 0; v < 3; ++v) Write("wii/Sound/SOUNDBANKS/song" + std::to_string(v) + ".VORNA", std::vector<u8>(10, 0x31));
    OSSetVirtualTime(true);
    CSound::Main::Initialize();
    CSound::Main::InitializeSubsystems(&Loca);
    CSound::Main::MusicStart();
    AudioHostStep(500);
    CData::WorkoutInfo workout;
    workout.workoutID = "wo_music";
    workout.baseBPM = 120.0f;
    CData::ClassInfo info;
    info.music = "shape";
    HangGuard guard;
    EXPECT_EQ(CSound::Main::WorkoutInit(workout, info, false), 120.0f);
    AudioHostStep(100);
    CSound::Main::WorkoutStart();
    AudioHostStep(100);
    CSound::Main::WorkoutStop();
    Barrier();
    EXPECT_FALSE(guard.Done()) << "a waiting call ran only once the worker was woken from outside";
    EXPECT_EQ(Titles(), 0u);
    CSound::Main::Shutdown();
    OSSetVirtualTime(false);
}

namespace {

// The left channel of a dumped WAV (16-bit stereo after a 44-byte header).
std::vector<s16> DumpedLeft(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<s16> left;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4) left.push_back(s16(bytes[at] | bytes[at + 1] << 8));
    return left;
}

// The loudest left value from ms to ms + length (32,028 frames a second).
int PeakIn(const std::vector<s16>& left, u32 ms, u32 length) {
    const size_t from = size_t(u64(ms) * 32028 / 1000), to = size_t(u64(ms + length) * 32028 / 1000);
    int peak = 0;
    for (size_t f = from; f < to && f < left.size(); ++f) peak = std::max(peak, std::abs(int(left[f])));
    return peak;
}

}  // namespace

// The HOME Menu over a workout, paused by the game first or running: the
// muting stands the song and the clock still together, and its end gives
// them back without a new song; the game's pause that follows keeps the
// clock still and the song plays on under it, whole (bar clicks at full
// level: about 21,000 x the music volume 0.6); the game's resume then
// starts the next song on a bar of the clock. Closing the menu used to fade
// the song out and start another in the pause, and the resume a third.
TEST_F(SoundMusicTest, TheHomeMenuOverAWorkoutStartsNoSongAndTheResumeStartsOneOnABar) {
    for (const bool pausedFirst : {true, false}) {
        SCOPED_TRACE(pausedFirst ? "paused by the game first" : "running");
        const TestFolder folder("music_home");
        const std::string path = folder.Path("home.wav");
        AudioHostReset();
        ASSERT_TRUE(AudioHostStart(path.c_str()));
        {
            const std::lock_guard<std::mutex> hold(s_Lock);
            s_Titles.clear();
            s_StartMs.clear();
        }
        CSound::Main::Initialize();
        CSound::Main::RegisterOnSongChanged(&OnSong);
        CSound::Main::InitializeSubsystems(&Loca);
        CData::WorkoutInfo workout;
        workout.workoutID = "wo_home";
        workout.baseBPM = 120.0f;
        CData::ClassInfo info;
        info.music = "shape";
        CSound::Main::WorkoutInit(workout, info, false);
        AudioHostStep(100);
        CSound::Main::WorkoutStart();
        // The first song is due 4 s in: the second starts on the bar at 6 s.
        AudioHostStep(7000 - AudioHostMs());
        ASSERT_EQ(Titles(), 2u);
        if (pausedFirst) {
            CSound::Main::Pause();
            Barrier();
            AudioHostStep(500);
        }
        CSound::Main::PauseAll();  // the menu opens
        Barrier();
        const unsigned frozen = CSound::Main::WorkoutGetCurrentMs();
        AudioHostStep(1000);
        EXPECT_EQ(CSound::Main::WorkoutGetCurrentMs(), frozen);
        CSound::Main::ResumeAll();  // the menu closes, the game pauses
        CSound::Main::Pause();
        Barrier();
        const u32 closed = AudioHostMs();
        AudioHostStep(1200);
        EXPECT_EQ(Titles(), 2u) << "a song started in the pause";
        EXPECT_EQ(CSound::Main::WorkoutGetCurrentMs(), frozen);
        CSound::Main::Resume();
        Barrier();
        const u32 resumed = AudioHostMs();
        const u32 bar = resumed + (2000 - CSound::Main::WorkoutGetCurrentMs() % 2000) % 2000;
        AudioHostStep(bar + 2100 - resumed);
        EXPECT_EQ(Titles(), 3u);
        CSound::Main::Shutdown();
        AudioHostFinish();
        const std::vector<s16> left = DumpedLeft(path);
        // The second song's bar, 2 s after the one it stood at when the menu
        // opened, falls in the pause: at full level.
        EXPECT_GE(PeakIn(left, closed, 1200), 11600) << "the song faded in the pause";
        // The song after the resume: its second bar's click on the clock's
        // bar, started up to 10 ms before it.
        EXPECT_GE(PeakIn(left, bar + 2000 - 12, 14), 11600);
        EXPECT_LT(PeakIn(left, bar + 2000 - 60, 45), 3000);
        AudioHostReset();
    }
}

// A song that fails to stream while the workout runs, as the disc-error loop
// then goes on: the muting and its end, the workout kept paused, then the
// player's resume. No song starts in the pause; the resume starts the next
// variation, which plays (and fails no more).
TEST_F(SoundMusicTest, AfterASongsStreamErrorTheResumeGoesOnWithTheNextSong) {
    s_MusicStreamErrors = 0;
    CSound::Main::Initialize();
    CSound::Main::RegisterOnStreamError(&CountMusicStreamError);
    CSound::Main::RegisterOnSongChanged(&OnSong);
    CSound::Main::InitializeSubsystems(&Loca);
    CData::WorkoutInfo workout;
    workout.workoutID = "wo_error";
    workout.baseBPM = 120.0f;
    CData::ClassInfo info;
    info.music = "shape";
    CSound::Main::WorkoutInit(workout, info, false);
    AudioHostStep(100);
    CSound::Main::WorkoutStart();
    AudioHostStep(1000);
    ASSERT_EQ(Titles(), 1u);
    s_MusicFailed = false;
    OnWorker(&FailMusicStreamOnWorker);
    ASSERT_TRUE(s_MusicFailed.load());
    Barrier();
    ASSERT_EQ(s_MusicStreamErrors.load(), 1);
    // The loop: muted, the disc answers, unmuted, the workout stays paused.
    CSound::Main::PauseAll();
    AudioHostStep(100);
    CSound::Main::ResumeAll();
    CSound::Main::Pause();
    Barrier();
    const unsigned paused = CSound::Main::WorkoutGetCurrentMs();
    AudioHostStep(3000);
    EXPECT_EQ(Titles(), 1u) << "a song started in the pause";
    EXPECT_EQ(Live("WorkoutMusic"), 0);
    EXPECT_EQ(CSound::Main::WorkoutGetCurrentMs(), paused);
    CSound::Main::Resume();
    AudioHostStep(2100);  // the next bar
    ASSERT_EQ(Titles(), 2u);
    {
        const std::lock_guard<std::mutex> hold(s_Lock);
        EXPECT_EQ(s_Titles[0], "Song 2");
        EXPECT_EQ(s_Titles[1], "Song 3");
    }
    EXPECT_EQ(Live("WorkoutMusic"), 1);
    EXPECT_EQ(s_MusicStreamErrors.load(), 1);
    EXPECT_GT(CSound::Main::WorkoutGetCurrentMs(), paused + 2000);
}

// The muting stands the menu's song still: it is due (two seconds before
// its end) that much later, and no new song starts when the muting ends,
// though its first due time passed under it.
TEST_F(SoundMusicTest, TheMutingMovesTheSongsDueTimeOn) {
    CSound::Main::Initialize();
    CSound::Main::RegisterOnSongChanged(&OnSong);
    CSound::Main::InitializeSubsystems(&Loca);
    CSound::Main::MusicStart();
    AudioHostStep(3500);  // the 6 s song is due at 4 s
    ASSERT_EQ(Titles(), 1u);
    CSound::Main::PauseAll();
    AudioHostStep(2000);
    CSound::Main::ResumeAll();
    AudioHostStep(400);
    EXPECT_EQ(Titles(), 1u) << "the song was cut when the muting ended";
    AudioHostStep(200);  // due at 6 s now
    EXPECT_EQ(Titles(), 2u);
}
