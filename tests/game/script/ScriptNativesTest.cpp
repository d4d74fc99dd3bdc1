// The state machine's natives on a test stack: a screen switch driven by a
// script through "PrepareState", "GameStateInitComplete" and "PopOldStates";
// an empty parameter as none; the arguments of both events a script can
// hear, with the trace lines of each call; a script deleted with listeners.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "game/GameApplication.h"
#include "game/GameState.h"
#include "game/GameStateParameters.h"
#include "game/GameStateStack.h"
#include "game/GameTrace.h"
#include "game/events/EventMgr.h"
#include "game/events/Evt_GS_InitComplete.h"
#include "game/script/ApplicationNatives.h"
#include "game/script/ScriptEventListener.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/support/TestFolder.h"
#include "workout/events/Evt_Workout_Finished.h"

namespace {

// Remembers its "param" for the test to read.
class NativeRecState : public GameState {
public:
    // Has to be spelled out, since declaring the copy constructor below suppresses the implicit
    // default one.
    NativeRecState() = default;
    // The base is built afresh and neither field is copied, so a clone starts with no parameter
    // seen until its own Init runs.
    NativeRecState(const NativeRecState&) : GameState() {}
    // Both fields are needed because a missing "param" also reads as "": hasParam tells it from a
    // parameter that is there but empty. The text is copied into a std::string, so the test can
    // read it without relying on the parameters' lifetime.
    void Init(GameStateParameters* p) override {
        hasParam = p->HasParameter("param");
        param = p->GetValueString("param").c_str();
    }
    void InitAsync(GameStateParameters*) override {}
    void PostInit(GameStateParameters*) override {}
    void Exit() override {}
    void Render() const override {}
    bool hasParam = false;
    std::string param;
};
// The name returned here has to equal the one registered with the factory in SetUp, because the
// tests create states by that name and then look for it in Names().
class NativeOld : public NativeRecState {
public:
    const char* GetName() const override { return "NativeOld"; }
};
class NativeNew : public NativeRecState {
public:
    const char* GetName() const override { return "NativeNew"; }
};

// The road of the demo disc's script over the test's two states.
const char* const kRoad = R"lua(
prepared = nil
calls = ""
function start()
    RegisterEventListener("GameStateInitComplete", "onStateReady")
    RegisterEventListener("WorkoutFinished", "onWorkoutFinished")
    prepared = "NativeNew"
    PrepareState("NativeNew", "demo_workout")
end
function onStateReady(state, ...)
    calls = calls .. "ready(" .. table.concat({state, ...}, ",") .. ")"
    if state == prepared then
        prepared = nil
        PopOldStates()
    end
    return 0
end
function onWorkoutFinished(...)
    calls = calls .. "finished(" .. select("#", ...) .. ")"
    prepared = "NativeOld"
    PrepareState("NativeOld", "")
    return 0
end
)lua";

// Reads a global as text. A number is converted, so a count of 2 gives "2", and nil gives "". The
// text is copied before the pop because Lua guarantees the pointer only while the value is on its
// stack; the pop leaves that stack as it was found.
std::string ScriptGlobal(LuaScript& script, const char* name) {
    lua_State* L = script.GetState();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string result = text != nullptr ? text : "";
    lua_pop(L, 1);
    return result;
}

class ScriptNativesTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        GameStateFactory::Instance()->Register(String("NativeOld"),
                                               &FactoryRegister<GameState, NativeOld>::CreateInstance,
                                               &FactoryRegister<GameState, NativeOld>::Clone);
        GameStateFactory::Instance()->Register(String("NativeNew"),
                                               &FactoryRegister<GameState, NativeNew>::CreateInstance,
                                               &FactoryRegister<GameState, NativeNew>::Clone);
        // The engine keeps a pointer to a member of this fixture, which is why TearDown clears the
        // list before the view is destroyed.
        RenderEngine::Instance()->renderViews.push_back(&view);
        RenderEngine::Instance()->currentViewIndex = 0;
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);  // events left by earlier tests
        ScriptManager::Instance()->Init();
        // The natives are given no stack by the script; this global is how they come to work on
        // the fixture's own.
        g_pGameStack = &stack;
        tracePath = folder.Root() / "trace.txt";
        ASSERT_TRUE(GameTrace::Open(tracePath.c_str()));
    }
    // The script goes first, while the script manager is still up, and its listeners go with it.
    // The stack is emptied before the global pointing to it is cleared. Deleting a null script is
    // harmless, so tests that load none or delete it themselves need no special case.
    void TearDown() override {
        GameTrace::Close();
        delete script;
        script = nullptr;
        stack.Clear();
        g_pGameStack = nullptr;
        ScriptManager::Instance()->Exit();
        RenderEngine::Instance()->renderViews.clear();
        DeviceTest::TearDown();
    }
    // The caller owns the result and keeps it in the script member for TearDown to delete. Adding
    // the natives after Load is early enough, as Lua looks up global names when a function runs;
    // they must be there before the first CallVoid.
    LuaScript* LoadScript(const char* text) {
        auto* lua = new LuaScript();
        EXPECT_TRUE(lua->Load(reinterpret_cast<const unsigned char*>(text), unsigned(std::strlen(text))));
        lua->AddNativeFunction("PrepareState", &LuaPrepareState);
        lua->AddNativeFunction("PopOldStates", &LuaPopOldStates);
        lua->AddNativeFunction("RegisterEventListener", &LuaRegisterEventListener);
        return lua;
    }
    // A frame as the full update runs it: events, then the stack.
    void Frame() {
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
        stack.Update(1.0f / 60.0f);
        stack.UpdateStates(1.0f / 60.0f);
    }
    // Runs a fixed twenty frames instead of stopping at the first idle loader. An idle loader does
    // not mean the switch is over: the ready event still has to be ticked, the script has to
    // answer it, and the old state has to be popped in a later step.
    void FramesUntilIdle() {
        for (int i = 0; i < 20; ++i) {
            Frame();
            while (!stack.IsLoaderIdle()) OSSleepTicks(OSMillisecondsToTicks(1));
        }
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const GameState* state : stack.GetStates()) names.push_back(state->GetName());
        return names;
    }
    // The trace's texts, without frame and thread.
    std::vector<std::string> TraceTexts() {
        // Closing first makes sure that the lines are in the file before it is read. Tracing stays
        // off afterwards, so this belongs after the last call whose lines matter.
        GameTrace::Close();
        std::vector<std::string> texts;
        std::ifstream in(tracePath);
        for (std::string line; std::getline(in, line);) {
            // Cuts after the second space: in "12 0 pop NativeOld" the spaces are at 2 and 4, and
            // the text from 5 on is "pop NativeOld". Later spaces stay part of the text.
            const size_t first = line.find(' ');
            const size_t second = line.find(' ', first + 1);
            texts.push_back(line.substr(second + 1));
        }
        return texts;
    }

    TestFolder folder{"script_natives"};
    std::filesystem::path tracePath;
    RenderView view;
    GameStateStack stack;
    LuaScript* script = nullptr;
};

// Drives two full switches. In each, PrepareState loads the new state beside the old one, the
// ready event reaches the script, and the script's PopOldStates removes the old state. A single
// name in Names() therefore proves that the whole chain ran.
TEST_F(ScriptNativesTest, RoadSwitchesScreensAndBackWithTheEventsArguments) {
    stack.Push(new GameStateParameters("NativeOld"));
    FramesUntilIdle();
    ASSERT_EQ(std::vector<std::string>{"NativeOld"}, Names());
    // The trace from the script's first call on.
    GameTrace::Close();
    // Opening the same path again starts the file anew, so the lines from loading the first
    // NativeOld do not come before the expected "create NativeNew".
    ASSERT_TRUE(GameTrace::Open(tracePath.c_str()));

    script = LoadScript(kRoad);
    ASSERT_TRUE(script->CallVoid("start"));
    FramesUntilIdle();
    ASSERT_EQ(std::vector<std::string>{"NativeNew"}, Names());
    const auto* state = static_cast<const NativeRecState*>(stack.GetTop());
    EXPECT_TRUE(state->hasParam);
    EXPECT_EQ("demo_workout", state->param);

    auto* finished = new Evt_Workout_Finished();
    // Once queued, the event belongs to the manager, so the test does not delete it.
    ASSERT_TRUE(EventMgr::Instance()->QueueEvent(finished));
    FramesUntilIdle();
    ASSERT_EQ(std::vector<std::string>{"NativeOld"}, Names());
    // "" is a parameter like any other: "param" = "", and the listener hears
    // the state's name and that empty value.
    EXPECT_TRUE(static_cast<const NativeRecState*>(stack.GetTop())->hasParam);
    EXPECT_EQ("", static_cast<const NativeRecState*>(stack.GetTop())->param);
    // The finished event brings no arguments, hence "finished(0)". The comma after the second
    // NativeOld comes from joining the name with an empty second value; had that value been left
    // out, the text would be "ready(NativeOld)".
    EXPECT_EQ("ready(NativeNew,demo_workout)finished(0)ready(NativeOld,)", ScriptGlobal(*script, "calls"));

    // The order is the point: "pop NativeOld" comes after "ready NativeNew" and the script's
    // answer, so the old screen stays until its successor is complete. Each "event" line stands
    // before the script call it causes.
    std::vector<std::string> wanted = {"create NativeNew",
                                       "initasync NativeNew",
                                       "ready NativeNew",
                                       "event GameStateInitComplete",
                                       "script onStateReady \"NativeNew\" \"demo_workout\"",
                                       "pop NativeOld",
                                       "event WorkoutFinished",
                                       "script onWorkoutFinished",
                                       "create NativeOld",
                                       "initasync NativeOld",
                                       "ready NativeOld",
                                       "event GameStateInitComplete",
                                       "script onStateReady \"NativeOld\" \"\"",
                                       "pop NativeNew"};
    EXPECT_EQ(wanted, TraceTexts());
}

// "PrepareState" without a parameter, or with one that is no text, makes
// parameters that hold only the state's name; a number is its text.
TEST_F(ScriptNativesTest, PrepareStateWithoutATextParameterGivesOnlyTheName) {
    // The cases depend on this start and on their order. They alternate New, Old, New, so each
    // asks for a state other than the current one, and the check of Names() cannot pass without a
    // real switch.
    stack.Push(new GameStateParameters("NativeOld"));
    FramesUntilIdle();
    script = LoadScript(R"lua(
function onStateReady(state) PopOldStates() return 0 end
function start() RegisterEventListener("GameStateInitComplete", "onStateReady") end
function none(state) PrepareState(state) end
function asTable(state) PrepareState(state, {}) end
function number(state) PrepareState(state, 7) end
)lua");
    // The game's own table of natives: "PrepareState" as the game registers it.
    RegisterScriptNatives(script);
    ASSERT_TRUE(script->CallVoid("start"));
    const struct {
        const char* function;
        const char* state;
        bool hasParam;
        const char* param;
    } cases[] = {
        {"none", "NativeNew", false, ""},
        {"asTable", "NativeOld", false, ""},
        {"number", "NativeNew", true, "7"},
    };
    for (const auto& c : cases) {
        // The state's name travels as a Lua argument, so one script function serves whichever
        // state the row names.
        ASSERT_TRUE(script->CallVoid(c.function, c.state)) << c.function;
        FramesUntilIdle();
        ASSERT_EQ(std::vector<std::string>{c.state}, Names()) << c.function;
        const auto* state = static_cast<const NativeRecState*>(stack.GetTop());
        EXPECT_EQ(c.hasParam, state->hasParam) << c.function;
        EXPECT_EQ(c.param, state->param) << c.function;
    }
}

// The parameters are added as b, then a, but the listener hears a's value first: the values are
// ordered by parameter name, not by insertion. The names themselves are not passed, so a script
// has to know the positions.
TEST_F(ScriptNativesTest, InitCompleteGivesTheNameThenTheValuesByParameterName) {
    script = LoadScript("seen = '' function heard(...) seen = table.concat({...}, ',') return 0 end "
                        "function start() RegisterEventListener('GameStateInitComplete', 'heard') end");
    ASSERT_TRUE(script->CallVoid("start"));
    GameStateParameters parameters("SomeState");
    parameters.AddParameter("b", "second");
    parameters.AddParameter("a", "first");
    ASSERT_TRUE(EventMgr::Instance()->QueueEvent(new Evt_GS_InitComplete(parameters)));
    EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
    EXPECT_EQ("SomeState,first,second", ScriptGlobal(*script, "seen"));
    const std::vector<std::string> texts = TraceTexts();
    ASSERT_FALSE(texts.empty());
    // The last line is checked because the trace also holds whatever came before the call.
    EXPECT_EQ("script heard \"SomeState\" \"first\" \"second\"", texts.back());
}

// Registering the same function twice for one event makes two listeners, and each is called, so a
// single event raises count to 2.
TEST_F(ScriptNativesTest, DeletedScriptTakesItsListenersAlong) {
    script = LoadScript("count = 0 function heard() count = count + 1 return 0 end "
                        "function start() RegisterEventListener('WorkoutFinished', 'heard') "
                        "RegisterEventListener('WorkoutFinished', 'heard') end");
    ASSERT_TRUE(script->CallVoid("start"));
    ASSERT_EQ(1u, g_ScriptListeners.count(script));
    // Indexing a map adds a missing key, so the count above has to be checked first; the other way
    // round it would find the entry made here.
    ASSERT_EQ(2u, g_ScriptListeners[script].size());
    ASSERT_TRUE(EventMgr::Instance()->QueueEvent(new Evt_Workout_Finished()));
    EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
    EXPECT_EQ("2", ScriptGlobal(*script, "count"));

    // Keeps the address for the lookup after the delete. It serves as a map key and is not
    // dereferenced.
    Script* gone = script;
    delete script;
    // Without this, TearDown would delete the script a second time.
    script = nullptr;
    EXPECT_EQ(0u, g_ScriptListeners.count(gone));
    // Nobody listens any more: the manager refuses the event, and nothing
    // calls into the deleted script.
    auto* event = new Evt_Workout_Finished();
    const bool queued = EventMgr::Instance()->QueueEvent(event);
    // A refused event stays with the caller, who must delete it; an accepted one belongs to the
    // manager, and deleting it here would leave a dangling pointer in the queue.
    if (!queued) delete event;
    EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
}

}  // namespace
