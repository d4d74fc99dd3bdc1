// Script listeners on the event manager: the pause flag as argument and its
// trace line, double registration and "UnRegisterEventListener" by function
// name, two scripts with one function name, failing calls that leave the
// next listener its turn, and listeners or scripts removed while an event is
// being delivered (the run under AddressSanitizer shows any use after free).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"
#include "game/GameTrace.h"
#include "game/events/EventMgr.h"
#include "game/script/ScriptEventListener.h"
#include "tests/support/TestFolder.h"
#include "ui/Evt_Vesk_BackgroundFadeInCompleted.h"
#include "ui/Evt_Vesk_BackgroundFadeOutCompleted.h"
#include "ui/Evt_Vesk_ModalDialogClosed.h"
#include "ui/Evt_Vesk_PanelLoadCompleted.h"
#include "workout/events/Evt_Workout_Finished.h"
#include "workout/events/Evt_Workout_Paused.h"

namespace {

// The script the native "DropOther" deletes.
Script* g_droppedByNative = nullptr;
// Runs from inside a Lua function while an event is being delivered. Clearing the pointer makes a
// second call, and the delete in TearDown, harmless, since deleting null does nothing.
void DropOther() {
    delete g_droppedByNative;
    g_droppedByNative = nullptr;
}

// Counts calls per function in the global table "calls"; "log" keeps their
// order and arguments.
const char* const kCounting = R"lua(
calls = {}
log = ""
local function count(name, ...)
    calls[name] = (calls[name] or 0) + 1
    local parts = {name}
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    log = log .. table.concat(parts, ",") .. ";"
end
function heard(...) count("heard", ...) return 0 end
function other(...) count("other", ...) return 0 end
function fails() count("fails") error("fails on purpose") end
function removesItself() count("removesItself") UnRegisterEventListener("WorkoutFinished", "removesItself") return 0 end
function removesOther() count("removesOther") UnRegisterEventListener("WorkoutFinished", "other") return 0 end
function dropsOther() count("dropsOther") DropOther() return 0 end
function listen(event, name) RegisterEventListener(event, name) end
function unlisten(event, name) return UnRegisterEventListener(event, name) end
)lua";

// Gives each test a fresh script manager, an empty event queue and an open trace file. Scripts are
// raw pointers with two possible owners: the "scripts" vector or g_droppedByNative. A script must
// never be in both, or it would be deleted twice.
class ScriptEventListenerTest : public testing::Test {
protected:
    void SetUp() override {
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);  // events left by earlier tests
        ScriptManager::Instance()->Init();
        tracePath = folder.Root() / "trace.txt";
        ASSERT_TRUE(GameTrace::Open(tracePath.c_str()));
    }
    void TearDown() override {
        // A test that called TraceTexts has closed the trace already, so this is then a second
        // Close in a row.
        GameTrace::Close();
        // The scripts go before the manager's Exit, and the last Tick then empties the queue for
        // the next test.
        for (LuaScript* script : scripts) delete script;
        delete g_droppedByNative;
        g_droppedByNative = nullptr;
        ScriptManager::Instance()->Exit();
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
    }
    // The caller owns the result. The chunk runs before the native functions are added; this works
    // because Lua looks up global names when a function is called, not when it is defined, and the
    // chunk itself calls none of them.
    LuaScript* Load() {
        auto* lua = new LuaScript();
        EXPECT_TRUE(lua->Load(reinterpret_cast<const unsigned char*>(kCounting), unsigned(std::strlen(kCounting))));
        lua->AddNativeFunction("RegisterEventListener", &LuaRegisterEventListener);
        lua->AddNativeFunction("UnRegisterEventListener", &LuaUnRegisterEventListener);
        lua->AddNativeFunction("DropOther", &DropOther);
        return lua;
    }
    // For scripts that live until TearDown. A script that is to be deleted during a test comes
    // from Load instead.
    LuaScript* Owned() {
        scripts.push_back(Load());
        return scripts.back();
    }
    // Registers through the script's own "listen", so the native function is called from Lua as in
    // real use. "listen" drops any result, so the assertion shows only that the call ran, not that
    // a listener was added. A failed ASSERT leaves this helper but not the test that called it.
    static void Listen(Script* script, const char* event, const char* function) {
        ASSERT_TRUE(script->CallVoid("listen", event, function));
    }
    // "removed" starts as false, so a call that fails reads as "nothing removed" besides failing
    // the expectation.
    static bool Unlisten(Script* script, const char* event, const char* function) {
        bool removed = false;
        EXPECT_TRUE(script->Call("unlisten", &removed, event, function));
        return removed;
    }
    // Queues one event and ticks without a time limit, so its listeners have run when this
    // returns. An event the manager refuses still belongs to the caller and is deleted here; after
    // a successful QueueEvent it must not be touched.
    static void Deliver(IEvent* event) {
        if (!EventMgr::Instance()->QueueEvent(event)) delete event;  // nobody listens
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
    }
    // A function that was never called has no entry in "calls"; the nil then converts to 0. Both
    // the table and the value are popped to leave the stack as it was.
    static int Calls(LuaScript* script, const char* function) {
        lua_State* L = script->GetState();
        lua_getglobal(L, "calls");
        lua_getfield(L, -1, function);
        const int count = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 2);
        return count;
    }
    // The text is copied before the pop, because Lua keeps the pointer valid only while the string
    // is on the stack.
    static std::string Log(LuaScript* script) {
        lua_State* L = script->GetState();
        lua_getglobal(L, "log");
        const char* text = lua_tostring(L, -1);
        std::string log = text != nullptr ? text : "";
        lua_pop(L, 1);
        return log;
    }
    // Closes the trace first so that every line is in the file; nothing delivered later is traced.
    // The first two space-separated fields of each line are cut off: "a b script heard 7" has its
    // second space at index 3, so the text from index 4 is kept, "script heard 7". A line with
    // fewer than two spaces is kept whole, since npos + 1 wraps to 0.
    std::vector<std::string> TraceTexts() {
        GameTrace::Close();
        std::vector<std::string> texts;
        std::ifstream in(tracePath);
        for (std::string line; std::getline(in, line);) {
            const size_t first = line.find(' ');
            texts.push_back(line.substr(line.find(' ', first + 1) + 1));
        }
        return texts;
    }

    TestFolder folder{"script_listeners"};
    std::filesystem::path tracePath;
    // Owned here and deleted in TearDown.
    std::vector<LuaScript*> scripts;
};

// The flag reaches Lua as a boolean, which tostring turns into "true" or "false". The finished
// event passes no argument, so its log entry has no comma. In the trace, the event's line comes
// before the line of the listener it calls.
TEST_F(ScriptEventListenerTest, PausedFlagIsTheArgumentAndTracedAsAWord) {
    LuaScript* script = Owned();
    Listen(script, "WorkoutPaused", "heard");
    Listen(script, "WorkoutFinished", "other");
    Deliver(new Evt_Workout_Paused(true));
    Deliver(new Evt_Workout_Paused(false));
    Deliver(new Evt_Workout_Finished());
    EXPECT_EQ("heard,true;heard,false;other;", Log(script));
    const std::vector<std::string> wanted = {"event WorkoutPaused",  "script heard true",  "event WorkoutPaused",
                                             "script heard false", "event WorkoutFinished", "script other"};
    EXPECT_EQ(wanted, TraceTexts());
}

// The dialog results follow the id as one argument each. An empty result still counts as an
// argument: it leaves the trailing comma in "heard,-1,yes," and shows as "" in the trace, where
// results are quoted and ids are not.
TEST_F(ScriptEventListenerTest, PanelEventsGiveThePanelIdThenTheDialogResults) {
    LuaScript* script = Owned();
    Listen(script, "PanelLoadCompleted", "heard");
    Listen(script, "ModalDialogClosed", "heard");
    Listen(script, "BackgroundFadeInCompleted", "heard");
    Listen(script, "BackgroundFadeOutCompleted", "other");
    Deliver(new CVesk::Evt_Vesk_PanelLoadCompleted(7));
    Deliver(new CVesk::Evt_Vesk_ModalDialogClosed(3, {}));
    Deliver(new CVesk::Evt_Vesk_ModalDialogClosed(-1, {String("yes"), String("")}));
    Deliver(new CVesk::Evt_Vesk_BackgroundFadeInCompleted(12));
    Deliver(new CVesk::Evt_Vesk_BackgroundFadeOutCompleted(0));
    EXPECT_EQ("heard,7;heard,3;heard,-1,yes,;heard,12;other,0;", Log(script));
    const std::vector<std::string> wanted = {
        "event PanelLoadCompleted",  "script heard 7",
        "event ModalDialogClosed",   "script heard 3",
        "event ModalDialogClosed",   "script heard -1 \"yes\" \"\"",
        "event BackgroundFadeInCompleted", "script heard 12",
        "event BackgroundFadeOutCompleted", "script other 0"};
    EXPECT_EQ(wanted, TraceTexts());
}

TEST_F(ScriptEventListenerTest, DoubleRegistrationAndUnregisteringByFunction) {
    LuaScript* script = Owned();
    // A script that never registered has nothing to remove.
    EXPECT_FALSE(Unlisten(script, "WorkoutFinished", "heard"));
    Listen(script, "WorkoutFinished", "heard");
    Listen(script, "WorkoutFinished", "heard");
    Listen(script, "WorkoutPaused", "heard");
    Listen(script, "WorkoutFinished", "other");
    Deliver(new Evt_Workout_Finished());
    // Equal registrations are not merged: "heard" is listed twice for this event, so one delivery
    // calls it twice.
    EXPECT_EQ(2, Calls(script, "heard"));
    EXPECT_EQ(1, Calls(script, "other"));

    EXPECT_FALSE(Unlisten(script, "WorkoutFinished", "nobody"));
    EXPECT_FALSE(Unlisten(script, "WorkoutFinished", "Heard"));  // names compare exactly
    // One call removes every listener of the function, whatever its event.
    EXPECT_TRUE(Unlisten(script, "WorkoutFinished", "heard"));
    // Of four listeners, the three for "heard" are gone, the WorkoutPaused one included; "other"
    // is left.
    ASSERT_EQ(1u, g_ScriptListeners[script].size());
    Deliver(new Evt_Workout_Finished());
    // No listener is left for this event, so the count of "heard" stays at 2.
    Deliver(new Evt_Workout_Paused(true));
    EXPECT_EQ(2, Calls(script, "heard"));
    EXPECT_EQ(2, Calls(script, "other"));
    EXPECT_FALSE(Unlisten(script, "WorkoutFinished", "heard"));
}

// An event or function name that is no text (nil, a table, left out)
// registers nothing and removes nothing.
TEST_F(ScriptEventListenerTest, NamesThatAreNoTextAreIgnored) {
    LuaScript* script = Owned();
    const char* const text = R"lua(
function badNames()
    RegisterEventListener("WorkoutFinished", {})
    RegisterEventListener("WorkoutFinished")
    RegisterEventListener(nil, "heard")
    RegisterEventListener({}, "heard")
end
)lua";
    // A second chunk in the same Lua state adds "badNames" and leaves the functions of the first
    // one in place.
    ASSERT_TRUE(script->Load(reinterpret_cast<const unsigned char*>(text), unsigned(std::strlen(text))));
    // The call must succeed too: bad names are passed over without raising a Lua error.
    ASSERT_TRUE(script->CallVoid("badNames"));
    EXPECT_TRUE(g_ScriptListeners[script].empty());
    Listen(script, "WorkoutFinished", "heard");
    EXPECT_FALSE(Unlisten(script, "WorkoutFinished", nullptr));
    // Although removal does not match on the event, an event name that is no text still stops it.
    // The delivery below shows that the listener survived both attempts.
    EXPECT_FALSE(Unlisten(script, nullptr, "heard"));
    Deliver(new Evt_Workout_Finished());
    EXPECT_EQ("heard;", Log(script));
}

// Listeners belong to their script, so removing "heard" from the first leaves the second's
// listener of the same name in place.
TEST_F(ScriptEventListenerTest, TwoScriptsOneFunctionName) {
    LuaScript* first = Owned();
    LuaScript* second = Owned();
    Listen(first, "WorkoutFinished", "heard");
    Listen(second, "WorkoutFinished", "heard");
    Deliver(new Evt_Workout_Finished());
    EXPECT_EQ(1, Calls(first, "heard"));
    EXPECT_EQ(1, Calls(second, "heard"));
    EXPECT_TRUE(Unlisten(first, "WorkoutFinished", "heard"));
    Deliver(new Evt_Workout_Finished());
    EXPECT_EQ(1, Calls(first, "heard"));
    EXPECT_EQ(2, Calls(second, "heard"));
}

// "missing" names no function, so it never reaches the log, while "fails" is counted before it
// raises its error. That gives two entries per event.
TEST_F(ScriptEventListenerTest, MissingFunctionAndScriptErrorLeaveTheNextListenerItsTurn) {
    LuaScript* script = Owned();
    Listen(script, "WorkoutFinished", "missing");
    Listen(script, "WorkoutFinished", "fails");
    Listen(script, "WorkoutFinished", "heard");
    Deliver(new Evt_Workout_Finished());
    Deliver(new Evt_Workout_Finished());
    // The failing listeners stay registered and are called again.
    EXPECT_EQ("fails;heard;fails;heard;", Log(script));
    // The script's stack is as before: a later call still works.
    EXPECT_TRUE(script->CallVoid("listen", "WorkoutPaused", "other"));
    Deliver(new Evt_Workout_Paused(false));
    EXPECT_EQ(1, Calls(script, "other"));
}

// Removal takes effect within the running delivery. The first "removesItself" removes both of its
// registrations, then "removesOther" removes "other" from both events. Of five listeners only
// "removesOther" remains; on the second event it finds nothing to remove, and the paused event
// reaches nobody.
TEST_F(ScriptEventListenerTest, ListenerRemovingItselfAndALaterOneDuringDelivery) {
    LuaScript* script = Owned();
    Listen(script, "WorkoutFinished", "removesItself");
    Listen(script, "WorkoutFinished", "removesItself");
    Listen(script, "WorkoutFinished", "removesOther");
    Listen(script, "WorkoutFinished", "other");
    Listen(script, "WorkoutPaused", "other");
    Deliver(new Evt_Workout_Finished());
    // The second "removesItself" and "other" went before their turn.
    EXPECT_EQ("removesItself;removesOther;", Log(script));
    EXPECT_EQ(1u, g_ScriptListeners[script].size());
    Deliver(new Evt_Workout_Finished());
    Deliver(new Evt_Workout_Paused(true));
    EXPECT_EQ("removesItself;removesOther;removesOther;", Log(script));
}

TEST_F(ScriptEventListenerTest, ScriptDeletedDuringDeliveryIsNotCalled) {
    LuaScript* dropper = Owned();
    // Not from Owned, because DropOther deletes this script during the test.
    LuaScript* dropped = Load();
    g_droppedByNative = dropped;
    // The order matters: the doomed script has one listener before the dropper and one after it,
    // so the deletion hits both a listener that has had its turn and one still waiting.
    Listen(dropped, "WorkoutFinished", "heard");
    Listen(dropper, "WorkoutFinished", "dropsOther");
    Listen(dropped, "WorkoutFinished", "other");
    Listen(dropped, "WorkoutPaused", "other");
    Deliver(new Evt_Workout_Finished());
    EXPECT_EQ(nullptr, g_droppedByNative);
    // Uses count, not the index operator, which would insert an entry for the deleted script. The
    // pointer serves only as a key here; the script's own log can no longer be read.
    EXPECT_EQ(0u, g_ScriptListeners.count(dropped));
    EXPECT_EQ(1, Calls(dropper, "dropsOther"));
    Deliver(new Evt_Workout_Finished());
    Deliver(new Evt_Workout_Paused(true));
    // The second "dropsOther" finds the pointer already null and deletes nothing.
    EXPECT_EQ(2, Calls(dropper, "dropsOther"));
}

}  // namespace
