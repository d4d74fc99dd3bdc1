// The event queue: enqueues per second from 1, 4 and 8 producers, beside a
// std::mutex-guarded std::deque; and one frame of 50 start-sound events with
// labels and limits beside an empty frame.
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

// Each run enqueues a fixed number of events per producer into a ring large
// enough for all of them, so the figure is the enqueue itself, never a wait
// for the worker; a refused enqueue fails the run. The system starts afresh
// for each run.
constexpr int PerProducer = 20000;
constexpr s32 RingBytes = 32 << 20;

struct quiet_system {
    HDIGDRIVER Driver = SDR_open_digital_driver(32028, 16, 2, 0);
    quiet_system() { SonderStartupEventSystemInternal(Driver, RingBytes, nullptr, 2 * RingBytes); }
    ~quiet_system() {
        SonderShutdownEventSystemInternal();
        SDR_close_digital_driver(Driver);
    }
};

quiet_system* s_System = nullptr;
std::atomic<int> s_Refused{0};

void BM_Enqueue(benchmark::State& state) {
    if (state.thread_index() == 0) {
        s_System = new quiet_system;
        s_Refused = 0;
    }
    s32 payload[2] = {state.thread_index(), 0};
    for (auto _ : state) {
        if (SonderEnqueueEventInternal(Comment, payload, sizeof payload, 0, 0) == 0) s_Refused.fetch_add(1);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        delete s_System;
        s_System = nullptr;
        if (s_Refused.load() != 0) state.SkipWithError("the ring filled: the figure would include waiting");
        state.SetLabel("goal: above the mutex deque at 4 and 8 producers");
    }
}
BENCHMARK(BM_Enqueue)->Threads(1)->Threads(4)->Threads(8)->Iterations(PerProducer)->UseRealTime();

// Reference: the same entries pushed onto one locked deque.
struct entry {
    const char* text;
    s32 payload[2];
};
struct locked_queue {
    std::mutex Lock;
    std::deque<entry> Queue;
};
locked_queue* s_Queue = nullptr;

void BM_MutexDeque(benchmark::State& state) {
    if (state.thread_index() == 0) s_Queue = new locked_queue;
    for (auto _ : state) {
        std::lock_guard<std::mutex> guard(s_Queue->Lock);
        s_Queue->Queue.push_back(entry{Comment, {state.thread_index(), 0}});
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        delete s_Queue;
        s_Queue = nullptr;
    }
}
BENCHMARK(BM_MutexDeque)->Threads(1)->Threads(4)->Threads(8)->Iterations(PerProducer)->UseRealTime();

void Frame(benchmark::State& state, int starts) {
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
