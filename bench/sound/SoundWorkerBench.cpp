// The sound worker: a waited call's round trip (sent, run on the next tick,
// the caller's next poll) beside the worker's 1 ms sleep, goal < 3 ms; and
// the work of an idle tick (queue processing, the deferred-call scan) beside
// the 1 ms it repeats in.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/files/FileSystem.h"
#include "platform/dvd/DVD.h"
#include "platform/sonder/SonderSample.h"
#include "sound/CSound_Functor.h"
#include "sound/CSound_Main.h"
#include "sound/CSound_SonderInterface.h"
#include "sound/events/EventQueue.h"
#include "sound/events/SonderEvents.h"
#include "tools/soundbuild/BankWriter.h"
#include "workout/data/LocaInfo.h"

namespace {

// A disc with an empty UI bank under "[SOUND_BASE]/SOUNDBANKS".
struct bench_disc {
    std::filesystem::path Root =
        std::filesystem::temp_directory_path() / ("sound-bench-" + std::to_string(getpid()));
    bench_disc() {
        std::filesystem::create_directories(Root / "Sound/SOUNDBANKS");
        soundbuild::BankWriter w;
        soundbuild::bank_entry e;
        e.Name = e.FileName = "UI.evt";
        e.Data = soundbuild::BankWriter::Text("Nothing=9;3;4;x;\n");
        e.AssetLength = e.Data.size();
        w.Add(e);
        const std::vector<u8> bytes = w.Write();
        std::ofstream(Root / "Sound/SOUNDBANKS/UI.SDSBNK", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        DVDSetRoot(Root.c_str());
        FileSystem::Instance()->SetShortcut("[SOUND_BASE]", "/Sound");
    }
    ~bench_disc() { std::filesystem::remove_all(Root); }
};

void BM_WaitedCallRoundTrip(benchmark::State& state) {
    bench_disc disc;
    CData::LocaInfo loca;
    CSound::Main::Initialize();
    CSound::Main::InitializeSubsystems(&loca);
    CSound::CSonderInterface* system = CSound::Main::s_pMI.load();
    for (auto _ : state) system->SendMessageToThread(CSound::DeferCall(&CSound::Empty), true);
    CSound::Main::Shutdown();
    state.SetLabel("goal: < 3 ms");
}
BENCHMARK(BM_WaitedCallRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// Reference: the worker's sleep between ticks.
void BM_OneMillisecondSleep(benchmark::State& state) {
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
BENCHMARK(BM_OneMillisecondSleep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// An idle tick's work, on this thread: nothing queued, nothing pending.
void BM_IdleTick(benchmark::State& state) {
    bench_disc disc;
    HDIGDRIVER driver = SDR_open_digital_driver(32028, 16, 2, 0);
    SonderStartupEventSystem(driver, 0, nullptr, 0);
    SonderAddSoundBank("/Sound/SOUNDBANKS/UI.SDSBNK");
    for (auto _ : state) {
        SonderBeginEventQueueProcessing();
        s32 cursor = -1;
        SOUND_INSTANCE_INFO info{};
        while (SonderEnumerateSoundInstances(&cursor, SOUND_PENDING, "#", 0, &info)) {
        }
        cursor = -1;
        SonderEnumerateSoundInstances(&cursor, 0, "WorkoutMusic", 0, &info);
        SonderCompleteEventQueueProcessing();
    }
    SonderShutdownEventSystem();
    SDR_close_digital_driver(driver);
    state.SetLabel("beside the 1 ms tick period");
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

}  // namespace
