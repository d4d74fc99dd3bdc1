// The trainer voice on a running sound system: the archive's sub-files,
// downloaded files first, the one stream, a failed open retried by
// ResumeVoice, and the voice timeline played 300 ms ahead.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/core/Random.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlReader.h"
#include "platform/dvd/DVD.h"
#include "platform/sonder/SonderLock.h"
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
