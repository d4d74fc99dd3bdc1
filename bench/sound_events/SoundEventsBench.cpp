// The event queue: enqueues per second from 1, 4 and 8 producers while the
// worker drains, beside a std::mutex-guarded std::deque; and one frame of 50
// start-sound events with labels and limits beside an empty frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/sonder/SonderSample.h"
#include "sound/events/EventQueue.h"
#include "sound/events/LabelLimits.h"

namespace {

const char* const Comment = "9;3;4;x;";
const char* const StartText = "9;3;1;X/#:0:;;;;;Music,Sfx;0;1;0000;0000;80;00;;1.0;1.0;1.0;1.0;0;";

// A started system with a large ring and a worker that drains it.
struct draining_system {
    std::atomic<bool> Stop{false};
    std::thread Worker;
    HDIGDRIVER Driver = SDR_open_digital_driver(32028, 16, 2, 0);
    draining_system() {
        SonderStartupEventSystemInternal(Driver, 1 << 20, nullptr, 4 << 20);
        Worker = std::thread([this] {
            while (!Stop.load(std::memory_order_acquire)) {
                SonderBeginEventQueueProcessingInternal();
                SonderCompleteEventQueueProcessingInternal();
            }
        });
    }
    ~draining_system() {
        Stop = true;
        Worker.join();
        SonderShutdownEventSystemInternal();
        SDR_close_digital_driver(Driver);
    }
};

draining_system* s_System = nullptr;

void BM_Enqueue(benchmark::State& state) {
    if (state.thread_index() == 0 && s_System == nullptr) s_System = new draining_system;
    s32 payload[2] = {state.thread_index(), 0};
    for (auto _ : state) {
        while (SonderEnqueueEventInternal(Comment, payload, sizeof payload, 0, 0) == 0) {
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("goal: above the mutex deque at 4 and 8 producers");
}
BENCHMARK(BM_Enqueue)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// Reference: the same entries through a locked deque drained by one thread.
struct entry {
    const char* text;
    s32 payload[2];
};
struct locked_queue {
    std::mutex Lock;
    std::deque<entry> Queue;
    std::atomic<bool> Stop{false};
    std::thread Worker{[this] {
        while (!Stop.load(std::memory_order_acquire)) {
            std::lock_guard<std::mutex> guard(Lock);
            while (!Queue.empty()) Queue.pop_front();
        }
    }};
    ~locked_queue() {
        Stop = true;
        Worker.join();
    }
};

void BM_MutexDeque(benchmark::State& state) {
    static locked_queue* queue = nullptr;
    if (state.thread_index() == 0 && queue == nullptr) queue = new locked_queue;
    for (auto _ : state) {
        std::lock_guard<std::mutex> guard(queue->Lock);
        queue->Queue.push_back(entry{Comment, {state.thread_index(), 0}});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MutexDeque)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

void Frame(benchmark::State& state, int starts) {
    delete s_System;  // one event system at a time
    s_System = nullptr;
    HDIGDRIVER driver = SDR_open_digital_driver(32028, 16, 2, 0);
    SonderStartupEventSystemInternal(driver, 0, nullptr, 256 * 1024);
    SonderSetSoundLabelLimitsInternal("Music 100,Sfx 100");
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < starts; ++i) SonderEnqueueEventInternal(StartText, nullptr, 0, 0, 0);
        state.ResumeTiming();
        SonderBeginEventQueueProcessingInternal();
        SonderCompleteEventQueueProcessingInternal();
    }
    SonderShutdownEventSystemInternal();
    SDR_close_digital_driver(driver);
}

void BM_FrameOf50Starts(benchmark::State& state) {
    Frame(state, 50);
    state.SetLabel("goal < 100 us");
}
BENCHMARK(BM_FrameOf50Starts)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& state) { Frame(state, 0); }
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
