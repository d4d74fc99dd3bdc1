// The workout's events: scripts listen by these exact names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workout/events/EventMgr.h"
#include "workout/events/Evt_Pause_Workout.h"
#include "workout/events/Evt_Workout_Finished.h"
#include "workout/events/Evt_Workout_Paused.h"
#include "workout/events/IEventListener.h"

namespace {

// Checks the names and type ids of three workout events, and that KillPause drops only the pause
// request from the queue. Each event class has one static type object, whose id is the hash of its
// name. The second test uses the shared EventMgr, so it empties the queue first and takes its
// listener out again at the end.
TEST(WorkoutEventsTest, TypesAreTheHashesOfTheirNames) {
    struct row {
        const EventType& Type;
        const char* Name;
    };
    const row rows[] = {
        {Evt_Pause_Workout::ms_Type, "PauseWorkout"},
        {Evt_Workout_Paused::ms_Type, "WorkoutPaused"},
        {Evt_Workout_Finished::ms_Type, "WorkoutFinished"},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(r.Name, r.Type.GetName().c_str());
        EXPECT_EQ(EventType::CalculateHashValue(r.Name), r.Type.GetId()) << r.Name;
    }
    // Compares addresses: GetType must return the static object itself, not an equal one.
    EXPECT_EQ(&Evt_Workout_Paused::ms_Type, &Evt_Workout_Paused(true).GetType());
    EXPECT_EQ(&Evt_Workout_Finished::ms_Type, &Evt_Workout_Finished().GetType());
    EXPECT_TRUE(Evt_Workout_Paused(true).IsPaused());
    EXPECT_FALSE(Evt_Workout_Paused(false).IsPaused());
}

// KillPause recognises the pause request by its class: the workout's own
// "WorkoutPaused" answer stays queued.
TEST(WorkoutEventsTest, KillPauseKeepsWorkoutPaused) {
    struct Recorder : IEventListener {
        bool HandleEvent(const IEvent& e) override {
            names.push_back(e.GetType().GetName().c_str());
            return false;
        }
        std::vector<std::string> names;
    } recorder;
    EventMgr* events = EventMgr::Instance();
    events->Tick(EventMgr::ms_noTimeLimit);  // what earlier tests left queued is not ours
    events->RegisterListener(&recorder, Evt_Pause_Workout::ms_Type);
    events->RegisterListener(&recorder, Evt_Workout_Paused::ms_Type);
    EXPECT_TRUE(events->QueueEvent(new Evt_Pause_Workout(true)));
    EXPECT_TRUE(events->QueueEvent(new Evt_Workout_Paused(true)));
    // Must run before the tick, while both events are still queued.
    events->KillPause();
    events->Tick(EventMgr::ms_noTimeLimit);
    // The recorder is a local, so the manager, which outlives this test, must not keep a pointer
    // to it.
    events->UnRegisterListener(&recorder, Evt_Pause_Workout::ms_Type);
    events->UnRegisterListener(&recorder, Evt_Workout_Paused::ms_Type);
    // Comparing the whole list catches both a delivered PauseWorkout and a lost WorkoutPaused.
    EXPECT_EQ(std::vector<std::string>{"WorkoutPaused"}, recorder.names);
}

}  // namespace
