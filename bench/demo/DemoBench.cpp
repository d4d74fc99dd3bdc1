// The demo on its disc, headless (fixed step, virtual time) as `fitness
// --headless` runs it: one whole frame of the loop (update, render, present)
// beside a frame whose user application draws nothing, so only the frame's
// own work and the present remain; and the time from start-up to the first
// presented picture of the scene.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/frame/HalcyrumApplication.h"
#include "engine/frame/HalcyrumUserApplication.h"
#include "game/BringUpApplication.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSTime.h"

namespace {

// The program's headless options: the build's disc, no window.
void Headless() {
    static const bool done = [] {
        const char* args[] = {"bench_demo", "--headless"};
        std::string error;
        HostParseOptions(2, args, error);
        OSSetVirtualTime(true);
        return true;
    }();
    (void)done;
}

// Runs `inner`'s frames for as long as the benchmark wants iterations: each
// pass of the frame loop is one iteration.
class Timed : public HalcyrumUserApplication {
public:
    Timed(HalcyrumUserApplication* inner, benchmark::State& state) : inner(inner), state(state) {}
    void Init(const HalcyrumApplication* application) override { inner->Init(application); }
    void Exit() override { inner->Exit(); }
    void Update(float timeStep) override { inner->Update(timeStep); }
    void Render() const override { inner->Render(); }
    void PrePresent() override { inner->PrePresent(); }
    bool IsFinished() const override { return !state.KeepRunning(); }
    const char* GetProjectPath() const override { return inner->GetProjectPath(); }
    const char* GetShaderPath() const override { return inner->GetShaderPath(); }
    const char* GetSettings() const override { return inner->GetSettings(); }
    void SetFinished() override {}

private:
    HalcyrumUserApplication* inner;
    benchmark::State& state;
};

// The same settings and paths, no render view: the frame presents an empty picture.
class Empty : public BringUpApplication {
public:
    Empty() : BringUpApplication(-1) {}
    void Init(const HalcyrumApplication*) override {}
    void Exit() override {}
    void Update(float) override {}
    void Render() const override {}
};

void RunFrames(benchmark::State& state, HalcyrumUserApplication& user) {
    Headless();
    Timed timed(&user, state);
    const char* args[] = {"bench_demo"};
    HalcyrumApplication frame(1, args, &timed);
    frame.Run();
}

void BM_DemoFrame(benchmark::State& state) {
    BringUpApplication demo(-1);
    RunFrames(state, demo);
}
BENCHMARK(BM_DemoFrame)->Unit(benchmark::kMillisecond);

void BM_EmptyFramePresent(benchmark::State& state) {
    Empty empty;
    RunFrames(state, empty);
}
BENCHMARK(BM_EmptyFramePresent)->Unit(benchmark::kMillisecond);

// Start-up (services, disc set-up, loading) through the second pass of the
// loop: the first presents the picture drawn before any frame ran (nothing),
// the second the scene's first picture.
void BM_StartToFirstPresentedFrame(benchmark::State& state) {
    Headless();
    const char* args[] = {"bench_demo"};
    for (auto _ : state) {
        BringUpApplication demo(2);
        HalcyrumApplication* frame = new HalcyrumApplication(1, args, &demo);
        frame->Run();
        state.PauseTiming();
        delete frame;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstPresentedFrame)->Unit(benchmark::kMillisecond);

}  // namespace
