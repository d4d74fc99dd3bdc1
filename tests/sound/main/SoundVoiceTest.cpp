// The trainer voice on a running sound system: the archive's sub-files,
// downloaded files first, the one stream, a failed open retried by
// ResumeVoice, and the voice timeline played 300 ms ahead.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/core/Random.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlReader.h"
#include "platform/dvd/DVD.h"
#include "platform/sonder/SonderLock.h"
#include "sound/CSound_AnimationLinks.h"
#include "sound/events/EventQueue.h"
#include "sound/main/SoundSystemFixture.h"
#include "tools/soundbuild/VornAudioEncoder.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"

namespace {

using Bytes = std::vector<u8>;

// A voice file: ms of a quiet tone, mono at the mixer's rate.
Bytes Voice(u32 ms) {
    const u32 frames = ms * 32028 / 1000;
    std::vector<s16> pcm(frames);
    for (u32 i = 0; i < frames; ++i) pcm[i] = s16(3000.0 * std::sin(0.05 * i));
    Bytes out;
    EXPECT_TRUE(soundbuild::VornAudioEncode(pcm.data(), frames, 1, 32028, {}, out, nullptr));
    return out;
}

void Be32(Bytes& v, u32 x) {
    for (int i = 3; i >= 0; --i) v.push_back(u8(x >> (8 * i)));
}

Bytes Archive(const std::vector<std::pair<std::string, Bytes>>& files) {
    Bytes v;
    Be32(v, u32(files.size()));
    for (const auto& f : files) {
        Bytes name(24, 0);
        std::copy(f.first.begin(), f.first.end(), name.begin());
        v.insert(v.end(), name.begin(), name.end());
    }
    for (const auto& f : files) Be32(v, u32(f.second.size()));
    for (const auto& f : files) v.insert(v.end(), f.second.begin(), f.second.end());
    return v;
}

struct Fixed : RandomGenerator {
    void SetSeed(int) override {}
    float Float() override { return 0.0f; }
    float FloatSymmetric() override { return 0.0f; }
    int Int(int) override { return 0; }
    int Int(int low, int) override { return low; }
};

// What a worker call returned.
std::atomic<bool> s_Result{false};
const char* s_Name = nullptr;
void PlayOnWorker() { s_Result = CSound::Main::s_pMI.load()->PlayTrainerVoice(s_Name); }
// Whether the voice plays, seen on the worker (which owns the stream).
void VoicePlayingOnWorker() {
    const HSTREAM voice = CSound::Main::s_pMI.load()->GetVoiceStream();
    s_Result = voice != nullptr && SDR_stream_status(voice) == 4;
}

// Voice streams open on the driver, counted on the worker.
std::atomic<int> s_Streams{0};
void CountStreamsOnWorker() {
    const SonderLock lock;
    int n = 0;
    for (const SDR_SAMPLE* sample : CSound::Main::s_pMI.load()->GetDriver()->samples) n += sample->stream != nullptr;
    s_Streams = n;
}

// Holds the worker inside one deferred call until released.
std::atomic<bool> s_Hold{false};
std::atomic<bool> s_Held{false};
void HoldWorker() {
    s_Held = true;
    while (s_Hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::atomic<HSTREAM> s_LineStream{nullptr};
void PlayLineBOnWorker() {
    CSound::CSonderInterface* system = CSound::Main::s_pMI.load();
    system->PlayTrainerVoice("line_b");
    s_LineStream = system->GetVoiceStream();
}
const char* s_Path = nullptr;
void OpenPathOnWorker() { s_Result = CSound::Main::s_pMI.load()->OpenVoiceStream(s_Path); }

// Bytes queued for the worker and not yet taken.
u32 QueuedBytes() { return u32(s_CommandBufferControls.load() & 0x7FFFFFFF); }

class SoundVoiceTest : public soundtest::SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        FileSystem* fs = FileSystem::Instance();
        fs->SetShortcut("[DLC]", "/dlc");
        fs->SetShortcut("[ANIM_LINKS]", "/links");
        fs->SetShortcut("[PP]", "/");
        saved = Random::generator;
        Random::generator = &fixed;
    }
    void TearDown() override {
        SoundSystemTest::TearDown();
        Random::generator = saved;
    }
    // Lines read by the localisation's own loader, language "en".
    void StartWithLines(const std::string& sections) {
        text = "<loca><sections>" + sections + "</sections></loca>";
        XmlReader reader;
        std::unique_ptr<XmlDocument> doc(reader.Read(text.c_str()));
        Lines.Load(doc->GetRootElement());
        CSound::LocaQueries::HostSet(&Lines, "en", {{"OverlayOptions_playlist_ingame", "Ingame"}});
        Start(&Lines);
    }
    bool Play(const char* name) {
        s_Name = name;
        OnWorker(&PlayOnWorker);
        return s_Result;
    }
    static std::string Failed() { return System().GetFailedVoice().c_str(); }
    static bool VoicePlaying() {
        OnWorker(&VoicePlayingOnWorker);
        return s_Result;
    }
    static int Streams() {
        OnWorker(&CountStreamsOnWorker);
        return s_Streams;
    }
    static void StepUntilDone(int limit) {
        for (int i = 0; i < limit && VoicePlaying(); ++i) AudioHostStep(1);
    }

    CData::LocaInfo Lines;
    std::string text;
    Fixed fixed;
    RandomGenerator* saved = nullptr;
};

}  // namespace

TEST_F(SoundVoiceTest, ArchiveSubFilesAndDownloadsFirst) {
    const Bytes a = Voice(100);
    const Bytes garbage(50, 0x5A);
    Write("wii/Sound/LOCALIZED/EN/ALLVOICES.BIN", Archive({{"line_a", a}, {"line_b", garbage}, {"line_d", garbage}}));
    Write("dlc/SOUND/LOCALIZED/EN/line_b.VORNA", Voice(100));
    StartWithLines("");

    EXPECT_TRUE(Play("line_a"));
    EXPECT_EQ(Failed(), "");
    StepUntilDone(400);
    EXPECT_TRUE(Play("line_b"));  // the download; the archive's copy is no voice file
    StepUntilDone(400);
    // Nowhere: nothing plays and nothing is kept to retry.
    EXPECT_FALSE(Play("line_c"));
    EXPECT_EQ(Failed(), "");
    EXPECT_EQ(System().GetVoiceStream(), nullptr);
    // In the archive only, and no voice file: its sub-file name is kept.
    EXPECT_FALSE(Play("line_d"));
    const u32 offset = 4 + 28 * 3 + u32(a.size()) + 50;
    EXPECT_EQ(Failed(), "*/wii/Sound/LOCALIZED/EN/ALLVOICES.BIN*50*" + std::to_string(offset) + ".VORNA");
}

TEST_F(SoundVoiceTest, APlayingLineIsNotCut) {
    Write("wii/Sound/LOCALIZED/EN/ALLVOICES.BIN", Archive({{"long", Voice(1000)}, {"short", Voice(100)}}));
    StartWithLines("");
    EXPECT_TRUE(Play("long"));
    AudioHostStep(5);
    EXPECT_FALSE(Play("short"));
    EXPECT_EQ(Failed(), "");
    EXPECT_TRUE(VoicePlaying());
}

TEST_F(SoundVoiceTest, ResumeVoiceRetriesAFileThatFailedToOpen) {
    Write("wii/Sound/LOCALIZED/EN/ALLVOICES.BIN", Archive({{"line_a", Voice(100)}}));
    StartWithLines("");
    DVDInjectError(DVD_STATE_COVER_OPEN);
    EXPECT_FALSE(Play("line_a"));
    EXPECT_NE(Failed(), "");
    DVDInjectError(DVD_STATE_END);
    CSound::Main::ResumeVoice();
    EXPECT_EQ(Failed(), "");
    EXPECT_NE(System().GetVoiceStream(), nullptr);
}

// A line the worker plays just before a retry: the retry's name is read after
// the worker's tick, so the line (which cleared it) plays on alone. The worker
// is held in a call while the line and the retry queue up behind it.
TEST_F(SoundVoiceTest, ALineQueuedBeforeTheRetryKeepsPlayingAlone) {
    Write("wii/Sound/LOCALIZED/EN/ALLVOICES.BIN", Archive({{"line_a", Voice(100)}, {"line_b", Voice(1000)}}));
    StartWithLines("");
    DVDInjectError(DVD_STATE_COVER_OPEN);
    EXPECT_FALSE(Play("line_a"));
    EXPECT_NE(Failed(), "");
    DVDInjectError(DVD_STATE_END);

    s_Hold = true;
    s_Held = false;
    System().SendMessageToThread(CSound::DeferCall(&HoldWorker), false);
    while (!s_Held.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    System().SendMessageToThread(CSound::DeferCall(&PlayLineBOnWorker), false);
    const u32 queued = QueuedBytes();
    std::thread resume([] { CSound::Main::ResumeVoice(); });
    // The retry's wait for the worker is queued once it has looked at the name.
    while (QueuedBytes() == queued) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s_Hold = false;
    resume.join();

    EXPECT_EQ(Failed(), "");
    ASSERT_NE(s_LineStream.load(), nullptr);
    EXPECT_EQ(System().GetVoiceStream(), s_LineStream.load());
    EXPECT_EQ(Streams(), 1);
    EXPECT_TRUE(VoicePlaying());
}

// Opening a voice file while one plays replaces it: one voice stream.
TEST_F(SoundVoiceTest, OpeningAVoiceFileClosesTheStreamBefore) {
    Write("dlc/SOUND/LOCALIZED/EN/line_b.VORNA", Voice(1000));
    StartWithLines("");
    EXPECT_TRUE(Play("line_b"));
    EXPECT_EQ(Streams(), 1);
    s_Path = "/dlc/SOUND/LOCALIZED/EN/line_b.VORNA";
    OnWorker(&OpenPathOnWorker);
    EXPECT_TRUE(s_Result);
    EXPECT_NE(System().GetVoiceStream(), nullptr);
    EXPECT_EQ(Streams(), 1);
}

// PauseAll on a muted system takes the voice stream under the runtime lock:
// the worker closes and replaces the stream under that lock, so a handle read
// before it may be freed by the time it is paused. Here the test thread holds
// the lock in the worker's place while PauseAll comes in, and replaces the
// stream: PauseAll pauses the new one.
TEST_F(SoundVoiceTest, PauseAllWhileMutedPausesTheStreamThereIsUnderTheLock) {
    Write("dlc/SOUND/LOCALIZED/EN/line_b.VORNA", Voice(1000));
    StartWithLines("");
    ASSERT_TRUE(Play("line_b"));
    CSound::Main::PauseAll();
    ASSERT_TRUE(CSound::Main::IsMuted());
    Barrier();
    std::thread pause;
    {
        const SonderLock lock;
        pause = std::thread([] { CSound::Main::PauseAll(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // PauseAll waits for the lock
        EXPECT_TRUE(System().OpenVoiceStream("/dlc/SOUND/LOCALIZED/EN/line_b.VORNA"));  // frees the old stream
    }
    pause.join();
    const HSTREAM voice = System().GetVoiceStream();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(SDR_stream_status(voice), 8);  // paused
}

// A count-down ends on beat 24 of a 4 x 8-beat exercise at 120 BPM: with its
// 2000 ms it is due at 10,000 ms and starts when the clock reads 9,700; the
// one due at 6,000 starts at 5,700. Before them the intro opens the stream.
TEST_F(SoundVoiceTest, TimelineLinesStart300MsAhead) {
    Write("wii/Sound/LOCALIZED/EN/ALLVOICES.BIN",
          Archive({{"intro", Voice(100)}, {"count1", Voice(2000)}, {"count2", Voice(200)}}));
    StartWithLines(
        "<s name=\"TalkWorkout\"><line id=\"1\" name=\"wo_voice\" wav=\"intro\" wavLen=\"100\"/></s>"
        "<s name=\"TalkTrainerCounterR\"><line id=\"2\" name=\"1\" wav=\"count1\" wavLen=\"2000\"/>"
        "<line id=\"3\" name=\"2\" wav=\"count2\" wavLen=\"2000\"/></s>");
    std::string definition =
        "<Workout workoutID=\"wo_voice\" baseBPM=\"120\"><Sequence sequenceID=\"main\">"
        "<Animation repetitions=\"4\" beats=\"8\">STEP_A1</Animation>"
        "<Animation repetitions=\"1\" beats=\"40\">REST_A1</Animation></Sequence></Workout>";
    XmlReader reader;
    std::unique_ptr<XmlDocument> doc(reader.Read(definition.c_str()));
    CData::WorkoutInfo workout;
    workout.Load(doc->GetRootElement());
    CData::ClassInfo info;
    EXPECT_EQ(CSound::Main::WorkoutInit(workout, info, false), 120.0f);
    Barrier();
    StepUntilDone(400);
    CSound::Main::WorkoutStart();
    // Steps to just before ms, then one millisecond at a time until a line
    // starts: the clock when it did.
    auto startAfter = [&](u32 ms) -> u32 {
        const u32 now = CSound::Main::WorkoutGetCurrentMs();
        if (now < ms) AudioHostStep(ms - now);
        bool before = VoicePlaying();
        for (int i = 0; i < 200; ++i) {
            AudioHostStep(1);
            const bool playing = VoicePlaying();
            if (playing && !before) return CSound::Main::WorkoutGetCurrentMs();
            before = playing;
        }
        return 0;
    };
    EXPECT_NEAR(double(startAfter(5650)), 5700.0, 2.0);
    EXPECT_NEAR(double(startAfter(9650)), 9700.0, 2.0);
}

namespace {

// Another language's file read into lines, as a language load does.
void LoadInto(CData::LocaInfo& lines, const std::string& text) {
    XmlReader reader;
    std::unique_ptr<XmlDocument> doc(reader.Read(text.c_str()));
    ASSERT_NE(doc, nullptr);
    lines.Load(doc->GetRootElement());
}

// The worker's voice timeline, file names by time, copied on the worker.
std::map<u32, std::string> s_Timeline;
void CopyTimelineOnWorker() {
    s_Timeline.clear();
    const CSound::CAnimationLinks* links = CSound::Main::s_pMI.load()->GetLinks();
    if (links == nullptr) return;
    for (const auto& [ms, line] : links->GetVoiceTimeline()) s_Timeline[ms] = line->wav.c_str();
}

// Whether the voice plays, and where, seen on the worker.
std::atomic<s32> s_Position{0};
void VoicePositionOnWorker() {
    const HSTREAM voice = CSound::Main::s_pMI.load()->GetVoiceStream();
    s_Result = voice != nullptr && SDR_stream_status(voice) == 4;
    s_Position = voice != nullptr ? SDR_stream_position(voice) : 0;
}

}  // namespace

// A line asked for while the worker is busy, and a language loaded on this
// thread before the worker gets to it: the load replaces the line and frees
// its old name, and the call plays the file of the line as it was chosen.
TEST_F(SoundVoiceTest, AVoiceLineAskedForBeforeALanguageLoadPlaysAsChosen) {
    Write("wii/Sound/LOCALIZED/EN/ALLVOICES.BIN", Archive({{"hello_en", Voice(100)}}));
    StartWithLines("<s name=\"Talk\"><line id=\"1\" name=\"Hello\" wav=\"hello_en\" wavLen=\"100\"/></s>");
    s_Hold = true;
    s_Held = false;
    System().SendMessageToThread(CSound::DeferCall(&HoldWorker), false);
    while (!s_Held.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CSound::Main::PlayVoiceSoundEvent("TalkHello");
    LoadInto(Lines, "<loca><sections><s name=\"Talk\"><line id=\"1\" name=\"Hello\" "
                    "wav=\"hello_in_another_language\" wavLen=\"100\"/></s></sections></loca>");
    s_Hold = false;
    Barrier();
    EXPECT_TRUE(VoicePlaying());
    EXPECT_EQ(Failed(), "");
}

// The line is chosen in the localisation's rotation on the calling thread and
// played as the trainer's voice; "hi_b" is in no place, so only "hi_a" is heard.
// A fitness test's lines are asked for under its voice section ("Go" alone
// names a line with no voice file).
TEST_F(SoundVoiceTest, VoiceEventsChooseTheLineAndPlayIt) {
    Write("wii/Sound/LOCALIZED/EN/ALLVOICES.BIN", Archive({{"hi_a", Voice(100)}, {"ft_go", Voice(100)}}));
    StartWithLines(
        "<s name=\"Talk\"><line id=\"1\" name=\"Hi\" wav=\"hi_a\"/><line id=\"2\" name=\"Hi\" wav=\"hi_b\"/></s>"
        "<s name=\"TalkTrainerFitnessTestCardio\"><line id=\"3\" name=\"Go\" wav=\"ft_go\"/></s>"
        "<s name=\"\"><line id=\"4\" name=\"Go\" wav=\"no_such_voice\"/></s>");
    // The rotation starts at the second line: "hi_b", then "hi_a".
    CData::s_PseudoRnd = 0;
    for (const bool heard : {false, true}) {
        CSound::Main::PlayVoiceSoundEvent("TalkHi");
        Barrier();
        EXPECT_EQ(VoicePlaying(), heard);
        StepUntilDone(400);
    }
    EXPECT_EQ(CData::s_PseudoRnd.load(), 2u);
    CSound::Main::PlayVoiceSoundEvent("TalkNothing");
    Barrier();
    EXPECT_FALSE(VoicePlaying());

    CData::WorkoutInfo workout;
    workout.workoutID = "ft_cardio01";
    workout.baseBPM = 120.0f;
    CData::ClassInfo info;
    CSound::Main::WorkoutInit(workout, info, false);
    Barrier();
    EXPECT_FALSE(VoicePlaying());  // no intro
    CSound::Main::PlayFitnesstestVoice("Go");
    Barrier();
    EXPECT_TRUE(VoicePlaying());
    EXPECT_EQ(Failed(), "");
}

// A density set while the workout runs: the timeline is built again at the
// new spacing, as a fresh build lays it, and the intro does not play again
// (the comments' voice files are in no place, so any voice heard is the intro).
TEST_F(SoundVoiceTest, ADensityChangeRebuildsTheTimelineWithoutTheIntro) {
    Write("wii/Sound/LOCALIZED/EN/ALLVOICES.BIN", Archive({{"intro", Voice(100)}}));
    Bytes link;
    const std::pair<u64, u32> records[] = {{0xFF, 40}, {0x01, 41}, {0xFF, 42}};
    for (const auto& [mask, id] : records) {
        Be32(link, u32(mask >> 32));
        Be32(link, u32(mask));
        Be32(link, id);
        Be32(link, 0);
    }
    link.insert(link.end(), {0, 0, 0, 0, 0, 0});  // no exercise starts or ends here
    Write("links/COM_RRZ.LINK", link);
    StartWithLines(
        "<s name=\"TalkWorkout\"><line id=\"1\" name=\"wo_density\" wav=\"intro\" wavLen=\"100\"/></s>"
        "<s name=\"Comment\"><line id=\"40\" name=\"c40\" wav=\"c40\" wavLen=\"500\" Priority=\"1\"/>"
        "<line id=\"41\" name=\"c41\" wav=\"c41\" wavLen=\"300\" Priority=\"2\"/>"
        "<line id=\"42\" name=\"c42\" wav=\"c42\" wavLen=\"200\"/></s>");
    const std::string definition =
        "<Workout workoutID=\"wo_density\" baseBPM=\"120\"><Sequence sequenceID=\"main\">"
        "<Animation repetitions=\"4\" beats=\"8\">COM_A1</Animation></Sequence></Workout>";
    XmlReader reader;
    std::unique_ptr<XmlDocument> doc(reader.Read(definition.c_str()));
    CData::WorkoutInfo workout;
    workout.Load(doc->GetRootElement());
    CData::ClassInfo info;
    info.music = "shape";
    CSound::Main::WorkoutInit(workout, info, false);
    Barrier();
    EXPECT_TRUE(VoicePlaying());  // the intro
    StepUntilDone(400);
    OnWorker(&CopyTimelineOnWorker);
    const std::map<u32, std::string> before = s_Timeline;
    CSound::Main::WorkoutStart();
    AudioHostStep(10);

    CSound::Main::WorkoutSetVoiceDensity(0);  // 5400 ms, from the default 300
    Barrier();
    EXPECT_FALSE(VoicePlaying());
    OnWorker(&CopyTimelineOnWorker);
    CSound::CAnimationLinks fresh(&Lines);
    String mood("shape");
    fresh.PrepareWorkoutLinks(workout, 5400, 120.0f, mood, false);
    std::map<u32, std::string> expected;
    for (const auto& [ms, line] : fresh.GetVoiceTimeline()) expected[ms] = line->wav.c_str();
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(s_Timeline, expected);
    EXPECT_NE(s_Timeline, before);
}

// The workout state sends the stop and deletes its definition as it exits; a
// density change sent before the stop still builds the timeline on the
// worker, from the sound's own copy of the definition.
TEST_F(SoundVoiceTest, ADensityChangeSentBeforeTheStopOutlivesTheCallersDefinition) {
    Bytes link;
    for (const auto& [mask, id] : {std::pair<u64, u32>{0xFF, 40}, {0xFF, 42}}) {
        Be32(link, u32(mask >> 32));
        Be32(link, u32(mask));
        Be32(link, id);
        Be32(link, 0);
    }
    link.insert(link.end(), {0, 0, 0, 0, 0, 0});
    Write("links/COM_RRZ.LINK", link);
    StartWithLines(
        "<s name=\"Comment\"><line id=\"40\" name=\"c40\" wav=\"c40\" wavLen=\"500\" Priority=\"1\"/>"
        "<line id=\"42\" name=\"c42\" wav=\"c42\" wavLen=\"200\"/></s>");
    const std::string definition =
        "<Workout workoutID=\"wo_gone\" baseBPM=\"120\"><Sequence sequenceID=\"main\">"
        "<Animation repetitions=\"4\" beats=\"8\">COM_A1</Animation></Sequence></Workout>";
    XmlReader reader;
    std::unique_ptr<XmlDocument> doc(reader.Read(definition.c_str()));
    auto workout = std::make_unique<CData::WorkoutInfo>();
    ASSERT_TRUE(workout->Load(doc->GetRootElement()));
    CData::ClassInfo info;
    info.music = "shape";
    CSound::Main::WorkoutInit(*workout, info, false);
    CSound::Main::WorkoutStart();
    Barrier();
    EXPECT_NE(workout.get(), System().GetWorkout().pWorkoutInfo) << "the sound keeps the caller's definition";
    workout.reset();
    CSound::Main::WorkoutSetVoiceDensity(0);
    CSound::Main::WorkoutStop();
    Barrier();
    EXPECT_EQ(nullptr, System().GetWorkout().pWorkoutInfo);
}

// Three count-downs (beats 8, 12 and 16 of a 5 x 4-beat exercise at 240 BPM:
// 2000, 3000 and 4000 ms) fall due while a 4.5 s line plays; when it ends
// only the latest (300 ms long, the others 1100 and 700) plays, then none.
TEST_F(SoundVoiceTest, OfTheLinesDueWhileAnotherPlaysOnlyTheLatestPlays) {
    Write("wii/Sound/LOCALIZED/EN/ALLVOICES.BIN",
          Archive({{"long", Voice(4500)}, {"count1", Voice(300)}, {"count2", Voice(700)}, {"count3", Voice(1100)}}));
    StartWithLines(
        "<s name=\"Talk\"><line id=\"1\" name=\"Long\" wav=\"long\" wavLen=\"4500\"/></s>"
        "<s name=\"TalkTrainerCounterR\"><line id=\"2\" name=\"1\" wav=\"count1\" wavLen=\"0\"/>"
        "<line id=\"3\" name=\"2\" wav=\"count2\" wavLen=\"0\"/><line id=\"4\" name=\"3\" wav=\"count3\" wavLen=\"0\"/></s>");
    const std::string definition =
        "<Workout workoutID=\"wo_due\" baseBPM=\"240\"><Sequence sequenceID=\"main\">"
        "<Animation repetitions=\"5\" beats=\"4\">STEP_A1</Animation>"
        "<Animation repetitions=\"1\" beats=\"40\">REST_A1</Animation></Sequence></Workout>";
    XmlReader reader;
    std::unique_ptr<XmlDocument> doc(reader.Read(definition.c_str()));
    CData::WorkoutInfo workout;
    workout.Load(doc->GetRootElement());
    CData::ClassInfo info;
    EXPECT_EQ(CSound::Main::WorkoutInit(workout, info, false), 240.0f);
    Barrier();
    OnWorker(&CopyTimelineOnWorker);
    const std::map<u32, std::string> timeline = {{2000, "count3"}, {3000, "count2"}, {4000, "count1"}};
    EXPECT_EQ(s_Timeline, timeline);
    CSound::Main::WorkoutStart();
    CSound::Main::PlayVoiceSoundEvent("TalkLong");
    Barrier();
    ASSERT_TRUE(VoicePlaying());
    // The lines heard, each by the furthest position seen in it, sampled
    // every 10 ms: a position that goes back is a new line.
    std::vector<s32> heard;
    bool before = false;
    s32 last = 0;
    for (int i = 0; i < 800; ++i) {
        AudioHostStep(10);
        OnWorker(&VoicePositionOnWorker);
        const bool now = s_Result.load();
        const s32 position = s_Position.load();
        if (now && (!before || position < last)) heard.push_back(0);
        if (now) heard.back() = position;
        before = now;
        last = position;
    }
    // Each voice file runs a few frames past its length.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NEAR(double(heard[0]), 4500.0, 50.0);
    EXPECT_NEAR(double(heard[1]), 300.0, 50.0);
}

namespace {

std::atomic<s32> s_Status{0};
void VoiceStatusOnWorker() {
    const HSTREAM voice = CSound::Main::s_pMI.load()->GetVoiceStream();
    s_Status = voice != nullptr ? SDR_stream_status(voice) : 0;
}
std::atomic<u32> s_Loaded{0};
void LoadedLinksOnWorker() {
    const CSound::CAnimationLinks* links = CSound::Main::s_pMI.load()->GetLinks();
    s_Loaded = links != nullptr ? links->GetNumLoaded() : 0;
}

}  // namespace

// A paused line continues where it stopped: by the workout's resume (on the
// worker) and by ResumeVoice (on the caller).
TEST_F(SoundVoiceTest, APausedLineContinuesOnResumeAndOnResumeVoice) {
    Write("dlc/SOUND/LOCALIZED/EN/line_b.VORNA", Voice(2000));
    StartWithLines("");
    ASSERT_TRUE(Play("line_b"));
    AudioHostStep(100);
    for (const char* resume : {"Resume", "ResumeVoice"}) {
        CSound::Main::Pause();
        Barrier();
        OnWorker(&VoiceStatusOnWorker);
        EXPECT_EQ(s_Status.load(), 8) << resume;  // paused
        AudioHostStep(10);  // the pause's 5 ms fade plays on, then the line holds
        OnWorker(&VoicePositionOnWorker);
        const s32 paused = s_Position.load();
        AudioHostStep(100);
        OnWorker(&VoicePositionOnWorker);
        EXPECT_EQ(s_Position.load(), paused) << resume;
        if (std::string(resume) == "Resume") {
            CSound::Main::Resume();
            Barrier();
        } else {
            CSound::Main::ResumeVoice();
        }
        EXPECT_TRUE(VoicePlaying()) << resume;
        AudioHostStep(100);
        OnWorker(&VoicePositionOnWorker);
        EXPECT_NEAR(double(s_Position.load()), double(paused) + 100.0, 20.0) << resume;
    }
}

// GruselFixStoreMs remembers where the voice stream is and GruselFixSetMs
// puts it back there.
TEST_F(SoundVoiceTest, GruselFixPutsTheVoiceBackWhereItWasStored) {
    Write("dlc/SOUND/LOCALIZED/EN/line_b.VORNA", Voice(2000));
    StartWithLines("");
    ASSERT_TRUE(Play("line_b"));
    AudioHostStep(300);
    OnWorker(&VoicePositionOnWorker);
    const s32 stored = s_Position.load();
    ASSERT_GT(stored, 200);
    CSound::Main::GruselFixStoreMs();
    AudioHostStep(500);
    OnWorker(&VoicePositionOnWorker);
    ASSERT_GT(s_Position.load(), stored + 400);
    CSound::Main::GruselFixSetMs();
    OnWorker(&VoicePositionOnWorker);
    EXPECT_NEAR(double(s_Position.load()), double(stored), 20.0);
    EXPECT_TRUE(VoicePlaying());
}

// A link file installed after the index was sized is found only once
// NewDLContent has replaced the index.
TEST_F(SoundVoiceTest, NewDownloadedContentReplacesTheLinkIndex) {
    StartWithLines("");
    const std::string definition =
        "<Workout workoutID=\"wo_dlc\" baseBPM=\"120\"><Sequence sequenceID=\"main\">"
        "<Animation repetitions=\"2\" beats=\"4\">EXA_A1</Animation></Sequence></Workout>";
    XmlReader reader;
    std::unique_ptr<XmlDocument> doc(reader.Read(definition.c_str()));
    CData::WorkoutInfo workout;
    workout.Load(doc->GetRootElement());
    CData::ClassInfo info;
    auto loadedAfterInit = [&] {
        CSound::Main::WorkoutInit(workout, info, false);
        Barrier();
        OnWorker(&LoadedLinksOnWorker);
        return s_Loaded.load();
    };
    EXPECT_EQ(loadedAfterInit(), 0u);
    Write("dlc/ANIMATIONLINKS/EXA_RRZ.LINK", Bytes{0, 0, 0, 0, 0, 0});
    EXPECT_EQ(loadedAfterInit(), 0u);  // sized before the file came
    CSound::Main::NewDLContent();
    Barrier();
    EXPECT_EQ(loadedAfterInit(), 1u);
}
