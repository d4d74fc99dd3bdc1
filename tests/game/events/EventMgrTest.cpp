// Delivery of queued events: order, consumption, budgets, leftovers, pause
// removal, and listeners that remove (and delete) listeners while their
// event is being delivered.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/events/EventMgr.h"
#include "game/events/EventType.h"
#include "game/events/Evt_Pause_Workout.h"
#include "game/events/IEvent.h"
#include "game/events/IEventListener.h"

namespace {

const EventType typeA("TestEventA");
const EventType typeB("TestEventB");
// No test may register a listener for this type: a type stays known once registered, and queueing
// would then be accepted.
const EventType typeUnheard("TestEventNobodyListens");

// Records its label in `log` when destroyed.
class TestEvent : public IEvent {
public:
    // Keeps a reference to the type, which must outlive the event; the file's constants do. The
    // log may be null, and the event then dies silently.
    TestEvent(const EventType& type, std::string label, std::vector<std::string>* log)
        : type(type), label(std::move(label)), log(log) {}
    ~TestEvent() override {
        if (log) log->push_back("~" + label);
    }
    const EventType& GetType() const override { return type; }
    const std::string& Label() const { return label; }

private:
    const EventType& type;
    std::string label;
    std::vector<std::string>* log;
};

// Is a pause request by inheritance, so KillPause treats it like a real one. Its destruction is
// counted instead of logged, which keeps the number apart from the delivery log.
class CountedPause : public Evt_Pause_Workout {
public:
    CountedPause(bool pause, int* destroyed) : Evt_Pause_Workout(pause), destroyed(destroyed) {}
    ~CountedPause() override { ++*destroyed; }

private:
    int* destroyed;
};

// Logs "name:label" for every event it sees; runs `action` first.
class Recorder : public IEventListener {
public:
    Recorder(std::string name, std::vector<std::string>* log, bool consume = false)
        : name(std::move(name)), log(log), consume(consume) {}
    // The entry is written before the action runs, so the log shows the delivery even if the
    // action removes or deletes this listener. An event that is no TestEvent is logged as "pause".
    // Returning true hides the event from the listeners after this one.
    bool HandleEvent(const IEvent& event) override {
        const auto* test = dynamic_cast<const TestEvent*>(&event);
        log->push_back(name + ":" + (test ? test->Label() : std::string("pause")));
        // The action may delete this listener: nothing of it is read afterwards.
        const bool consumed = consume;
        // Runs a local copy, because deleting the listener destroys its `action` member while the
        // call is still in progress.
        std::function<void()> act = action;
        if (act) act();
        return consumed;
    }
    std::string name;
    std::vector<std::string>* log;
    bool consume;
    std::function<void()> action;
};

using Log = std::vector<std::string>;

class EventMgrTest : public ::testing::Test {
protected:
    // The caller owns the new event until QueueEvent accepts it; after that the manager deletes
    // it.
    TestEvent* Event(const EventType& type, const char* label) { return new TestEvent(type, label, &log); }
    // A fatal failure in here ends only this helper, not the test that called it.
    void Queue(const EventType& type, const char* label) { ASSERT_TRUE(events.QueueEvent(Event(type, label))); }

    // Must be declared before `events`: members are destroyed in reverse order, and events still
    // queued write their "~" entry into the log while the manager goes down.
    Log log;
    EventMgr events;
};

TEST_F(EventMgrTest, DeliveryTable) {
    Recorder first("first", &log);
    Recorder consumer("consumer", &log, true);
    Recorder late("late", &log);
    ASSERT_TRUE(events.RegisterListener(&first, typeA));
    ASSERT_TRUE(events.RegisterListener(&consumer, typeA));
    ASSERT_TRUE(events.RegisterListener(&late, typeA));
    // "late" also listens to the second type, which shows that consuming a1 ends the delivery of
    // that event alone.
    ASSERT_TRUE(events.RegisterListener(&late, typeB));
    EXPECT_FALSE(events.RegisterListener(&first, typeA)) << "a duplicate is refused";

    Queue(typeA, "a1");
    Queue(typeB, "b1");
    // The expected log also fixes when events die: "~a1" comes before "late:b1", so each is
    // deleted after its own delivery and not at the end of the tick.
    EXPECT_TRUE(events.Tick(EventMgr::ms_noTimeLimit));
    // The consumer hides a1 from "late"; the duplicate registration called "first" once.
    EXPECT_EQ(log, (Log{"first:a1", "consumer:a1", "~a1", "late:b1", "~b1"}));
    EXPECT_TRUE(events.Tick(EventMgr::ms_noTimeLimit)) << "nothing left";
}

TEST_F(EventMgrTest, TypeWithoutListeners) {
    TestEvent* refused = Event(typeUnheard, "never");
    EXPECT_FALSE(events.QueueEvent(refused));
    EXPECT_TRUE(log.empty()) << "a refused event stays the caller's";
    // Deleting it writes "~never" into the log, which is why the log is cleared before the next
    // part.
    delete refused;

    // Once registered, the type stays known after its last listener left.
    Recorder only("only", &log);
    events.RegisterListener(&only, typeB);
    // The listener is registered for typeB, yet naming typeA removes it, because the type given
    // does not limit the removal. The second call then finds nothing and returns false.
    EXPECT_TRUE(events.UnRegisterListener(&only, typeA)) << "removed from every type";
    EXPECT_FALSE(events.UnRegisterListener(&only, typeB));
    log.clear();
    // Accepted although nobody listens any more; the tick destroys the event without delivering
    // it.
    Queue(typeB, "orphan");
    EXPECT_TRUE(events.Tick(EventMgr::ms_noTimeLimit));
    EXPECT_EQ(log, (Log{"~orphan"}));
}

TEST_F(EventMgrTest, EventsQueuedWhileTickingWaitForTheNextTick) {
    Recorder echo("echo", &log);
    bool queued = false;
    echo.action = [&] {
        // Without the flag each delivery would queue another event, and the log would grow with
        // every tick.
        if (!queued) {
            queued = true;
            events.QueueEvent(Event(typeA, "echoed"));
        }
    };
    events.RegisterListener(&echo, typeA);
    Queue(typeA, "a1");
    // Returns true although "echoed" is already waiting: the result speaks of the events this tick
    // took on, not of those queued meanwhile.
    EXPECT_TRUE(events.Tick(EventMgr::ms_noTimeLimit));
    EXPECT_EQ(log, (Log{"echo:a1", "~a1"}));
    EXPECT_TRUE(events.Tick(EventMgr::ms_noTimeLimit));
    EXPECT_EQ(log, (Log{"echo:a1", "~a1", "echo:echoed", "~echoed"}));
}

TEST_F(EventMgrTest, ZeroBudgetDeliversOneEventAndLeftoversGoFirst) {
    Recorder listener("l", &log);
    events.RegisterListener(&listener, typeA);
    Queue(typeA, "1");
    Queue(typeA, "2");
    Queue(typeA, "3");
    // Even with no time at all one event is delivered, so a queue always moves forward. False
    // reports that events were left over.
    EXPECT_FALSE(events.Tick(0.0f));
    EXPECT_EQ(log, (Log{"l:1", "~1"}));
    // Queued while 2 and 3 are left over. It has to come out after both, so leftovers keep their
    // place ahead of newer events.
    Queue(typeA, "new");
    EXPECT_FALSE(events.Tick(-1.0f));
    EXPECT_EQ(log, (Log{"l:1", "~1", "l:2", "~2"}));
    EXPECT_TRUE(events.Tick(1.0f)) << "running time does not advance within a tick";
    EXPECT_EQ(log, (Log{"l:1", "~1", "l:2", "~2", "l:3", "~3", "l:new", "~new"}));
}

TEST_F(EventMgrTest, KillPauseRemovesOnlyPauseRequests) {
    Recorder listener("l", &log);
    events.RegisterListener(&listener, typeA);
    events.RegisterListener(&listener, Evt_Pause_Workout::ms_Type);
    int pausesDestroyed = 0;
    Queue(typeA, "1");
    ASSERT_TRUE(events.QueueEvent(new CountedPause(true, &pausesDestroyed)));
    Queue(typeA, "2");
    ASSERT_TRUE(events.QueueEvent(new CountedPause(false, &pausesDestroyed)));
    Queue(typeA, "3");
    // Leftovers of a cut-short tick sit in the other queue; both are searched.
    EXPECT_FALSE(events.Tick(0.0f));
    ASSERT_TRUE(events.QueueEvent(new CountedPause(true, &pausesDestroyed)));
    log.clear();
    events.KillPause();
    EXPECT_EQ(pausesDestroyed, 2 + 1);
    // The listener is registered for pauses too, so a request that survived would show up as
    // "l:pause".
    EXPECT_TRUE(events.Tick(EventMgr::ms_noTimeLimit));
    EXPECT_EQ(log, (Log{"l:2", "~2", "l:3", "~3"}));
}

TEST(EventMgrLifetimeTest, QueuedEventsDieWithTheManager) {
    Log log;
    Recorder listener("l", &log);
    {
        // The inner scope destroys the manager while the log and the listener still exist. The
        // missing "l:pending" shows that the event is destroyed, not delivered on the way out.
        EventMgr events;
        events.RegisterListener(&listener, typeA);
        ASSERT_TRUE(events.QueueEvent(new TestEvent(typeA, "pending", &log)));
    }
    EXPECT_EQ(log, (Log{"~pending"}));
}

// Run under ASan: a removed listener that is deleted must never be touched.
TEST_F(EventMgrTest, ListenersRemovedDuringDelivery) {
    struct row {
        const char* Case;
        bool RemoveSelf;     // else the listener after it
        bool Delete;         // also delete the removed listener
        Log Expected;
    };
    // Removing x during its own call must not make the delivery skip y, so "y:1" still follows
    // "x:1". Removing y from within x takes effect at once: y does not even see event 1, though it
    // was registered when the delivery began.
    const row rows[] = {
        {"remove self", true, false, {"x:1", "y:1", "z:1", "~1", "y:2", "z:2", "~2"}},
        {"delete self", true, true, {"x:1", "y:1", "z:1", "~1", "y:2", "z:2", "~2"}},
        {"remove later", false, false, {"x:1", "z:1", "~1", "x:2", "z:2", "~2"}},
        {"delete later", false, true, {"x:1", "z:1", "~1", "x:2", "z:2", "~2"}},
    };
    for (const row& r : rows) {
        Log rowLog;
        EventMgr rowEvents;
        // x and y are on the heap because either may be deleted in the middle of a delivery; z is
        // never a victim and can live on the stack.
        auto* x = new Recorder("x", &rowLog);
        auto* y = new Recorder("y", &rowLog);
        Recorder z("z", &rowLog);
        Recorder* victim = r.RemoveSelf ? x : y;
        bool done = false;
        x->action = [&, victim, r] {
            // In the "later" rows x stays registered and is called again for event 2. The flag
            // keeps it from removing, or deleting, y a second time.
            if (done) return;
            done = true;
            rowEvents.UnRegisterListener(victim, typeA);
            if (r.Delete) delete victim;  // x deleting itself returns straight away
        };
        for (IEventListener* l : {static_cast<IEventListener*>(x), static_cast<IEventListener*>(y),
                                  static_cast<IEventListener*>(&z)}) {
            // Registration order is delivery order, which makes y the listener after x.
            rowEvents.RegisterListener(l, typeA);
        }
        ASSERT_TRUE(rowEvents.QueueEvent(new TestEvent(typeA, "1", &rowLog)));
        EXPECT_TRUE(rowEvents.Tick(EventMgr::ms_noTimeLimit));
        ASSERT_TRUE(rowEvents.QueueEvent(new TestEvent(typeA, "2", &rowLog)));
        EXPECT_TRUE(rowEvents.Tick(EventMgr::ms_noTimeLimit));
        EXPECT_EQ(rowLog, r.Expected) << r.Case;
        rowEvents.UnRegisterListener(x, typeA);
        rowEvents.UnRegisterListener(y, typeA);
        // Each recorder is deleted exactly once. In "delete later" the action has already deleted
        // y, so only x goes here; in "remove later" this line deletes y and the next one x.
        if (!r.Delete) delete victim;
        if (victim != x) delete x;
        if (victim != y) delete y;
    }
}

}  // namespace
