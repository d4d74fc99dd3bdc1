// A headless workout frame at 640 x 480 on the build's disc, as `fitness
// --headless` runs it once the demo workout is on the stack (update, the
// shadow pass, the scene and the 2D layer, present), beside a frame that
// only clears the background and presents. Goal: the workout frame within
// 16.7 ms, one retrace.
//
// The program's frame is drawn by the worker threads as much as by the
// main one: BM_ProgramWorkoutFrame counts the CPU time of every thread for
// the same frame (WorkoutState::Render, the UI, the letterbox), and beside
// it BM_ProgramWorkoutFrameTextureShader the same frame with every material
// drawn by the texture shader. Goal: the first at most 1.5 times the second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "engine/frame/HalcyrumApplication.h"
#include "effects/MaterialLoader.h"
#include "engine/frame/HalcyrumUserApplication.h"
#include "game/GameApplication.h"
#include "game/GameState.h"
#include "game/GameStateStack.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSTime.h"

namespace {

// Frames allowed to reach the running workout before the run gives up.
constexpr int kWarmUpLimit = 3000;

// The program's headless options: the build's disc, no window.
void Headless() {
    static const bool done = [] {
        const char* args[] = {"bench_scene", "--headless"};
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

// Drives the game into the demo workout without timing it (the benchmark's
// timer starts at the first KeepRunning), then counts one iteration a frame.
class IntoWorkout : public HalcyrumUserApplication {
public:
    IntoWorkout(GameApplication* game, benchmark::State& state) : game(game), state(state) {}
    void Init(const HalcyrumApplication* application) override { game->Init(application); }
    void Exit() override { game->Exit(); }
    void Update(float timeStep) override { game->Update(timeStep); }
    void Render() const override { game->Render(); }
    void PrePresent() override { game->PrePresent(); }
    bool IsFinished() const override {
        GameStateStack& stack = game->GetStack();
        if (!running) {
            if (++warmUp > kWarmUpLimit) {
                state.SkipWithError("the demo workout never ran");
                return true;
            }
            if (!game->IsStartupComplete()) return false;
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
        return !state.KeepRunning();
    }
    const char* GetProjectPath() const override { return game->GetProjectPath(); }
    const char* GetShaderPath() const override { return game->GetShaderPath(); }
    const char* GetSettings() const override { return game->GetSettings(); }
    void SetFinished() override {}

private:
    GameApplication* game;
    benchmark::State& state;
    mutable int warmUp = 0;
    mutable bool asked = false;
    mutable bool running = false;
};

// The same settings and paths; each frame only clears the background.
class ClearOnly : public HalcyrumUserApplication {
public:
    ClearOnly(GameApplication* game, benchmark::State& state) : game(game), state(state) {}
    void Init(const HalcyrumApplication*) override {}
    void Exit() override {}
    void Update(float) override {}
    void Render() const override { game->RenderClearBackground(); }
    void PrePresent() override {}
    bool IsFinished() const override { return !state.KeepRunning(); }
    const char* GetProjectPath() const override { return game->GetProjectPath(); }
    const char* GetShaderPath() const override { return game->GetShaderPath(); }
    const char* GetSettings() const override { return game->GetSettings(); }
    void SetFinished() override {}

private:
    GameApplication* game;
    benchmark::State& state;
};

template <class User>
void RunFrames(benchmark::State& state) {
    Headless();
    g_pGameApp = new GameApplication();
    {
        User user(g_pGameApp, state);
        const char* args[] = {"bench_scene"};
        HalcyrumApplication frame(1, args, &user);
        frame.Run();
    }
    delete g_pGameApp;
    g_pGameApp = nullptr;
}

void BM_WorkoutFrame(benchmark::State& state) { RunFrames<IntoWorkout>(state); }
BENCHMARK(BM_WorkoutFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ClearBackgroundAndPresent(benchmark::State& state) { RunFrames<ClearOnly>(state); }
BENCHMARK(BM_ClearBackgroundAndPresent)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ProgramWorkoutFrame(benchmark::State& state) { RunFrames<IntoWorkout>(state); }
BENCHMARK(BM_ProgramWorkoutFrame)->Unit(benchmark::kMillisecond)->Iterations(300)->MeasureProcessCPUTime();

// The materials are assembled while the game loads, so the switch is on for the whole run.
void BM_ProgramWorkoutFrameTextureShader(benchmark::State& state) {
    MaterialLoader::SetPlainShaders(true);
    RunFrames<IntoWorkout>(state);
    MaterialLoader::SetPlainShaders(false);
}
BENCHMARK(BM_ProgramWorkoutFrameTextureShader)->Unit(benchmark::kMillisecond)->Iterations(300)->MeasureProcessCPUTime();

}  // namespace
