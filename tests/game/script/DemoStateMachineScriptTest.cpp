// The demo disc's state-machine script on recording natives: what it asks for
// at start-up, on the way through the menus (main menu, profile, options and
// their language, workout list, the workout and its pause, results, main menu
// again), when states become ready and when the workout ends. The panel
// natives hand out ids as the UI host does: one per new key, never reused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"

namespace {

std::vector<std::string> g_demoCalls;
int g_demoUpdate = 0;  // the update running, 0 outside update
bool g_demoWorkoutFinished = false;
int g_demoPointerOn = 0;
std::map<std::string, int> g_demoPanelKeys;  // live panels by key
int g_demoNextPanel = 1;
std::set<int> g_demoFailedPanels;  // panels whose load fails

std::string At() { return g_demoUpdate > 0 ? "@" + std::to_string(g_demoUpdate) + " " : ""; }
// A text argument the script gave as no text arrives null.
std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }
void DemoRegister(const char* event, const char* function) {
    g_demoCalls.push_back(At() + "register " + Text(event) + " " + Text(function));
}
void DemoPrepare(const char* state, const char* parameter) {
    g_demoCalls.push_back(At() + "prepare " + Text(state) + " \"" + Text(parameter) + "\"");
}
void DemoPop() { g_demoCalls.push_back(At() + "pop"); }
void DemoRumble() { g_demoCalls.push_back(At() + "rumble"); }
void DemoCamera(bool on) { g_demoCalls.push_back(At() + (on ? "camera on" : "camera off")); }
void DemoPause(bool pause) { g_demoCalls.push_back(At() + (pause ? "pause true" : "pause false")); }
void DemoPointer(bool on) { g_demoPointerOn += on ? 1 : 0; }
bool DemoIsWorkoutFinished() { return g_demoWorkoutFinished; }
bool g_demoUseCamera = true;  // the player's camera option
bool DemoUseCamera() { return g_demoUseCamera; }

int DemoCreate(const char* kind, const char* folder, const char* movie) {
    const std::string key = Text(folder) + Text(movie);
    auto it = g_demoPanelKeys.find(key);
    const int id = it != g_demoPanelKeys.end() ? it->second : (g_demoPanelKeys[key] = g_demoNextPanel++);
    g_demoCalls.push_back(std::string(kind) + " " + key + " -> " + std::to_string(id));
    return id;
}
int DemoCreate2D(const char* folder, const char* movie) { return DemoCreate("create", folder, movie); }
int DemoCreateModal(const char* folder, const char* movie) { return DemoCreate("modal", folder, movie); }
void DemoAsync(int id) { g_demoCalls.push_back("async " + std::to_string(id)); }
void DemoSync(int id) { g_demoCalls.push_back("sync " + std::to_string(id)); }
void DemoDestroy(int id) {
    for (auto it = g_demoPanelKeys.begin(); it != g_demoPanelKeys.end(); ++it) {
        if (it->second == id) {
            g_demoPanelKeys.erase(it);
            break;
        }
    }
    g_demoCalls.push_back("destroy " + std::to_string(id));
}
bool DemoReady(int id) { return g_demoFailedPanels.count(id) == 0; }
void DemoClear() { g_demoCalls.push_back("clear"); }
void DemoAdd(int id) { g_demoCalls.push_back("draw " + std::to_string(id)); }
void DemoListen(int id, bool on) { g_demoCalls.push_back("listen " + std::to_string(id) + (on ? " on" : " off")); }
void DemoListenAll(bool on) { g_demoCalls.push_back(std::string("listen all") + (on ? " on" : " off")); }
void DemoFadeIn(int id) { g_demoCalls.push_back("fade in " + std::to_string(id)); }
void DemoFadeOut(int id) { g_demoCalls.push_back("fade out " + std::to_string(id)); }
void DemoSetBackground(int id, const char* texture) {
    g_demoCalls.push_back("background " + std::to_string(id) + " " + Text(texture));
}
void DemoFadeInBackground(int id) { g_demoCalls.push_back("background in " + std::to_string(id)); }
std::string g_demoLotKey;  // what GetLotErrorMessage answers
const char* DemoLotKey() { return g_demoLotKey.c_str(); }
void DemoSend(int id, const char* command, const char* parameter) {
    g_demoCalls.push_back(At() + "send " + std::to_string(id) + " " + Text(command) + " " + Text(parameter));
}
void DemoKey(int id, int code) { g_demoCalls.push_back("key " + std::to_string(id) + " " + std::to_string(code)); }
void DemoLanguage(const char* language) { g_demoCalls.push_back("language " + Text(language)); }
void DemoName(const char*) { g_demoCalls.push_back(At() + "name"); }
void DemoCheckDate() { g_demoCalls.push_back(At() + "check date"); }
void DemoRepair() { g_demoCalls.push_back(At() + "repair saves"); }
void DemoKeepDate() { g_demoCalls.push_back(At() + "keep date"); }
void DemoDateSeen() { g_demoCalls.push_back(At() + "date seen"); }
// The buttons' sounds, kept apart from the other calls.
std::vector<std::string> g_demoSounds;
void DemoSound(const char* event) { g_demoSounds.push_back(Text(event)); }
void DemoClose(int id, const std::vector<String>& results) {
    std::string line = "close " + std::to_string(id);
    for (const String& r : results) line += std::string(" \"") + r.c_str() + "\"";
    g_demoCalls.push_back(line);
}

const std::vector<std::string> kShowMain = {"clear", "draw 1", "listen all off", "listen 1 on"};
// Once loaded the main menu also names the player, checks the console's date,
// sets its background and fades it in.
const std::vector<std::string> kShowLoadedMain = {"clear",      "draw 1",     "listen all off",
                                                  "listen 1 on", "name",       "check date",
                                                  "background 1 main_menu.tga", "background in 1"};

class DemoStateMachineScriptTest : public testing::Test {
protected:
    void SetUp() override {
        g_demoCalls.clear();
        g_demoUpdate = 0;
        g_demoWorkoutFinished = false;
        g_demoUseCamera = true;
        g_demoPointerOn = 0;
        g_demoPanelKeys.clear();
        g_demoNextPanel = 1;
        g_demoFailedPanels.clear();
        g_demoLotKey.clear();
        g_demoSounds.clear();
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
        script.AddNativeFunction("EnableCamera", &DemoCamera);
        script.AddNativeFunction("GetUseCamera", &DemoUseCamera);
        script.AddNativeFunction("PauseWorkout", &DemoPause);
        script.AddNativeFunction("EnablePointer", &DemoPointer);
        script.AddNativeFunction("IsWorkoutFinished", &DemoIsWorkoutFinished);
        script.AddNativeFunction("Create2DFlashPanel", &DemoCreate2D);
        script.AddNativeFunction("Create2DFlashPanelModal", &DemoCreateModal);
        script.AddNativeFunction("InitFlashPanelAsync", &DemoAsync);
        script.AddNativeFunction("InitFlashPanelSync", &DemoSync);
        script.AddNativeFunction("DestroyFlashPanel", &DemoDestroy);
        script.AddNativeFunction("PanelReady", &DemoReady);
        script.AddNativeFunction("ClearRenderQueue", &DemoClear);
        script.AddNativeFunction("AddToRenderQueue", &DemoAdd);
        script.AddNativeFunction("ListenToEvents", &DemoListen);
        script.AddNativeFunction("ListenToEventsAllPanels", &DemoListenAll);
        script.AddNativeFunction("StartFadeInEffect", &DemoFadeIn);
        script.AddNativeFunction("StartFadeOutEffect", &DemoFadeOut);
        script.AddNativeFunction("CloseModalDialog", &DemoClose);
        script.AddNativeFunction("GetLotErrorMessage", &DemoLotKey);
        script.AddNativeFunction("SendCommand", &DemoSend);
        script.AddNativeFunction("SetBackground", &DemoSetBackground);
        script.AddNativeFunction("FadeInBackground", &DemoFadeInBackground);
        script.AddNativeFunction("RegisterKeyEvent", &DemoKey);
        script.AddNativeFunction("SetLanguage", &DemoLanguage);
        script.AddNativeFunction("SetProfileName", &DemoName);
        script.AddNativeFunction("CheckProfileDate", &DemoCheckDate);
        script.AddNativeFunction("LotDeleteSaveFile", &DemoRepair);
        script.AddNativeFunction("IgnoreTimeStamp", &DemoKeepDate);
        script.AddNativeFunction("ClearLotMessage", &DemoDateSeen);
        script.AddNativeFunction("PlaySound", &DemoSound);
        ASSERT_TRUE(script.CallVoid("init"));
        int ignored = 0;
        ASSERT_TRUE(script.Call("initStateMachine", &ignored, "MainMenuState", ""));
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
    void Ready(const char* state, const char* parameter = "") {
        int ignored = 0;
        ASSERT_TRUE(script.Call("onStateReady", &ignored, state, parameter));
    }
    // A listener's or a movie's call: the panel id, then its argument.
    void Event(const char* function, int panel = -1, const char* argument = nullptr) {
        int ignored = 0;
        if (panel < 0) {
            ASSERT_TRUE(script.Call(function, &ignored));
        } else if (argument == nullptr) {
            ASSERT_TRUE(script.Call(function, &ignored, panel));
        } else {
            ASSERT_TRUE(script.Call(function, &ignored, panel, argument));
        }
    }
    std::string Variable(const char* name) {
        String value;
        script.Call("getVariable", &value, name);
        return value.c_str() != nullptr ? value.c_str() : "";
    }
    // Takes the calls recorded so far.
    static std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        calls.swap(g_demoCalls);
        return calls;
    }
    // The main menu loaded and shown as panel 1.
    void MainMenuShown() {
        Calls();
        Ready("MainMenuState");
        ASSERT_EQ((std::vector<std::string>{"create [ZKVesk]/menus/main.zwk -> 1", "async 1"}), Calls());
        Event("onPanelLoaded", 1);
        ASSERT_EQ(kShowLoadedMain, Calls());
    }

    LuaScript script;
    int updates = 0;
};

// A loaded screen is shown alone and takes the remote.
std::vector<std::string> Shown(int id) {
    const std::string panel = std::to_string(id);
    return {"clear", "draw " + panel, "listen all off", "listen " + panel + " on"};
}

TEST_F(DemoStateMachineScriptTest, WalksTheMenusIntoTheChosenWorkoutAndBackThroughItsResults) {
    // Start-up: listeners only, no state switch, no panel.
    EXPECT_EQ((std::vector<std::string>{"register WorkoutFinished onWorkoutFinished",
                                        "register WorkoutPaused onWorkoutPaused",
                                        "register GameStateInitComplete onStateReady",
                                        "register PanelLoadCompleted onPanelLoaded",
                                        "register ModalDialogClosed onDialogClosed"}),
              Calls());
    // The start-up chain's other states ask for nothing.
    for (const char* state : {"StartupState", "InstallerState", "LogoState", "ApplicationLoaderState"}) Ready(state);
    EXPECT_TRUE(Calls().empty());
    MainMenuShown();

    // Profile: its screen on the streamer, shown alone once loaded, taking B
    // for its Back; back.
    Event("onMainMenuSelect", 1, "profile");
    EXPECT_EQ((std::vector<std::string>{"create [ZKVesk]/menus/profile.zwk -> 2", "async 2"}), Calls());
    Event("onPanelLoaded", 2);
    std::vector<std::string> profile = Shown(2);
    profile.push_back("key 2 54");
    EXPECT_EQ(profile, Calls());
    Event("onBack", 2, "main");
    std::vector<std::string> back = {"destroy 2"};
    back.insert(back.end(), kShowMain.begin(), kShowMain.end());
    EXPECT_EQ(back, Calls());

    // Options: a language chosen there goes to every panel; back.
    Event("onMainMenuSelect", 1, "options");
    EXPECT_EQ((std::vector<std::string>{"create [ZKVesk]/menus/options.zwk -> 3", "async 3"}), Calls());
    Event("onPanelLoaded", 3);
    std::vector<std::string> options = Shown(3);
    options.push_back("key 3 54");
    EXPECT_EQ(options, Calls());
    Event("onLanguageChosen", 3, "German");
    EXPECT_EQ((std::vector<std::string>{"language German"}), Calls());
    Event("onBack", 3, "main");
    back[0] = "destroy 3";
    EXPECT_EQ(back, Calls());

    // Workouts: the list takes up, down and A from the + pad as keys, and B.
    Event("onMainMenuSelect", 1, "workouts");
    EXPECT_EQ((std::vector<std::string>{"create [ZKVesk]/menus/workouts.zwk -> 4", "async 4"}), Calls());
    Event("onPanelLoaded", 4);
    std::vector<std::string> list = Shown(4);
    list.insert(list.end(), {"key 4 38", "key 4 40", "key 4 32", "key 4 54"});
    EXPECT_EQ(list, Calls());
    // The list stays on the screen, deaf, until the workout can be drawn;
    // the pause is made now and takes the remote, Plus and A, unseen.
    Event("onWorkoutChosen", 4, "demo_workout");
    EXPECT_EQ((std::vector<std::string>{"listen all off", "create [ZKVesk]/menus/pause.zwk -> 5", "async 5",
                                        "key 5 33", "key 5 32", "listen 5 on", "prepare WorkoutState \"demo_workout\""}),
              Calls());
    EXPECT_EQ("demo_workout", Variable("currentWorkout"));
    Event("onPanelLoaded", 5);  // loaded before the workout: not drawn yet
    EXPECT_TRUE(Calls().empty());

    // No timed jump: thousands of menu updates switch nothing.
    UpdateUntil(3000);
    EXPECT_EQ(3000, g_demoPointerOn);
    EXPECT_TRUE(Calls().empty());
    updates = 0;

    // Only the state it prepared pops the old ones and takes the menus away;
    // the pause is drawn with it.
    Ready("WorkoutState", "demo_workout");
    std::vector<std::string> ready{"pop", "destroy 4", "destroy 1", "clear", "rumble"};
    for (const std::string& call : Shown(5)) ready.push_back(call);
    ready.push_back("camera on");
    EXPECT_EQ(ready, Calls());
    Ready("WorkoutState", "demo_workout");  // already popped for
    EXPECT_TRUE(Calls().empty());
    // The workout pauses only when the player asks.
    UpdateUntil(2000);
    EXPECT_TRUE(Calls().empty());
    Event("onPauseMenu", 5, "home");
    EXPECT_EQ((std::vector<std::string>{"pause true"}), Calls());
    // The HOME Menu or a disc error turned the camera's picture off; the
    // resume turns it on again.
    Event("onResume", 5, "workout");
    EXPECT_EQ((std::vector<std::string>{"pause false", "camera on"}), Calls());
    Event("onPauseMenu", 5, "disc");
    EXPECT_EQ((std::vector<std::string>{"pause true"}), Calls());
    Event("onResume", 5, "workout");
    EXPECT_EQ((std::vector<std::string>{"pause false", "camera on"}), Calls());

    // The end of the workout: the main menu state again, with the results.
    Event("onWorkoutFinished");
    EXPECT_EQ((std::vector<std::string>{"camera off", "destroy 5", "prepare MainMenuState \"\""}), Calls());
    Event("onPauseMenu", 5, "button");  // gone with the workout
    EXPECT_TRUE(Calls().empty());
    // The workout stays on the screen (not popped) until the results can be drawn.
    Ready("MainMenuState");
    EXPECT_EQ((std::vector<std::string>{"create [ZKVesk]/menus/results.zwk -> 6", "async 6"}), Calls());
    Event("onPanelLoaded", 6);
    std::vector<std::string> results{"pop"};
    for (const std::string& call : Shown(6)) results.push_back(call);
    EXPECT_EQ(results, Calls());
    EXPECT_EQ("demo_workout", Variable("currentWorkout"));
    Event("onResultsDone", 6, "done");
    // The main menu's first panel is gone: its movie comes back under a new
    // id; the results stay, deaf, until it has loaded.
    EXPECT_EQ((std::vector<std::string>{"listen all off", "create [ZKVesk]/menus/main.zwk -> 7", "async 7"}), Calls());
    UpdateUntil(1200);
    EXPECT_TRUE(Calls().empty());
    Event("onPanelLoaded", 7);
    const std::vector<std::string> main = Calls();
    ASSERT_GE(main.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{"clear", "destroy 6", "clear", "draw 7"}),
              std::vector<std::string>(main.begin(), main.begin() + 4));
}

// Each button the script acts on sounds once, when its call arrives: "UI/Back"
// for Back, "UI/Select" for the others; calls it turns away are silent.
TEST_F(DemoStateMachineScriptTest, ButtonsTheScriptTakesSoundAndOthersDoNot) {
    MainMenuShown();
    const struct {
        const char* function;
        int panel;
        const char* argument;
        const char* sound;  // null: none
    } steps[] = {
        {"onMainMenuSelect", 1, "calendar", nullptr},  // no such screen
        {"onMainMenuSelect", 1, "options", "UI/Select"},
        {"onMainMenuSelect", 1, "profile", nullptr},  // the options are on top
        {"onPanelLoaded", 2, nullptr, nullptr},
        {"onLanguageChosen", 2, "", nullptr},
        {"onLanguageChosen", 2, "German", "UI/Select"},
        {"onPageButton", 2, "units", "UI/Select"},  // a setting the page changes itself
        {"onPageButton", 1, "units", nullptr},      // not from the main menu below
        {"onBack", 2, "main", "UI/Back"},
        {"onPageButton", 2, "units", nullptr},  // gone
        {"onBack", 2, "main", nullptr},  // already gone
        {"onResume", 1, "workout", nullptr},
        {"onResultsDone", 1, "done", nullptr},
        {"onMainMenuSelect", 1, "workouts", "UI/Select"},
        {"onPanelLoaded", 3, nullptr, nullptr},
        {"onWorkoutChosen", 3, "", nullptr},
        {"onWorkoutChosen", 3, "demo_workout", "UI/Select"},
    };
    for (const auto& step : steps) {
        Event(step.function, step.panel, step.argument);
        const std::vector<std::string> expected =
            step.sound != nullptr ? std::vector<std::string>{step.sound} : std::vector<std::string>{};
        EXPECT_EQ(expected, g_demoSounds) << step.function << " " << step.panel << " "
                                          << (step.argument ? step.argument : "");
        g_demoSounds.clear();
    }
    // The pause's Resume, the results' Done.
    Ready("WorkoutState", "demo_workout");
    Event("onPanelLoaded", 4);
    Event("onPauseMenu", 4, "button");
    EXPECT_TRUE(g_demoSounds.empty());
    Event("onResume", 4, "workout");
    EXPECT_EQ((std::vector<std::string>{"UI/Select"}), g_demoSounds);
    Event("onWorkoutFinished");
    Ready("MainMenuState");
    Event("onPanelLoaded", 5);
    g_demoSounds.clear();
    Event("onPageButton", 5, "rating");
    EXPECT_EQ((std::vector<std::string>{"UI/Select"}), g_demoSounds);
    g_demoSounds.clear();
    Event("onResultsDone", 5, "done");
    EXPECT_EQ((std::vector<std::string>{"UI/Select"}), g_demoSounds);
    // The storage dialog's OK.
    g_demoSounds.clear();
    Event("onPanelLoaded", 6);  // the main menu Done loads
    g_demoLotKey = "Lot_noe_nand_02";
    UpdateUntil(1);
    Event("onDialogClose", 7, "ok");
    EXPECT_EQ((std::vector<std::string>{"UI/Select"}), g_demoSounds);
}

TEST_F(DemoStateMachineScriptTest, BackFromEachScreenShowsTheMainMenu) {
    MainMenuShown();
    int next = 2;
    for (const char* screen : {"workouts", "profile", "options"}) {
        Event("onMainMenuSelect", 1, screen);
        Event("onPanelLoaded", next);
        Calls();
        Event("onBack", next, "main");
        std::vector<std::string> back = {"destroy " + std::to_string(next)};
        back.insert(back.end(), kShowMain.begin(), kShowMain.end());
        EXPECT_EQ(back, Calls()) << screen;
        Event("onBack", next, "main");  // a second Back finds no screen
        EXPECT_TRUE(Calls().empty()) << screen;
        ++next;
    }
    EXPECT_EQ("", Variable("currentWorkout"));  // nothing chosen yet
}

TEST_F(DemoStateMachineScriptTest, CallsFromPanelsThatAreNotOnTopChangeNothing) {
    MainMenuShown();
    Event("onMainMenuSelect", 1, "options");
    Calls();
    // The menu behind the options, calls meant for other screens, unknown choices.
    const struct {
        const char* function;
        int panel;
        const char* argument;
    } stale[] = {
        {"onMainMenuSelect", 1, "workouts"}, {"onMainMenuSelect", 2, "options"}, {"onWorkoutChosen", 1, "demo_workout"},
        {"onResultsDone", 1, "done"},        {"onBack", 1, "main"},             {"onLanguageChosen", 1, "German"},
        {"onLanguageChosen", 2, ""},         {"onPauseMenu", 2, "home"},        {"onResume", 2, "workout"},
        {"onDialogClose", 1, "ok"},          {"onDialogClosed", 1, "ok"},       {"onPanelLoaded", 7, nullptr},
    };
    for (const auto& c : stale) {
        Event(c.function, c.panel, c.argument);
        EXPECT_TRUE(Calls().empty()) << c.function << " " << c.panel;
    }
    Event("onBack", 2, "main");
    Calls();
    Event("onBack", 2, "main");
    Event("onMainMenuSelect", 1, "calendar");
    Event("onWorkoutChosen", 1, "demo_workout");
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ("", Variable("somethingElse"));
}

TEST_F(DemoStateMachineScriptTest, MenusThatFailToLoadGiveWayToTheScreenBefore) {
    MainMenuShown();
    g_demoFailedPanels = {2, 3, 5};
    for (const char* screen : {"workouts", "profile"}) {
        Event("onMainMenuSelect", 1, screen);
        Calls();
    }
    Event("onPanelLoaded", 2);
    EXPECT_TRUE(Calls().empty());  // the main menu stays as it was
    Event("onMainMenuSelect", 1, "profile");
    EXPECT_EQ((std::vector<std::string>{"create [ZKVesk]/menus/profile.zwk -> 3", "async 3"}), Calls());
    Event("onPanelLoaded", 3);
    EXPECT_TRUE(Calls().empty());
    // Chosen again, the same panel loads again, this time with success.
    g_demoFailedPanels.erase(2);
    Event("onMainMenuSelect", 1, "workouts");
    EXPECT_EQ((std::vector<std::string>{"create [ZKVesk]/menus/workouts.zwk -> 2", "async 2"}), Calls());

    // A pause that cannot be loaded leaves the workout running; results that
    // cannot be shown: the main menu instead.
    Event("onPanelLoaded", 2);
    Calls();
    Event("onWorkoutChosen", 2, "demo_workout");
    EXPECT_EQ("create [ZKVesk]/menus/pause.zwk -> 4", Calls().at(1));
    g_demoFailedPanels.insert(4);
    Event("onPanelLoaded", 4);
    EXPECT_TRUE(Calls().empty());
    Ready("WorkoutState", "demo_workout");
    EXPECT_EQ((std::vector<std::string>{"pop", "destroy 2", "destroy 1", "clear", "rumble", "camera on"}), Calls());
    Event("onPauseMenu", 4, "home");
    EXPECT_TRUE(Calls().empty());
    Event("onWorkoutFinished");
    EXPECT_EQ((std::vector<std::string>{"camera off", "prepare MainMenuState \"\""}), Calls());
    Ready("MainMenuState");
    EXPECT_EQ("create [ZKVesk]/menus/results.zwk -> 5", Calls().at(0));
    Event("onPanelLoaded", 5);
    EXPECT_EQ((std::vector<std::string>{"pop", "create [ZKVesk]/menus/main.zwk -> 6", "async 6"}), Calls());
}

// Without its main menu the game has nowhere to go: the note says the menu
// cannot be read (its text sent once the note's own load is reported), and
// its OK asks for the main menu again. Before, the screen stayed black.
TEST_F(DemoStateMachineScriptTest, AMainMenuThatFailsToLoadShowsTheNoteAndItsOkAsksAgain) {
    g_demoFailedPanels = {1};
    Calls();
    Ready("MainMenuState");
    ASSERT_EQ((std::vector<std::string>{"create [ZKVesk]/menus/main.zwk -> 1", "async 1"}), Calls());
    Event("onPanelLoaded", 1);
    EXPECT_EQ((std::vector<std::string>{"modal [ZKVesk]/menus/dialog.zwk -> 2", "sync 2", "fade in 2", "clear",
                                        "draw 2", "listen all off", "listen 2 on"}),
              Calls());
    // The note reads its text as it starts, and is told it again once loaded.
    EXPECT_EQ("Dialog_menuUnreadable", Variable("dialogMessage"));
    EXPECT_EQ("ok", Variable("dialogButtons"));
    Event("onPanelLoaded", 2);
    EXPECT_EQ((std::vector<std::string>{"send 2 message Dialog_menuUnreadable"}), Calls());
    Event("onDialogClose", 2, "ok");
    EXPECT_EQ((std::vector<std::string>{"close 2 \"ok\""}), Calls());
    Event("onDialogClosed", 2, "ok");
    EXPECT_EQ((std::vector<std::string>{"fade out 2", "destroy 2", "clear", "create [ZKVesk]/menus/main.zwk -> 1",
                                        "async 1"}),
              Calls());
    // Read this time: shown as ever, and no note follows.
    g_demoFailedPanels.clear();
    Event("onPanelLoaded", 1);
    EXPECT_EQ(kShowLoadedMain, Calls());
}

// A note that cannot be loaded itself is not shown or told anything.
TEST_F(DemoStateMachineScriptTest, AMainMenuThatFailsToLoadWithoutItsNoteLeavesNothingOpen) {
    g_demoFailedPanels = {1, 2};
    Calls();
    Ready("MainMenuState");
    Calls();
    Event("onPanelLoaded", 1);
    EXPECT_EQ((std::vector<std::string>{"modal [ZKVesk]/menus/dialog.zwk -> 2", "sync 2"}), Calls());
    Event("onPanelLoaded", 2);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DemoStateMachineScriptTest, AWorkoutItDidNotStartChangesNothing) {
    Calls();
    Event("onWorkoutFinished");
    int ignored = 0;
    ASSERT_TRUE(script.Call("onWorkoutPaused", &ignored, true));
    Event("onPauseMenu", 1, "button");
    Event("onResume", 1, "workout");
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

// With the player's camera option off the picture stays off: neither the
// workout's start nor a resume turns it on.
TEST_F(DemoStateMachineScriptTest, TheCameraOptionOffKeepsThePictureOffThroughTheWorkout) {
    g_demoUseCamera = false;
    MainMenuShown();
    Event("onMainMenuSelect", 1, "workouts");
    Event("onPanelLoaded", 2);
    Event("onWorkoutChosen", 2, "demo_workout");
    Calls();
    Ready("WorkoutState", "demo_workout");
    std::vector<std::string> ready{"pop", "destroy 2", "destroy 1", "clear", "rumble"};
    for (const std::string& call : Shown(3)) ready.push_back(call);
    EXPECT_EQ(ready, Calls());
    Event("onPanelLoaded", 3);
    Calls();
    Event("onPauseMenu", 3, "home");
    Event("onResume", 3, "workout");
    EXPECT_EQ((std::vector<std::string>{"pause true", "pause false"}), Calls());
}

// The pause hears from the choice of the workout on: opened by Plus, the HOME
// Menu's close or a disc error's end while the workout gets ready, it stops
// the workout in the update that draws it. After the HOME Menu or a disc
// error the camera's picture waits for the resume; A before the workout is
// drawn takes the unseen pause back.
TEST_F(DemoStateMachineScriptTest, APauseOpenedWhileTheWorkoutGetsReadyStopsItOnceItIsDrawn) {
    const struct {
        const char* cause;
        bool resumedBeforeReady;
        std::vector<std::string> atReady;  // after the menus and the pause are drawn
    } cases[] = {
        {"button", false, {"pause true", "camera on"}},
        {"home", false, {"pause true"}},
        {"disc", false, {"pause true"}},
        {"button", true, {"camera on"}},
        {nullptr, false, {"camera on"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cause != nullptr ? c.cause : "none") + (c.resumedBeforeReady ? " resumed" : ""));
        TearDown();
        SetUp();
        MainMenuShown();
        Event("onMainMenuSelect", 1, "workouts");
        Event("onPanelLoaded", 2);
        Event("onWorkoutChosen", 2, "demo_workout");
        Event("onPanelLoaded", 3);  // the pause
        Calls();
        if (c.cause != nullptr) Event("onPauseMenu", 3, c.cause);
        if (c.resumedBeforeReady) Event("onResume", 3, "workout");
        EXPECT_TRUE(Calls().empty());  // nothing stops before the workout is drawn
        Ready("WorkoutState", "demo_workout");
        std::vector<std::string> ready{"pop", "destroy 2", "destroy 1", "clear", "rumble"};
        for (const std::string& call : Shown(3)) ready.push_back(call);
        ready.insert(ready.end(), c.atReady.begin(), c.atReady.end());
        EXPECT_EQ(ready, Calls());
        // From then on the pause acts at once; the resume lets the workout go.
        Event("onResume", 3, "workout");
        EXPECT_EQ((std::vector<std::string>{"pause false", "camera on"}), Calls());
        Event("onPauseMenu", 3, "button");
        EXPECT_EQ((std::vector<std::string>{"pause true"}), Calls());
    }
}

// The dialog for a system message: what opens it over the screen on show
// ("modal", "sync", "fade in", "draw", the remote to it, its key).
std::vector<std::string> MessageOpened(int dialog, int update, const std::string& key) {
    const std::string d = std::to_string(dialog);
    return {"modal [ZKVesk]/menus/dialog.zwk -> " + d, "sync " + d, "fade in " + d, "draw " + d,
            "listen all off", "listen " + d + " on", "@" + std::to_string(update) + " send " + d + " message " + key};
}

// A first run's cut save: the storage's message is up from the first
// update, while the main menu still loads. It waits for the menu and opens
// over it; the menu drawn under it leaves it the remote, so the menu does not
// answer until OK, which has the save files repaired; then the menu answers.
TEST_F(DemoStateMachineScriptTest, AStorageMessageBeforeTheMainMenuOpensOverItAndLetsThePlayerGoOn) {
    Calls();
    Ready("MainMenuState");
    EXPECT_EQ((std::vector<std::string>{"create [ZKVesk]/menus/main.zwk -> 1", "async 1"}), Calls());
    g_demoLotKey = "Lot_noe_nand_07";
    UpdateUntil(3);
    EXPECT_TRUE(Calls().empty());  // nothing on show yet
    Event("onPanelLoaded", 1);
    EXPECT_EQ(kShowLoadedMain, Calls());
    UpdateUntil(4);
    EXPECT_EQ(MessageOpened(2, 4, "Lot_noe_nand_07"), Calls());
    Event("onMainMenuSelect", 1, "workouts");
    EXPECT_TRUE(Calls().empty());
    Event("onDialogClose", 2, "ok");
    EXPECT_EQ((std::vector<std::string>{"close 2 \"ok\""}), Calls());
    Event("onDialogClosed", 2, "ok");
    std::vector<std::string> closed = {"fade out 2", "destroy 2"};
    closed.insert(closed.end(), kShowMain.begin(), kShowMain.end());
    closed.push_back("repair saves");
    EXPECT_EQ(closed, Calls());
    g_demoLotKey.clear();  // repaired
    UpdateUntil(5);
    EXPECT_TRUE(Calls().empty());
    Event("onMainMenuSelect", 1, "workouts");
    EXPECT_EQ((std::vector<std::string>{"create [ZKVesk]/menus/workouts.zwk -> 3", "async 3"}), Calls());
}

// A screen that loads under an open message is drawn beneath it and leaves
// it the remote.
TEST_F(DemoStateMachineScriptTest, AScreenLoadedUnderAMessageKeepsTheMessageOnTop) {
    MainMenuShown();
    Event("onMainMenuSelect", 1, "profile");
    Calls();
    g_demoLotKey = "Lot_noe_nand_12";
    UpdateUntil(1);
    EXPECT_EQ(MessageOpened(3, 1, "Lot_noe_nand_12"), Calls());
    Event("onPanelLoaded", 2);
    EXPECT_EQ((std::vector<std::string>{"clear", "draw 2", "listen all off", "draw 3", "listen 3 on", "key 2 54"}),
              Calls());
    Event("onDialogClosed", 3, "ok");
    EXPECT_EQ((std::vector<std::string>{"fade out 3", "destroy 3", "clear", "draw 2", "listen all off", "listen 2 on"}),
              Calls());
}

// Each message waiting for OK opens once while its key stays set, again
// after the key has gone, and OK answers it as its kind asks.
// A message's note that cannot be read (the disc in trouble as it loads)
// changes nothing on the screen: it is taken away, and the next update tries
// again while the key stays, until the note opens.
TEST_F(DemoStateMachineScriptTest, AMessageWhoseNoteCannotBeReadOpensAtALaterUpdate) {
    MainMenuShown();
    for (const char* key : {"Lot_noe_nand_12", "Lot_noe_cont_10"}) {
        SCOPED_TRACE(key);
        g_demoLotKey = key;
        const int dialog = g_demoNextPanel;  // the note takes the next id and keeps it
        g_demoFailedPanels = {dialog};
        UpdateUntil(updates + 1);
        const std::string d = std::to_string(dialog);
        EXPECT_EQ((std::vector<std::string>{"modal [ZKVesk]/menus/dialog.zwk -> " + d, "sync " + d, "destroy " + d}),
                  Calls());
        g_demoFailedPanels.clear();
        UpdateUntil(updates + 1);
        std::vector<std::string> opened = MessageOpened(dialog + 1, updates, key);
        if (std::string(key) == "Lot_noe_cont_10") opened.push_back("@" + std::to_string(updates) + " send " +
                                                                      std::to_string(dialog + 1) + " buttons none");
        EXPECT_EQ(opened, Calls());
        g_demoLotKey.clear();
        if (std::string(key) == "Lot_noe_nand_12") {
            Event("onDialogClose", dialog + 1, "ok");
            Event("onDialogClosed", dialog + 1, "ok");
        }
        UpdateUntil(updates + 1);
        Calls();
    }
}

TEST_F(DemoStateMachineScriptTest, EachMessageOpensOnceWhileItsKeyStaysAndOkAnswersIt) {
    MainMenuShown();
    const struct {
        const char* key;
        std::vector<std::string> answer;  // after OK
    } rows[] = {
        {"Lot_noe_nand_02", {}},
        {"Lot_noe_nand_03", {}},
        {"Lot_noe_nand_07", {"repair saves"}},
        {"Lot_noe_nand_12", {}},
        {"Lot_noe_profile_01", {"keep date"}},
        {"Lot_noe_first_startup_01", {"date seen"}},
    };
    int dialog = 2;
    for (const auto& row : rows) {
        for (int round = 0; round < 2; ++round) {
            g_demoLotKey = row.key;
            UpdateUntil(updates + 1);
            EXPECT_EQ(MessageOpened(dialog, updates, row.key), Calls()) << row.key << " " << round;
            UpdateUntil(updates + 2);
            EXPECT_TRUE(Calls().empty()) << row.key;
            Event("onDialogClose", dialog, "ok");
            Event("onDialogClosed", dialog, "ok");
            std::vector<std::string> closed = {"close " + std::to_string(dialog) + " \"ok\"",
                                               "fade out " + std::to_string(dialog), "destroy " + std::to_string(dialog)};
            closed.insert(closed.end(), kShowMain.begin(), kShowMain.end());
            closed.insert(closed.end(), row.answer.begin(), row.answer.end());
            EXPECT_EQ(closed, Calls()) << row.key;
            UpdateUntil(updates + 2);  // still set: not again
            EXPECT_TRUE(Calls().empty()) << row.key;
            g_demoLotKey = round == 0 ? "" : "Lot_noe_other_99";  // gone, or a key of no message
            UpdateUntil(updates + 1);
            EXPECT_TRUE(Calls().empty()) << row.key;
            ++dialog;
        }
    }
}

// No remote: its message needs no OK, comes before any other and closes when
// a remote is back; the message it covered opens again.
TEST_F(DemoStateMachineScriptTest, TheRemoteMessageComesFirstAndClosesWhenARemoteIsBack) {
    MainMenuShown();
    g_demoLotKey = "Lot_noe_cont_10";
    UpdateUntil(1);
    std::vector<std::string> remote = MessageOpened(2, 1, "Lot_noe_cont_10");
    remote.push_back("@1 send 2 buttons none");
    EXPECT_EQ(remote, Calls());
    // The note reads its text and that it has no OK as it starts.
    EXPECT_EQ("Lot_noe_cont_10", Variable("dialogMessage"));
    EXPECT_EQ("none", Variable("dialogButtons"));
    UpdateUntil(30);
    EXPECT_TRUE(Calls().empty());
    g_demoLotKey.clear();
    UpdateUntil(31);
    std::vector<std::string> closed = {"fade out 2", "destroy 2"};
    closed.insert(closed.end(), kShowMain.begin(), kShowMain.end());
    EXPECT_EQ(closed, Calls());

    EXPECT_EQ("", Variable("dialogMessage"));
    g_demoLotKey = "Lot_noe_nand_12";
    UpdateUntil(32);
    EXPECT_EQ(MessageOpened(3, 32, "Lot_noe_nand_12"), Calls());
    EXPECT_EQ("Lot_noe_nand_12", Variable("dialogMessage"));
    EXPECT_EQ("ok", Variable("dialogButtons"));
    g_demoLotKey = "Lot_noe_cont_10";
    UpdateUntil(33);
    std::vector<std::string> over = {"fade out 3", "destroy 3"};
    over.insert(over.end(), kShowMain.begin(), kShowMain.end());
    const std::vector<std::string> opened = MessageOpened(4, 33, "Lot_noe_cont_10");
    over.insert(over.end(), opened.begin(), opened.end());
    over.push_back("@33 send 4 buttons none");
    EXPECT_EQ(over, Calls());
    g_demoLotKey = "Lot_noe_nand_12";  // a remote back, the storage's failure still there
    UpdateUntil(34);
    std::vector<std::string> again = {"fade out 4", "destroy 4"};
    again.insert(again.end(), kShowMain.begin(), kShowMain.end());
    const std::vector<std::string> storage = MessageOpened(5, 34, "Lot_noe_nand_12");
    again.insert(again.end(), storage.begin(), storage.end());
    EXPECT_EQ(again, Calls());
}

// In a workout: no remote stops it under the message and opens its pause
// once a remote is back; storage messages wait for the results screen.
TEST_F(DemoStateMachineScriptTest, ALostRemoteStopsTheWorkoutAndItsPauseOpensWhenOneIsBack) {
    MainMenuShown();
    Event("onMainMenuSelect", 1, "workouts");
    Event("onPanelLoaded", 2);
    Event("onWorkoutChosen", 2, "demo_workout");
    Ready("WorkoutState", "demo_workout");
    Event("onPanelLoaded", 3);  // the pause
    Calls();
    g_demoLotKey = "Lot_noe_nand_12";
    UpdateUntil(5);
    EXPECT_TRUE(Calls().empty());
    g_demoLotKey = "Lot_noe_cont_10";
    UpdateUntil(6);
    std::vector<std::string> remote = MessageOpened(4, 6, "Lot_noe_cont_10");
    remote.insert(remote.end(), {"@6 send 4 buttons none", "@6 pause true"});
    EXPECT_EQ(remote, Calls());
    g_demoLotKey.clear();
    UpdateUntil(7);
    EXPECT_EQ((std::vector<std::string>{"fade out 4", "destroy 4", "clear", "draw 3", "listen all off", "listen 3 on",
                                        "@7 send 3 notify msg_home_menu_closed"}),
              Calls());
    Event("onPauseMenu", 3, "home");
    Event("onResume", 3, "workout");
    EXPECT_EQ((std::vector<std::string>{"pause true", "pause false", "camera on"}), Calls());

    g_demoLotKey = "Lot_noe_nand_12";
    Event("onWorkoutFinished");
    Ready("MainMenuState");
    Calls();
    UpdateUntil(8);
    EXPECT_TRUE(Calls().empty());  // the results not yet on show
    Event("onPanelLoaded", 5);
    Calls();
    UpdateUntil(9);
    EXPECT_EQ(MessageOpened(6, 9, "Lot_noe_nand_12"), Calls());
}

}  // namespace
