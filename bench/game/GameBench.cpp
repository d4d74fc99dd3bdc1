// The event manager's hand-off: events per second from 4 producer threads
// delivered by one ticking thread, beside a std::mutex + std::deque hand-off
// doing the same work (goal: at least half its rate). A state's letterbox at
// 640 x 480 beside the frame's background clear (goal: at most 4 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderManager.h"
#include "game/GameApplication.h"
#include "game/GameState.h"
#include "game/events/EventMgr.h"
#include "game/events/EventType.h"
#include "game/events/IEvent.h"
#include "game/events/IEventListener.h"
#include "platform/gx/GX.h"
#include "platform/os/OSTime.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"

namespace {

constexpr int kProducers = 4;
// With 4 producers this makes 80000 events an iteration, the number the loss checks expect.
constexpr int kPerProducer = 20000;

// One shared type object: the listener is registered under it and each BenchEvent reports it,
// which is how the two are matched.
const EventType benchType("BenchEvent");

class BenchEvent : public IEvent {
public:
    explicit BenchEvent(int n) : n(n) {}
    const EventType& GetType() const override { return benchType; }
    int n;
};

class Sum : public IEventListener {
public:
    bool HandleEvent(const IEvent& event) override {
        // The cast is unchecked. It holds because this listener is registered for benchType alone
        // and the deque carries nothing but BenchEvent objects.
        total += static_cast<const BenchEvent&>(event).n;
        ++count;
        return false;
    }
    // Runs on across iterations, unlike count. One iteration adds 4 x 199990000 = 799960000, so a
    // 32-bit int would overflow in the third.
    long long total = 0;
    long count = 0;
};

void BM_EventMgrFourProducers(benchmark::State& state) {
    EventMgr events;
    Sum sum;
    events.RegisterListener(&sum, benchType);
    for (auto _ : state) {
        sum.count = 0;
        std::atomic<int> running{kProducers};
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p) {
            // The lambda captures by reference, and running lives only for this iteration, so the
            // threads must be joined before the iteration ends.
            producers.emplace_back([&] {
                for (int i = 0; i < kPerProducer; ++i) events.QueueEvent(new BenchEvent(i));
                // The release pairs with the acquire in the loop below: once that loop reads 0,
                // all the events of all producers have been queued.
                running.fetch_sub(1, std::memory_order_release);
            });
        }
        while (running.load(std::memory_order_acquire) > 0) events.Tick(EventMgr::ms_noTimeLimit);
        for (auto& t : producers) t.join();
        // A producer can queue its last events after a Tick has done its work and then bring
        // running to 0, which ends the loop without another Tick. This last call delivers what was
        // left.
        events.Tick(EventMgr::ms_noTimeLimit);
        if (sum.count != kProducers * kPerProducer) state.SkipWithError("events lost");
    }
    state.SetItemsProcessed(state.iterations() * kProducers * kPerProducer);
    state.SetLabel("goal: at least half the mutex deque's rate");
}
// The producers' work is on other threads, which the main thread's CPU time leaves out, so the
// time and the event rate are taken from the wall clock.
BENCHMARK(BM_EventMgrFourProducers)->UseRealTime()->Unit(benchmark::kMillisecond);

// Reference: the same events through a locked deque, swapped out and
// delivered by one thread through the listener.
void BM_MutexDequeFourProducers(benchmark::State& state) {
    std::mutex lock;
    std::deque<const IEvent*> queue;
    Sum sum;
    IEventListener* listener = &sum;
    for (auto _ : state) {
        sum.count = 0;
        std::atomic<int> running{kProducers};
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p) {
            producers.emplace_back([&] {
                for (int i = 0; i < kPerProducer; ++i) {
                    // Allocated before the lock is taken, so the critical section holds just the
                    // push.
                    const IEvent* event = new BenchEvent(i);
                    std::lock_guard<std::mutex> hold(lock);
                    queue.push_back(event);
                }
                running.fetch_sub(1, std::memory_order_release);
            });
        }
        // Swapping with an empty batch leaves the queue empty and keeps the lock short. Delivery
        // and deletion then run unlocked, so producers can go on pushing meanwhile.
        auto drain = [&] {
            std::deque<const IEvent*> batch;
            {
                std::lock_guard<std::mutex> hold(lock);
                batch.swap(queue);
            }
            for (const IEvent* event : batch) {
                listener->HandleEvent(*event);
                delete event;
            }
        };
        while (running.load(std::memory_order_acquire) > 0) drain();
        for (auto& t : producers) t.join();
        // Picks up events pushed between the last drain in the loop and the moment running reached
        // 0.
        drain();
        if (sum.count != kProducers * kPerProducer) state.SkipWithError("events lost");
    }
    state.SetItemsProcessed(state.iterations() * kProducers * kPerProducer);
}
BENCHMARK(BM_MutexDequeFourProducers)->UseRealTime()->Unit(benchmark::kMillisecond);

// A progressive 640 x 480 device, started once for the run, its lock held,
// with a letterboxed state on the 4:3 output of that mode.
class LetterboxedState : public GameState {
public:
    const char* GetName() const override { return "LetterboxedState"; }
    void Init(GameStateParameters*) override {}
    void InitAsync(GameStateParameters*) override {}
    void PostInit(GameStateParameters*) override {}
    void Exit() override {}
    // The overrides are empty, so the state adds no drawing of its own and the timing shows what
    // the inherited EndRender costs.
    void Render() const override {}
};

struct Screen {
    Screen() {
        OSSetVirtualTime(true);
        // The display settings come before VIInit and the device's Init, so both start with them
        // already in place.
        SCHostSetProgressiveMode(1);
        SCHostSetAspectRatio(SC_ASPECT_RATIO_4x3);
        VIHostSetDTVStatus(1);
        VIInit();
        BackBufferDescription d;
        d.vSync = false;
        RenderDevice::Instance()->Init(d);
        RenderEngine::Instance()->Init();
        RenderDevice::Instance()->GetCriticalSection().Lock();
        ShaderManager::Instance()->Init();
        Render3D::Init();
        // No state stack runs here, so the state is prepared by hand: PreInit without parameters,
        // then one camera update with a zero step.
        state.PreInit(nullptr);
        state.GetCamera2d()->Update(0.0f);
    }
    // Members are constructed before the constructor's body, so both objects exist before that
    // body starts the video and the device.
    LetterboxedState state;
    GameApplication application;
};

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

void BM_EndRenderLetterbox640x480(benchmark::State& state) {
    Screen& screen = TheScreen();
    const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
    const IRect& r = screen.state.GetLetterboxRect();
    // A buffer of another size, or a letterbox rectangle of zero height, would time something else
    // under this name, so the case reports an error and leaves before the loop.
    if (back->GetWidth() != 640 || back->GetHeight() != 480 || r.height == 0) {
        state.SkipWithError("not a letterboxed 640 x 480 buffer");
        return;
    }
    for (auto _ : state) {
        screen.state.EndRender();
        // Waits for the drawing, so the time includes filling the pixels and not just issuing the
        // commands.
        GXDrawDone();
    }
    state.SetLabel("picture " + std::to_string(r.width) + " x " + std::to_string(r.height) +
                   "; goal: at most 4 ms");
}
BENCHMARK(BM_EndRenderLetterbox640x480)->Unit(benchmark::kMillisecond);

// Reference: the clear every frame starts with.
void BM_RenderClearBackground640x480(benchmark::State& state) {
    // Uses the same screen as the letterbox case, so both times are for the same buffer. The
    // application is constructed but not run; it is there for this one call.
    Screen& screen = TheScreen();
    for (auto _ : state) {
        screen.application.RenderClearBackground();
        GXDrawDone();
    }
}
BENCHMARK(BM_RenderClearBackground640x480)->Unit(benchmark::kMillisecond);

}  // namespace
