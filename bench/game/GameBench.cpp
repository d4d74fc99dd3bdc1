// The event manager's hand-off: events per second from 4 producer threads
// delivered by one ticking thread, beside a std::mutex + std::deque hand-off
// doing the same work (goal: at least half its rate).
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "game/events/EventMgr.h"
#include "game/events/EventType.h"
#include "game/events/IEvent.h"
#include "game/events/IEventListener.h"

namespace {

constexpr int kProducers = 4;
constexpr int kPerProducer = 20000;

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
        total += static_cast<const BenchEvent&>(event).n;
        ++count;
        return false;
    }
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
            producers.emplace_back([&] {
                for (int i = 0; i < kPerProducer; ++i) events.QueueEvent(new BenchEvent(i));
                running.fetch_sub(1, std::memory_order_release);
            });
        }
        while (running.load(std::memory_order_acquire) > 0) events.Tick(EventMgr::ms_noTimeLimit);
        for (auto& t : producers) t.join();
        events.Tick(EventMgr::ms_noTimeLimit);
        if (sum.count != kProducers * kPerProducer) state.SkipWithError("events lost");
    }
    state.SetItemsProcessed(state.iterations() * kProducers * kPerProducer);
    state.SetLabel("goal: at least half the mutex deque's rate");
}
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
                    const IEvent* event = new BenchEvent(i);
                    std::lock_guard<std::mutex> hold(lock);
                    queue.push_back(event);
                }
                running.fetch_sub(1, std::memory_order_release);
            });
        }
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
        drain();
        if (sum.count != kProducers * kPerProducer) state.SkipWithError("events lost");
    }
    state.SetItemsProcessed(state.iterations() * kProducers * kPerProducer);
}
BENCHMARK(BM_MutexDequeFourProducers)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
