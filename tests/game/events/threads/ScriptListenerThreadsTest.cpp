// A script registers and removes listeners on a worker thread (as
// initStateMachine does on the loader) while the main thread delivers events
// to them: every delivery reaches the steady listener once, and no listener
// is freed while the event manager may still call it. Run under
// ThreadSanitizer and AddressSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <lua.hpp>

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"
#include "game/events/EventMgr.h"
#include "game/script/ScriptEventListener.h"
#include "workout/events/Evt_Workout_Finished.h"

namespace {

const char* const kChurn = R"lua(
steady = 0
churned = 0
function onSteady() steady = steady + 1 return 0 end
function onChurn() churned = churned + 1 return 0 end
function start() RegisterEventListener("WorkoutFinished", "onSteady") end
function churn()
    RegisterEventListener("WorkoutFinished", "onChurn")
    RegisterEventListener("WorkoutFinished", "onChurn")
    UnRegisterEventListener("WorkoutFinished", "onChurn")
end
)lua";

int GlobalInt(LuaScript& script, const char* name) {
    ScriptCallLock lock;
    lua_State* L = script.GetState();
    lua_getglobal(L, name);
    const int value = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return value;
}

TEST(ScriptListenerThreadsTest, WorkerRegistersAndRemovesWhileMainDelivers) {
    constexpr int kEvents = 2000;
    constexpr int kChurns = 2000;
    EventMgr* events = EventMgr::Instance();
    events->Tick(EventMgr::ms_noTimeLimit);
    ScriptManager::Instance()->Init();
    auto* script = new LuaScript();
    ASSERT_TRUE(script->Load(reinterpret_cast<const unsigned char*>(kChurn), unsigned(std::strlen(kChurn))));
    script->AddNativeFunction("RegisterEventListener", &LuaRegisterEventListener);
    script->AddNativeFunction("UnRegisterEventListener", &LuaUnRegisterEventListener);
    ASSERT_TRUE(script->CallVoid("start"));

    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kChurns; ++i) script->CallVoid("churn");
        done = true;
    });
    int queued = 0;
    while (!done.load() || queued < kEvents) {
        if (queued < kEvents) {
            ASSERT_TRUE(events->QueueEvent(new Evt_Workout_Finished()));
            ++queued;
        }
        events->Tick(EventMgr::ms_noTimeLimit);
    }
    worker.join();
    events->Tick(EventMgr::ms_noTimeLimit);

    EXPECT_EQ(kEvents, GlobalInt(*script, "steady"));
    {
        ScriptCallLock lock;
        ASSERT_EQ(1u, g_ScriptListeners[script].size());
    }
    delete script;
    ScriptManager::Instance()->Exit();
}

}  // namespace
