// The demo workout's scene frame one second in (60 frames after the
// workout's first update), headless at 640 x 480 on the build's disc, with
// the shaders the materials chose beside the same frame with every material
// drawn by the texture shader (the plain frame): the cost of the game's
// shaders. Goal: real within 1.1 x plain. Each with 1 and 8 drawing workers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/BenchDevice.h"
#include "effects/MaterialLoader.h"
#include "engine/frame/HalcyrumApplication.h"
#include "engine/frame/HalcyrumUserApplication.h"
#include "game/GameApplication.h"
#include "game/GameState.h"
#include "game/GameStateStack.h"
#include "platform/gx/GXHost.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSTime.h"

namespace {

// Frames allowed to reach the running workout before the run gives up.
constexpr int kWarmUpLimit = 3000;
// One second of 1/60 s frames before the timing starts.
constexpr int kSceneFrames = 60;

void Headless() {
    static const bool done = [] {
        const char* args[] = {"bench_effects", "--headless"};
        std::string error;
        HostParseOptions(2, args, error);
        OSSetVirtualTime(true);
        return true;
    }();
    (void)done;
}

bool TopIs(GameStateStack& stack, const char* name) {
    const GameState* top = stack.GetTop();
    return top != nullptr && std::strcmp(top->GetName(), name) == 0;
}

// Brings the demo workout in and runs its first second untimed, then counts
// one iteration a frame.
class SceneFrames : public HalcyrumUserApplication {
public:
    SceneFrames(GameApplication* game, benchmark::State& state) : game(game), state(state) {}
    void Init(const HalcyrumApplication* application) override { game->Init(application); }
    void Exit() override { game->Exit(); }
    void Update(float timeStep) override {
        game->Update(timeStep);
        if (running) ++sceneFrames;
    }
    void Render() const override { game->Render(); }
    void PrePresent() override { game->PrePresent(); }
    bool IsFinished() const override {
        if (!running) {
            if (++warmUp > kWarmUpLimit) {
                state.SkipWithError("the demo workout never ran");
                return true;
            }
            if (!game->IsStartupComplete()) return false;
            GameStateStack& stack = game->GetStack();
            if (!asked) {
                stack.LuaPrepareState(String("WorkoutState"), "demo_workout");
                asked = true;
                return false;
            }
            if (!TopIs(stack, "WorkoutState")) return false;
            if (stack.GetTop()->IsFrozen()) {
                stack.LuaDoPopMarkedStates();
                return false;
            }
            running = true;
        }
        if (sceneFrames < kSceneFrames) return false;
        return !state.KeepRunning();
    }
    const char* GetProjectPath() const override { return game->GetProjectPath(); }
    const char* GetShaderPath() const override { return game->GetShaderPath(); }
    const char* GetSettings() const override { return game->GetSettings(); }
    void SetFinished() override {}

private:
    GameApplication* game;
    benchmark::State& state;
    int sceneFrames = 0;
    mutable int warmUp = 0;
    mutable bool asked = false;
    mutable bool running = false;
};

void RunScene(benchmark::State& state, bool plain) {
    Headless();
    ReleaseBenchRenderDevice();  // held by the cases before, it would stop the start-up worker
    GXHostSetWorkerCount(u32(state.range(0)));
    MaterialLoader::SetPlainShaders(plain);
    g_pGameApp = new GameApplication();
    {
        SceneFrames user(g_pGameApp, state);
        const char* args[] = {"bench_effects"};
        HalcyrumApplication frame(1, args, &user);
        frame.Run();
    }
    delete g_pGameApp;
    g_pGameApp = nullptr;
    MaterialLoader::SetPlainShaders(false);
    GXHostSetWorkerCount(0);
}

void BM_DemoSceneFrame(benchmark::State& state) { RunScene(state, false); }
BENCHMARK(BM_DemoSceneFrame)->Arg(1)->Arg(8)->ArgName("workers")->Unit(benchmark::kMillisecond)->Iterations(120);

void BM_DemoSceneFramePlain(benchmark::State& state) { RunScene(state, true); }
BENCHMARK(BM_DemoSceneFramePlain)->Arg(1)->Arg(8)->ArgName("workers")->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace
