// The core on the port's rows against the same core on the recording
// host's counting rows (Tick + Render of a 100-clip menu), and a script's
// fscommand2 "send" reaching the game's bridge against a script trace.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/vesk/VeskBenchMemory.h"
#include "platform/swf/FI.h"
#include "platform/swf/RecordingHost.h"
#include "platform/swf/SwfTestHooks.h"
#include "tests/platform/swf/TestMovie.h"
#include "tools/halctool/ZwkScript.h"
#include "ui_middleware/ActionScriptBridge.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/PlayerPrivate.h"

namespace {

swftest::Bytes PortMenu() {
    swftest::TestMovie movie(640, 480);
    for (int i = 0; i < 100; ++i) {
        movie.Rectangle(uint16_t(i + 1), 20 + i % 7, 10 + i % 5, 0x336699FFu)
            .Place(uint16_t(i + 1), uint16_t(i + 1), i * 5 % 600, i * 3 % 440);
    }
    return movie.ShowFrame().Finish();
}

swftest::Bytes EveryFrame(const std::string& body) {
    swftest::Bytes block;
    std::string message;
    if (!zwk::CompileScript("onEnterFrame = function() { for (var i = 0; i < 100; i++) { " + body + " } };", block,
                            message)) {
        std::abort();
    }
    return swftest::TestMovie().Tag(12, block).ShowFrame().Finish();
}

// Takes every call and answers as a game would.
class CountingBridge : public vesk::ActionScriptBridge {
public:
    vesk::Result ReceiveEvent(vesk::Player*, unsigned short, const char16_t* const*, const EventInfo&) override {
        ++calls;
        return vesk::Result::kOk;
    }
    vesk::Result GetVariable(vesk::Player*, unsigned short, const char16_t* const*,
                             vesk::BasicStringInterface<char16_t>&) override {
        return vesk::Result::kFailed;
    }
    vesk::Result SetVariable(vesk::Player*, unsigned short, const char16_t* const*, const char16_t*,
                             const EventInfo&) override {
        return vesk::Result::kOk;
    }
    long calls = 0;
};

// A started engine (every row the port's) and one player with the movie.
struct PortSession {
    explicit PortSession(const swftest::Bytes& bytes) : movie(bytes) {
        vesk_bench::UseHostMemory();
        vesk::Engine::Start();
        player = new vesk::Player;
        player->SetActionScriptBridge(&bridge);
        player->GetPrivate()->LoadMovie(movie.data(), movie.size(), false);
    }
    ~PortSession() {
        delete player;
        vesk::Engine::Shutdown();
    }
    swftest::Bytes movie;
    CountingBridge bridge;
    vesk::Player* player = nullptr;
};

void BM_PortMenuTickRender(benchmark::State& state) {
    PortSession s(PortMenu());
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.player->Tick(0, vesk::Player::kTickUntimed, 1));
        benchmark::DoNotOptimize(s.player->Render());
    }
}
BENCHMARK(BM_PortMenuTickRender);

// The reference: the same core and movie on the recording host's rows, not recording.
void BM_CountingStubMenuPlayUpdate(benchmark::State& state) {
    const swftest::Bytes movie = PortMenu();
    swf::RecordingHost host;
    host.recording = false;
    PC_Object* core = host.CreatePlayer();
    FI_SetSWFDataBuffer(core, "", movie.data(), uint32_t(movie.size()), 0, 0, 2, 0);
    FI_InitHardwareRendering(core, 640, 480, 54);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FI_DoPlayNoUpdate(core, true, 1));
        benchmark::DoNotOptimize(FI_Update(core, 0));
    }
    FI_DestroyPlayer(core);
}
BENCHMARK(BM_CountingStubMenuPlayUpdate);

void BM_ScriptSendToBridge(benchmark::State& state) {
    PortSession s(EveryFrame("fscommand2(\"send\", \"onPick\", \"menu\");"));
    for (auto _ : state) benchmark::DoNotOptimize(s.player->Tick(0, vesk::Player::kTickUntimed, 1));
    state.counters["sends/frame"] = benchmark::Counter(double(s.bridge.calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScriptSendToBridge);

// The reference: the same loop tracing (no trace sink is set).
void BM_ScriptTrace(benchmark::State& state) {
    SwfTest_SetTraceSink(nullptr, nullptr);
    PortSession s(EveryFrame("trace(\"onPick menu\");"));
    for (auto _ : state) benchmark::DoNotOptimize(s.player->Tick(0, vesk::Player::kTickUntimed, 1));
}
BENCHMARK(BM_ScriptTrace);

}  // namespace
