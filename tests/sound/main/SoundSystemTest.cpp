// The sound facade and its worker: deferred calls, start-up, muting, the
// fixed UI events, failures that must not hang, the heap, shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/memory/Heap.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlReader.h"
#include "platform/dvd/DVD.h"
#include "platform/sonder/SonderDsp.h"
#include "platform/sonder/SonderProvider.h"
#include "platform/sonder/SonderSample.h"
#include "sound/events/SoundBank.h"
#include "sound/events/EventQueue.h"
#include "sound/events/SonderEvents.h"
#include "sound/main/SoundSystemFixture.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"

#include "tests/support/TestFolder.h"

using soundtest::SoundSystemTest;

namespace {

struct Recorder {
    std::vector<int> order;  // written on the worker, read after a barrier
    void Add(int n) { order.push_back(n); }
};

// Sound instances seen on the worker, by label.
std::atomic<int> s_Seen{0};
const char* s_Label = "";
void CountLabelled() {
    s32 cursor = -1;
    SOUND_INSTANCE_INFO info{};
    while (SonderEnumerateSoundInstances(&cursor, 0, s_Label, 0, &info)) ++s_Seen;
}

// Waits (stepping the output) until an instance with label is seen; the
// number of steps it took, or -1.
int StepsUntilLabelled(const char* label, int limit) {
    s_Label = label;
    for (int step = 0; step < limit; ++step) {
        s_Seen = 0;
        soundtest::OnWorker(&CountLabelled);
        if (s_Seen.load() > 0) return step;
        AudioHostStep(1);
    }
    return -1;
}

}  // namespace

TEST_F(SoundSystemTest, CallsSentWithoutWaitingRunInOrderBeforeAWaitingBarrier) {
    Start();
    Recorder r;
    for (int i = 0; i < 5; ++i) System().SendMessageToThread(CSound::DeferCall(&r, &Recorder::Add, i), false);
    Barrier();
    EXPECT_EQ(r.order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// The command queue holds 5120 bytes: a burst this size is refused for a
// while and retried, never lost or reordered.
TEST_F(SoundSystemTest, ABurstThatFillsTheQueueIsRetriedAndKeepsItsOrder) {
    Start();
    Recorder r;
    for (int i = 0; i < 600; ++i) System().SendMessageToThread(CSound::DeferCall(&r, &Recorder::Add, i), false);
    Barrier();
    ASSERT_EQ(r.order.size(), 600u);
    for (int i = 0; i < 600; ++i) ASSERT_EQ(r.order[size_t(i)], i);
}

// A call whose "#" message the event system consumes but does not keep
// still runs, in its place among the calls. Sent from the worker with a
// second message behind it, so that both arrive in the same batch:
// - a stop of every sound (as the music watch queues on a stream error)
//   completes the call's instance before calls are run;
// - a label limit on "#" refuses the start of its instance (the limit is
//   lifted by the stream-error callback, after a step that fails).
namespace {
std::atomic<int> s_Lost{0};
std::vector<int>* s_Order = nullptr;
void MarkLost() {
    ++s_Lost;
    if (s_Order != nullptr) s_Order->push_back(1);
}
void MarkAfter() {
    if (s_Order != nullptr) s_Order->push_back(2);
}
void SendThenStopAll() {
    CSound::Main::s_pMI.load()->SendMessageToThread(CSound::DeferCall(&MarkLost), false);
    SonderStopSoundInstances("", 0);
    CSound::Main::s_pMI.load()->SendMessageToThread(CSound::DeferCall(&MarkAfter), false);
}
void LimitThenSend() {
    SonderSetSoundLabelLimits("# 0");
    CSound::Main::s_pMI.load()->SendMessageToThread(CSound::DeferCall(&MarkLost), false);
    // A sound name past the name buffer fails its step; the processing reports it.
    const std::string tooLong(600, 'x');
    SonderStartSoundInstance(CSound::Main::s_pMI.load()->GetBank(), tooLong.c_str(), 0, 0, "Failing", nullptr, 0, 0);
}
void LiftLimits() { SonderSetSoundLabelLimits(nullptr); }
}  // namespace

TEST_F(SoundSystemTest, ACallWhoseInstanceIsStoppedInItsBatchStillRunsInOrder) {
    Start();
    s_Lost = 0;
    std::vector<int> order;
    s_Order = &order;
    OnWorker(&SendThenStopAll);
    Barrier();
    s_Order = nullptr;
    EXPECT_EQ(s_Lost.load(), 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(SoundSystemTest, ACallWhoseStartALabelLimitRefusesStillRuns) {
    CSound::Main::Initialize();
    CSound::Main::RegisterOnStreamError(&LiftLimits);
    CSound::Main::InitializeSubsystems(&Loca);
    s_Lost = 0;
    OnWorker(&LimitThenSend);
    Barrier();
    EXPECT_EQ(s_Lost.load(), 1);
}

TEST_F(SoundSystemTest, StartUpLoadsTheBankRunsTheCallbackThenPlaysPreloadWii) {
    Start();
    EXPECT_NE(System().GetBank(), nullptr);
    EXPECT_TRUE(System().IsReady());  // InitializeSubsystemsCb finished before the return
    std::vector<CSound::SPublicPlaylist> lists;
    CSound::Main::PlaylistGetAll(lists);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_STREQ(lists[0].name, "Ingame");
    EXPECT_EQ(lists[0].songs.size(), 100u);
    EXPECT_GE(StepsUntilLabelled("Preload", 50), 0);
}

// The playlist's name read from the localisation data itself: a language
// loaded afterwards (here on this thread, while the worker runs) replaces the
// text it came from with a longer one, freeing the old.
TEST_F(SoundSystemTest, ThePlaylistNameOutlivesALanguageLoad) {
    auto load = [](CData::LocaInfo& loca, const std::string& text) {
        XmlReader reader;
        std::unique_ptr<XmlDocument> doc(reader.Read(text.c_str()));
        ASSERT_NE(doc, nullptr);
        loca.Load(doc->GetRootElement());
    };
    CData::LocaInfo loca;
    load(loca,
         "<loca><languages><l name=\"en\"/><l name=\"de\"/></languages><sections>"
         "<s name=\"OverlayOptions_\"><line id=\"7\" name=\"playlist_ingame\" text=\"Ingame\"/></s>"
         "</sections></loca>");
    Start(&loca);
    ASSERT_TRUE(System().IsReady());
    load(loca, "<loca><translations><t id=\"7\" text=\"Die Musik des Trainings, in einer anderen Sprache\"/>"
               "</translations></loca>");
    std::vector<CSound::SPublicPlaylist> lists;
    CSound::Main::PlaylistGetAll(lists);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_STREQ(lists[0].name, "Ingame");
    CSound::Main::Shutdown();  // before the data it was given
}

// Also with a language whose data lack the playlist's name.
TEST_F(SoundSystemTest, AnEmptyLanguageLeavesTheSystemNotReadyAndMutingDoesNothing) {
    CData::LocaInfo unnamed;
    CSound::LocaQueries::HostSet(&unnamed, "en", {{"SomethingElse", "x"}});
    const CData::LocaInfo* const locas[] = {&Silent, &unnamed};
    for (const CData::LocaInfo* loca : locas) {
        Start(loca);
        EXPECT_NE(System().GetBank(), nullptr);
        EXPECT_FALSE(System().IsReady());
        std::vector<CSound::SPublicPlaylist> playlists;
        CSound::Main::PlaylistGetAll(playlists);
        ASSERT_EQ(playlists.size(), 1u);
        EXPECT_TRUE(playlists[0].songs.empty());
        CSound::Main::PauseAll();
        EXPECT_FALSE(CSound::Main::IsMuted());
        CSound::Main::ResumeAll();  // returns at once: nothing to wait for
        EXPECT_FALSE(CSound::Main::IsMuted());
        EXPECT_FALSE(System().IsSuspended());
        CSound::Main::Shutdown();
    }
}

namespace {
std::atomic<int> s_StreamErrors{0};
void CountStreamError() { ++s_StreamErrors; }
}  // namespace

// Without a driver there is no event system and no bank: start-up returns
// not ready, every tick reports a stream error, and calls are dropped.
TEST_F(SoundSystemTest, WithoutADriverStartUpReturnsAndEveryTickReportsAnError) {
    SDR_host_refuse_drivers(1);
    s_StreamErrors = 0;
    CSound::Main::Initialize();
    CSound::Main::RegisterOnStreamError(&CountStreamError);
    CSound::Main::InitializeSubsystems(&Loca);
    EXPECT_EQ(System().GetBank(), nullptr);
    EXPECT_FALSE(System().IsReady());
    AudioHostStep(20);
    EXPECT_GE(s_StreamErrors.load(), 20);
    EXPECT_TRUE(System().IsSuspended());
    CData::WorkoutInfo workout;
    workout.baseBPM = 120.0f;
    CData::ClassInfo info;
    CSound::Main::WorkoutInit(workout, info, false);  // waiting calls come back
    CSound::Main::WorkoutStart();
    EXPECT_FALSE(CSound::Main::IsWorkoutRunning());
}

namespace {
struct Tracked {
    static inline std::atomic<int> runs{0}, deletions{0};
    void Run() { ++runs; }
};
struct TrackedFunctor : CSound::Functor {
    ~TrackedFunctor() override { ++Tracked::deletions; }
    void operator()() override { ++Tracked::runs; }
};
}  // namespace

// Before the worker runs there is no event system: a call (even a waiting
// one) is deleted unrun and the caller goes on.
TEST_F(SoundSystemTest, ACallTheEventSystemCannotTakeIsDeletedAndReleasesTheCaller) {
    CSound::Main::Initialize();
    Tracked::runs = 0;
    Tracked::deletions = 0;
    System().SendMessageToThread(new TrackedFunctor, true);
    System().SendMessageToThread(new TrackedFunctor, false);
    EXPECT_EQ(Tracked::runs.load(), 0);
    EXPECT_EQ(Tracked::deletions.load(), 2);
}

TEST_F(SoundSystemTest, GuardedOperationsWithoutTheObjectDoNothing) {
    EXPECT_EQ(CSound::Main::s_pMI.load(), nullptr);
    EXPECT_FALSE(CSound::Main::IsMuted());
    CSound::Main::PauseAll();
    CSound::Main::ResumeAll();
    CSound::Main::ResumeVoice();
    CSound::Main::ResetMute();
    CSound::Main::SetMasterVolume(0.5f);
    CSound::Main::PlaylistPlayNext();
    CSound::Main::CoconutFix();
    CSound::Main::Pause();
    CSound::Main::Resume();
    CSound::Main::GruselFixStoreMs();
    CSound::Main::GruselFixSetMs();
    EXPECT_FALSE(CSound::Main::IsMuted());
    CSound::Main::Initialize();
    CSound::Main::Shutdown();
    CSound::Main::Shutdown();
    EXPECT_EQ(CSound::Main::s_pMI.load(), nullptr);
}

// The first PauseAll mutes, plays "Global/PauseAll" and freezes the clock;
// the second (already muted) sends and plays nothing.
TEST_F(SoundSystemTest, PauseAllTwiceSendsNothingTheSecondTime) {
    Start();
    SDR_set_ms_count(1000);
    CData::WorkoutInfo workout;
    workout.baseBPM = 120.0f;
    CData::ClassInfo info;
    CSound::Main::WorkoutInit(workout, info, false);
    CSound::Main::WorkoutStart();
    SDR_set_ms_count(2000);
    CSound::Main::PauseAll();
    EXPECT_TRUE(CSound::Main::IsMuted());
    EXPECT_TRUE(System().IsSuspended());
    Barrier();
    SDR_set_ms_count(3000);
    EXPECT_EQ(CSound::Main::WorkoutGetCurrentMs(), 1000u);  // frozen at the pause
    CSound::Main::Resume();  // the clock only: still muted
    Barrier();
    EXPECT_TRUE(CSound::Main::IsMuted());
    EXPECT_EQ(CSound::Main::WorkoutGetCurrentMs(), 1000u);
    CSound::Main::PauseAll();
    Barrier();
    SDR_set_ms_count(3500);
    EXPECT_EQ(CSound::Main::WorkoutGetCurrentMs(), 1500u);  // not paused again
    CSound::Main::ResumeAll();
    EXPECT_FALSE(CSound::Main::IsMuted());
    EXPECT_FALSE(System().IsSuspended());
}

// A baseBPM that is no usable tempo prepares the clock at 120, as the
// workout itself plays: a 2000 ms bar, two beats a second once started.
TEST_F(SoundSystemTest, AWorkoutWithoutAUsableBaseBpmRunsItsClockAt120) {
    Start();
    const float rows[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f,
                          -120.0f, 1e30f};
    for (float base : rows) {
        SDR_set_ms_count(1000);
        CData::WorkoutInfo workout;
        workout.baseBPM = base;
        CData::ClassInfo info;
        EXPECT_EQ(CSound::Main::WorkoutInit(workout, info, false), 120.0f) << base;
        EXPECT_EQ(System().GetWorkout().barMs.load(), 2000u) << base;
        CSound::Main::WorkoutStart();
        SDR_set_ms_count(2000);
        EXPECT_EQ(CSound::Main::WorkoutGetCurrentMs(), 1000u) << base;
        EXPECT_FLOAT_EQ(CSound::Main::WorkoutGetCurrentBeat(), 2.0f) << base;
        CSound::Main::WorkoutStop();
        Barrier();
    }
}

TEST_F(SoundSystemTest, PauseAllPlaysItsEventOnce) {
    Start();
    CSound::Main::PauseAll();
    EXPECT_GE(StepsUntilLabelled("PauseMark", 50), 0);
    AudioHostStep(200);  // the chime (100 ms) ends
    CSound::Main::PauseAll();
    AudioHostStep(5);
    s_Label = "PauseMark";
    s_Seen = 0;
    OnWorker(&CountLabelled);
    EXPECT_EQ(s_Seen.load(), 0);
}

// Analysing the playlist plays the UI bank's clock, and stopping it the
// clock's stop.
TEST_F(SoundSystemTest, PlaylistAnalysisPlaysTheClockAndItsStop) {
    Start();
    CSound::Main::PlaylistAnalyzeStart();
    EXPECT_GE(StepsUntilLabelled("ClockMark", 50), 0);
    CSound::Main::PlaylistAnalyzeStop();
    EXPECT_GE(StepsUntilLabelled("ClockStopMark", 50), 0);
}

TEST_F(SoundSystemTest, ShutdownDuringAWorkoutJoinsTheWorker) {
    Start();
    CData::WorkoutInfo workout;
    workout.baseBPM = 128.0f;
    CData::ClassInfo info;
    EXPECT_FLOAT_EQ(CSound::Main::WorkoutInit(workout, info, false), 128.0f);
    CSound::Main::WorkoutStart();
    EXPECT_TRUE(CSound::Main::IsWorkoutRunning());
    AudioHostStep(10);
    CSound::Main::Shutdown();
    EXPECT_EQ(CSound::Main::s_pMI.load(), nullptr);
    EXPECT_FALSE(CSound::Main::IsWorkoutRunning());
    AudioHostStep(10);  // the output no longer pulls the closed driver
}

// A call sent after the worker's last tick took its calls (the game's reset
// mutes, then shuts down at once) still runs: none is left unrun and never
// freed. Here the worker itself sends it while the shutdown waits for it.
std::atomic<bool> s_FirstStarted{false};
std::atomic<bool> s_Go{false};
std::atomic<int> s_LateRan{0};
CSound::CSonderInterface* s_System = nullptr;
void LateCall() { ++s_LateRan; }
void FirstCall() {
    s_FirstStarted = true;
    while (!s_Go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s_System->SendMessageToThread(CSound::DeferCall(&LateCall), false);
}

TEST_F(SoundSystemTest, ACallSentAfterTheLastTickStillRunsAtShutdown) {
    Start();
    s_System = &System();
    s_FirstStarted = false;
    s_Go = false;
    s_LateRan = 0;
    System().SendMessageToThread(CSound::DeferCall(&FirstCall), false);
    while (!s_FirstStarted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s_Go = true;
    });
    CSound::Main::Shutdown();  // stops the loop, then joins the worker
    release.join();
    EXPECT_EQ(s_LateRan.load(), 1);
}

// Classes by hand: 12 + 4 = 16, 13 + 4 = 17 -> 32, 253 + 4 > 256 -> tree.
TEST(SonderMallocTest, SmallBlocksComeFromThePoolsOfTheirClassLargerOnesFromTheTree) {
    struct Case {
        unsigned size, blockClass;
    };
    const Case cases[] = {{0, 16}, {12, 16}, {13, 32}, {28, 32}, {29, 64}, {252, 256}, {253, 0}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases) EXPECT_EQ(CSound::SonderMallocClass(c.size), c.blockClass) << c.size;

    Heap* heap = CSound::sonderHeap.m_pHeap;
    ASSERT_NE(heap, nullptr);
    EXPECT_STREQ(heap->GetName(), "Sonder");
    void* small = CSound::SonderMalloc(12);
    void* large = CSound::SonderMalloc(253);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(heap->ContainsAddress(small));
    EXPECT_TRUE(heap->ContainsAddress(large));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % 16, 0u);
    const unsigned poolBytes = heap->GetUsedPoolBytes();
    void* second = CSound::SonderMalloc(13);
    EXPECT_EQ(heap->GetUsedPoolBytes(), poolBytes + 32);
    CSound::SonderFree(second);
    CSound::SonderFree(small);
    CSound::SonderFree(large);
    CSound::SonderFree(nullptr);
}

namespace {

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A scripted headless session: the same calls at the same steps give the
// same bytes; the chime of "Global/PreloadWii" starts at the first step and
// the one of "UI/Chime" at step 250 (frame 8007 = 250 x 32.028).
TEST_F(SoundSystemTest, AHeadlessSessionRunTwiceGivesTheSameWav) {
    std::vector<unsigned char> runs[2];
    const TestFolder folder("sound_session");
    for (int run = 0; run < 2; ++run) {
        const std::string path = folder.Path("session" + std::to_string(run) + ".wav");
        AudioHostReset();
        ASSERT_TRUE(AudioHostStart(path.c_str()));
        Start();
        AudioHostStep(250);
        CSound::Main::PlayUiSoundEvent("UI/Chime");
        AudioHostStep(250);
        CSound::Main::Shutdown();
        AudioHostStep(10);
        AudioHostFinish();
        runs[run] = ReadAll(path);
        std::remove(path.c_str());
    }
    ASSERT_EQ(runs[0].size(), 44u + 16334u * 4);  // 510 ms: 16,334.28 frames due
    EXPECT_TRUE(runs[0] == runs[1]);
    auto left = [&](size_t frame) { return int16_t(runs[0][44 + 4 * frame] | runs[0][45 + 4 * frame] << 8); };
    // The 100 ms test chime: sound in the first steps, silence from 110 ms to
    // 250 ms, sound again after the second event.
    int early = 0, quiet = 0, late = 0;
    for (size_t f = 0; f < 3203; ++f) early += left(f) != 0;
    for (size_t f = 3600; f < 8007; ++f) quiet += left(f) != 0;
    for (size_t f = 8007; f < 8007 + 3203; ++f) late += left(f) != 0;
    EXPECT_GT(early, 3000);
    EXPECT_EQ(quiet, 0);
    EXPECT_GT(late, 3000);
}

// Headless nobody can fix the disc: a bank that never loads ends the run
// after 10 s of retries, naming its path.
TEST_F(SoundSystemTest, AMissingBankIsFatalAfterTenSecondsHeadless) {
    std::filesystem::remove(Root / "wii/Sound/SOUNDBANKS/UI.SDSBNK");
    EXPECT_EXIT(Start(), ::testing::ExitedWithCode(226), "/wii/Sound/SOUNDBANKS/UI.SDSBNK");
}

// A bank the 2 MB Sonder heap cannot hold (an event list of 3 MB) is no
// disc error: it is refused at its first attempt, with no retry and no
// fatal end, and start-up returns without sound as without a driver.
TEST_F(SoundSystemTest, ABankTheSonderHeapCannotHoldIsRefusedNotRetried) {
    soundbuild::BankWriter w;
    soundbuild::bank_entry e;
    e.Name = e.FileName = "Global.evt";
    e.Data = soundbuild::BankWriter::Text(std::string(3u << 20, ' '));
    e.AssetLength = e.Data.size();
    w.Add(e);
    Write("wii/Sound/SOUNDBANKS/UI.SDSBNK", w.Write());
    const auto start = std::chrono::steady_clock::now();
    Start();  // before: retried for 10 s, then "cannot be loaded" (exit 226)
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(System().GetBank(), nullptr);
    EXPECT_FALSE(System().IsReady());
    CSound::Main::PlayUiSoundEvent("UI/Chime");  // dropped
    CSound::Main::Shutdown();
}

// In a window the bank is retried (every 10 ms) until the disc has it.
TEST_F(SoundSystemTest, InAWindowTheBankIsRetriedUntilTheDiscHasIt) {
    std::filesystem::remove(Root / "wii/Sound/SOUNDBANKS/UI.SDSBNK");
    HostGetOptions().headless = false;
    CSound::Main::Initialize();
    std::thread starter([this] { CSound::Main::InitializeSubsystems(&Loca); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(System().GetBank(), nullptr);
    Write("wii/Sound/SOUNDBANKS/UI.SDSBNK", std::vector<u8>(Bank));
    starter.join();  // the next retry loads it
    EXPECT_NE(System().GetBank(), nullptr);
    CSound::Main::Shutdown();
}

#ifndef NDEBUG
namespace {
void WaitOnTheWorker() { CSound::Main::s_pMI.load()->SendMessageToThread(CSound::DeferCall(&CSound::Empty), true); }
}  // namespace

// The worker cannot run a call while it waits for it.
TEST_F(SoundSystemTest, AWaitingCallMadeOnTheWorkerAsserts) {
    EXPECT_DEATH(
        {
            Start();
            OnWorker(&WaitOnTheWorker);
        },
        "a waiting sound call on the sound worker");
}
#endif

// The demo disc's bank: the four fades of the music apply to a sample (the
// gain-ramp filter "DSP" is registered by the worker's start-up).
TEST(DemoSoundBankPresetsTest, TheRampsApplyToASample) {
    PRB_load_static_provider_library(DSP_PRB_Main, "DSP");
    DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
    HDIGDRIVER driver = SDR_open_digital_driver(32028, 16, 2, 0);
    ASSERT_EQ(SonderStartupEventSystem(driver, 0, nullptr, 0), 1);
    SDSSOUNDBANK* bank = SonderAddSoundBank("/wii/Sound/SOUNDBANKS/UI.SDSBNK");
    ASSERT_NE(bank, nullptr);
    HSAMPLE sample = SDR_allocate_sample_handle(driver);
    for (const char* preset : {"Ramps/Down0", "Ramps/Up8000", "Ramps/Up20", "Ramps/Up100"}) {
        EXPECT_EQ(SDR_apply_sound_preset(sample, bank, preset), 1) << preset;
    }
    for (const char* event : {"Global/PreloadWii", "Global/PauseAll", "Global/ResumeAll", "UI/Chime", "UI/Clock",
                              "UI/ClockStop"}) {
        EXPECT_NE(SonderFindEvent(bank, event), nullptr) << event;
    }
    SDR_release_sample_handle(sample);
    SonderShutdownEventSystem();
    SDR_close_digital_driver(driver);
    DVDInjectError(DVD_STATE_END);
}
