// Four producer threads queue while the main thread ticks: every event is
// delivered exactly once. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "game/events/EventMgr.h"
#include "game/events/EventType.h"
#include "game/events/IEvent.h"
#include "game/events/IEventListener.h"

namespace {

const EventType numberedType("TestNumberedEvent");

// The number identifies the event in Counter's table.
class Numbered : public IEvent {
public:
    explicit Numbered(int number) : number(number) {}
    const EventType& GetType() const override { return numberedType; }
    int number;
};

// Counts deliveries per event number. Plain ints do, since HandleEvent runs inside Tick and the
// test calls Tick on the main thread only.
class Counter : public IEventListener {
public:
    explicit Counter(size_t total) : seen(total, 0) {}
    bool HandleEvent(const IEvent& event) override {
        ++seen[static_cast<const Numbered&>(event).number];
        ++delivered;
        return false;
    }
    std::vector<int> seen;
    size_t delivered = 0;
};

TEST(EventMgrThreadsTest, FourProducersEachEventDeliveredOnce) {
    constexpr int producers = 4;
    constexpr int perProducer = 20000;
    constexpr size_t total = producers * perProducer;
    EventMgr events;
    Counter counter(total);
    events.RegisterListener(&counter, numberedType);

    std::atomic<int> running{producers};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i) {
                // Each producer has its own block of numbers: producer 2 with i = 5 makes 40005,
                // which no other thread makes.
                auto* event = new Numbered(p * perProducer + i);
                // A refused event still belongs to the caller, so it is freed here; its missing
                // count then fails the test.
                if (!events.QueueEvent(event)) delete event;
            }
            --running;
        });
    }
    while (running.load() > 0) {
        events.Tick(EventMgr::ms_noTimeLimit);
    }
    for (auto& t : threads) t.join();
    // Events queued after the loop's last Tick are still waiting; with all producers joined, one
    // more Tick takes the rest.
    events.Tick(EventMgr::ms_noTimeLimit);

    EXPECT_EQ(counter.delivered, total);
    for (size_t i = 0; i < total; ++i) {
        ASSERT_EQ(counter.seen[i], 1) << "event " << i;
    }
}

}  // namespace
