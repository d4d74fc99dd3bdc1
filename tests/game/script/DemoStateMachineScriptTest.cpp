// The demo disc's state-machine script on recording natives: what it asks for
// at start-up, after 600 updates, 300 and 360 updates into the workout, when
// states become ready and when the workout ends.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"

namespace {

std::vector<std::string> g_demoCalls;
int g_demoUpdate = 0;  // the update running, 0 outside update
bool g_demoWorkoutFinished = false;
int g_demoPointerOn = 0;

std::string At() { return g_demoUpdate > 0 ? "@" + std::to_string(g_demoUpdate) + " " : ""; }
void DemoRegister(const char* event, const char* function) {
    g_demoCalls.push_back(At() + "register " + event + " " + function);
}
void DemoPrepare(const char* state, const char* parameter) {
    g_demoCalls.push_back(At() + "prepare " + state + " \"" + parameter + "\"");
}
void DemoPop() { g_demoCalls.push_back(At() + "pop"); }
void DemoRumble() { g_demoCalls.push_back(At() + "rumble"); }
void DemoPause(bool pause) { g_demoCalls.push_back(At() + (pause ? "pause true" : "pause false")); }
void DemoPointer(bool on) { g_demoPointerOn += on ? 1 : 0; }
std::vector<String> DemoWorkoutIds() { return {String("first_workout"), String("second_workout")}; }
bool DemoIsWorkoutFinished() { return g_demoWorkoutFinished; }

class DemoStateMachineScriptTest : public testing::Test {
protected:
    void SetUp() override {
        g_demoCalls.clear();
        g_demoUpdate = 0;
        g_demoWorkoutFinished = false;
        g_demoPointerOn = 0;
        ScriptManager::Instance()->Init();
        std::ifstream in(std::string(HALC_SOURCE_DIR) + "/data/archives/definitions/wii/Scripts/stateMachine.lua",
                         std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        ASSERT_TRUE(script.Load(reinterpret_cast<const unsigned char*>(text.data()), unsigned(text.size())));
        script.AddNativeFunction("RegisterEventListener", &DemoRegister);
        script.AddNativeFunction("PrepareState", &DemoPrepare);
        script.AddNativeFunction("PopOldStates", &DemoPop);
        script.AddNativeFunction("PlayRumble", &DemoRumble);
        script.AddNativeFunction("PauseWorkout", &DemoPause);
        script.AddNativeFunction("EnablePointer", &DemoPointer);
        script.AddNativeFunction("GetAllWorkoutIDs", &DemoWorkoutIds);
        script.AddNativeFunction("IsWorkoutFinished", &DemoIsWorkoutFinished);
        ASSERT_TRUE(script.CallVoid("init"));
    }
    void TearDown() override { ScriptManager::Instance()->Exit(); }
    // Runs updates until the script has had `last` of them.
    void UpdateUntil(int last) {
        while (updates < last) {
            g_demoUpdate = ++updates;
            ASSERT_TRUE(script.CallVoid("update"));
        }
        g_demoUpdate = 0;
    }
    void Ready(const char* state, const char* parameter) {
        int ignored = 0;
        ASSERT_TRUE(script.Call("onStateReady", &ignored, state, parameter));
    }
    // Takes the calls recorded so far.
    static std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        calls.swap(g_demoCalls);
        return calls;
    }

    LuaScript script;
    int updates = 0;
};

TEST_F(DemoStateMachineScriptTest, RunsTheFirstWorkoutOnceWithAPauseAndReturnsToTheMenu) {
    int ignored = 0;
    ASSERT_TRUE(script.Call("initStateMachine", &ignored, "MainMenuState", ""));
    // Start-up: listeners only, no state switch.
    EXPECT_EQ((std::vector<std::string>{"register WorkoutFinished onWorkoutFinished",
                                        "register WorkoutPaused onWorkoutPaused"}),
              Calls());

    UpdateUntil(600);
    EXPECT_EQ(600, g_demoPointerOn);
    EXPECT_EQ((std::vector<std::string>{"@600 register GameStateInitComplete onStateReady",
                                        "@600 prepare WorkoutState \"first_workout\""}),
              Calls());

    // Only the state it prepared pops the old ones.
    Ready("MainMenuState", "");
    EXPECT_TRUE(Calls().empty());
    Ready("WorkoutState", "first_workout");
    EXPECT_EQ((std::vector<std::string>{"pop", "rumble"}), Calls());
    Ready("WorkoutState", "first_workout");  // already popped for
    EXPECT_TRUE(Calls().empty());

    UpdateUntil(1200);
    EXPECT_EQ((std::vector<std::string>{"@900 pause true", "@960 pause false"}), Calls());

    ASSERT_TRUE(script.Call("onWorkoutFinished", &ignored));
    EXPECT_EQ((std::vector<std::string>{"prepare MainMenuState \"\""}), Calls());
    Ready("MainMenuState", "");
    EXPECT_EQ((std::vector<std::string>{"pop"}), Calls());

    // Once: no second workout, no more pauses.
    UpdateUntil(3000);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DemoStateMachineScriptTest, AWorkoutItDidNotStartChangesNothing) {
    int ignored = 0;
    ASSERT_TRUE(script.Call("initStateMachine", &ignored, "MainMenuState", ""));
    Calls();
    ASSERT_TRUE(script.Call("onWorkoutFinished", &ignored));
    ASSERT_TRUE(script.Call("onWorkoutPaused", &ignored, true));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DemoStateMachineScriptTest, WorkoutRunsUntilTheWorkoutSaysFinished) {
    bool running = false;
    ASSERT_TRUE(script.Call("isWorkoutRunning", &running));
    EXPECT_TRUE(running);
    g_demoWorkoutFinished = true;
    ASSERT_TRUE(script.Call("isWorkoutRunning", &running));
    EXPECT_FALSE(running);
}

}  // namespace
