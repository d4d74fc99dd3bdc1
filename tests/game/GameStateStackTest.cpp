// The state stack frame by frame: task order, InitAsync on the "Loader"
// thread, a screen switch with marks and frozen pushes, pop then push, Clear
// while a state loads, and the factory's registered names.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/files/DataFileSystem.h"
#include "base/core/VortaneAutoRegister.h"
#include "base/input/InputController.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/OutputDevice.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "game/ApplicationLoaderState.h"
#include "game/GameState.h"
#include "game/GameStateParameters.h"
#include "game/GameStateStack.h"
#include "game/console/HomeButton.h"
#include "game/states/MainMenuState.h"
#include "game/events/EventMgr.h"
#include "game/events/Evt_GS_InitComplete.h"
#include "game/events/IEventListener.h"
#include "platform/os/OSThread.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/game/GameFixtures.h"

namespace {

std::mutex logLock;
std::vector<std::string> callLog;
std::atomic<bool> holdLoader{false};
std::atomic<bool> inAsync{false};
int exitsOffTheStack = 0;  // states whose Exit ran after they left the stack

void Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(logLock);
    callLog.push_back(line);
}

std::vector<std::string> TakeLog() {
    std::lock_guard<std::mutex> lock(logLock);
    std::vector<std::string> taken;
    taken.swap(callLog);
    return taken;
}

// Records every call as "NAME call"; InitAsync also names its thread and,
// while holdLoader is set, keeps the Loader busy.
template <const char* Name>
class RecordingState : public GameState {
public:
    ~RecordingState() override { Record(std::string(Name) + " deleted"); }
    const char* GetName() const override { return Name; }
    void Init(GameStateParameters* p) override {
        Record(std::string(Name) + " Init param=" + p->GetValueString("PARAM").c_str());
    }
    void InitAsync(GameStateParameters*) override {
        const char* thread = OSGetThreadName(OSGetCurrentThread());
        inAsync = true;
        while (holdLoader) OSSleepTicks(OSMillisecondsToTicks(1));
        inAsync = false;
        Record(std::string(Name) + " InitAsync on " + (thread != nullptr ? thread : "?"));
    }
    void PostInit(GameStateParameters*) override { Record(std::string(Name) + " PostInit"); }
    void Exit() override {
        Record(std::string(Name) + " Exit");
        const std::vector<GameState*>& on = GetStack()->GetStates();
        if (std::find(on.begin(), on.end(), this) == on.end()) ++exitsOffTheStack;
    }
    void Update(float dt) override {
        GameState::Update(dt);
        Record(std::string(Name) + " Update");
    }
    void Render() const override { Record(std::string(Name) + " Render"); }
};

char kRecA[] = "RecA";
char kRecB[] = "RecB";
using RecA = RecordingState<kRecA>;
using RecB = RecordingState<kRecB>;

// States that all live in one slot: a new one takes the address of the last
// one deleted, as an allocator may hand it out.
alignas(std::max_align_t) unsigned char gSlot[sizeof(RecA) > sizeof(RecB) ? sizeof(RecA) : sizeof(RecB)];
template <const char* Name>
class SlotState : public RecordingState<Name> {
public:
    static void* operator new(size_t size) {
        EXPECT_LE(size, sizeof gSlot);
        return gSlot;
    }
    static void operator delete(void*) {}
};
char kSlotA[] = "SlotA";
char kSlotB[] = "SlotB";
using SlotA = SlotState<kSlotA>;
using SlotB = SlotState<kSlotB>;

class GameStateStackTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        GameStateFactory::Instance()->Register(String("RecA"), &FactoryRegister<GameState, RecA>::CreateInstance,
                                               &FactoryRegister<GameState, RecA>::Clone);
        GameStateFactory::Instance()->Register(String("RecB"), &FactoryRegister<GameState, RecB>::CreateInstance,
                                               &FactoryRegister<GameState, RecB>::Clone);
        GameStateFactory::Instance()->Register(String("SlotA"), &FactoryRegister<GameState, SlotA>::CreateInstance,
                                               &FactoryRegister<GameState, SlotA>::Clone);
        GameStateFactory::Instance()->Register(String("SlotB"), &FactoryRegister<GameState, SlotB>::CreateInstance,
                                               &FactoryRegister<GameState, SlotB>::Clone);
        RenderEngine::Instance()->renderViews.push_back(&view);
        RenderEngine::Instance()->currentViewIndex = 0;
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);  // events left by earlier tests
        TakeLog();
    }
    void TearDown() override {
        holdLoader = false;
        stack.Clear();
        // The application loader mounts the archives; the application would unmount them.
        DataFileSystem::Instance()->Exit();
        RenderEngine::Instance()->renderViews.clear();
        DeviceTest::TearDown();
    }

    // One frame as the application runs it: stack update, then the states.
    void Frame() {
        stack.Update(1.0f / 60.0f);
        stack.UpdateStates(1.0f / 60.0f);
        stack.Render();
    }
    void WaitForLoader() {
        while (!stack.IsLoaderIdle()) OSSleepTicks(OSMillisecondsToTicks(1));
    }

    RenderView view;
    GameStateStack stack;
};

TEST_F(GameStateStackTest, PushRunsInitOnMainThenInitAsyncOnLoaderThenJoins) {
    stack.Push(new GameStateParameters("RecA"));
    holdLoader = true;
    Frame();  // creation starts: Init, InitAsync handed to the Loader
    while (!inAsync) OSSleepTicks(OSMillisecondsToTicks(1));
    EXPECT_EQ(std::vector<std::string>{"RecA Init param="}, TakeLog());
    EXPECT_NE(nullptr, stack.GetPendingState());
    EXPECT_TRUE(stack.GetStates().empty());
    Frame();  // the Loader still works: nothing joins, nothing runs
    EXPECT_TRUE(TakeLog().empty());
    holdLoader = false;
    WaitForLoader();
    Frame();  // PostInit, joins, and is run in the same frame
    EXPECT_EQ((std::vector<std::string>{"RecA InitAsync on Loader", "RecA PostInit", "RecA Update", "RecA Render"}),
              TakeLog());
    ASSERT_EQ(1u, stack.GetStates().size());
    EXPECT_EQ(nullptr, stack.GetPendingState());
    GameState* a = stack.GetTop();
    EXPECT_EQ(a->GetCamera3d(), view.camera3D);
    EXPECT_EQ(a->GetCamera2d(), view.camera2D);
    EXPECT_TRUE(a->IsLetterboxing());
    EXPECT_EQ(a, static_cast<GameState*>(stack.GetTop()));
}

TEST_F(GameStateStackTest, ScriptedScreenSwitchFrameByFrame) {
    stack.Push(new GameStateParameters("RecA"));
    Frame();
    WaitForLoader();
    Frame();
    GameState* a = stack.GetTop();
    TakeLog();

    // "PrepareState": A marked, B pushed frozen with its parameter. The Loader
    // takes B's InitAsync at once: done before the states run (virtual time).
    stack.LuaPrepareState(String("RecB"), "workout7");
    Frame();
    WaitForLoader();
    EXPECT_EQ((std::vector<std::string>{"RecB Init param=workout7", "RecB InitAsync on Loader", "RecA Update",
                                        "RecA Render"}),
              TakeLog());
    Frame();  // B joins frozen: only A runs
    EXPECT_EQ((std::vector<std::string>{"RecB PostInit", "RecA Update", "RecA Render"}), TakeLog());
    // The script hears of it with a copy of B's name and parameters.
    struct Heard : IEventListener {
        bool HandleEvent(const IEvent& event) override {
            const auto& e = static_cast<const Evt_GS_InitComplete&>(event);
            names.push_back(std::string(e.GetParameters()->GetName().c_str()) + " " +
                            e.GetParameters()->GetValueString("param").c_str());
            return false;
        }
        std::vector<std::string> names;
    } heard;
    EventMgr::Instance()->RegisterListener(&heard, Evt_GS_InitComplete::ms_Type);
    EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
    EventMgr::Instance()->UnRegisterListener(&heard, Evt_GS_InitComplete::ms_Type);
    EXPECT_EQ((std::vector<std::string>{"RecA ", "RecB workout7"}), heard.names);
    ASSERT_EQ(2u, stack.GetStates().size());
    EXPECT_TRUE(stack.GetTop()->IsFrozen());
    Frame();  // still frozen until "PopOldStates"
    EXPECT_EQ((std::vector<std::string>{"RecA Update", "RecA Render"}), TakeLog());

    // "PopOldStates": everything unfrozen, both run together for one frame.
    stack.LuaDoPopMarkedStates();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"RecA Update", "RecB Update", "RecA Render", "RecB Render"}), TakeLog());
    EXPECT_EQ(2u, stack.GetStates().size());
    Frame();  // the marked A is popped at the following update
    EXPECT_EQ((std::vector<std::string>{"RecA Exit", "RecA deleted", "RecB Update", "RecB Render"}), TakeLog());
    ASSERT_EQ(1u, stack.GetStates().size());
    EXPECT_NE(a, stack.GetTop());
    EXPECT_EQ(stack.GetTop()->GetCamera2d(), view.camera2D);
}

TEST_F(GameStateStackTest, PopOldStatesWithoutMarksOnlyUnfreezes) {
    stack.LuaPrepareState(String("RecA"), nullptr);
    Frame();
    WaitForLoader();
    Frame();
    ASSERT_TRUE(stack.GetTop()->IsFrozen());
    TakeLog();
    stack.LuaDoPopMarkedStates();
    Frame();
    Frame();
    EXPECT_EQ(1u, stack.GetStates().size());
    EXPECT_FALSE(stack.GetTop()->IsFrozen());
    EXPECT_EQ((std::vector<std::string>{"RecA Update", "RecA Render", "RecA Update", "RecA Render"}), TakeLog());
}

TEST_F(GameStateStackTest, PopThenPushLeavesTheStackEmptyWhileLoading) {
    OrthogonalCamera fallback;
    stack.SetDefaultCamera(&fallback);
    stack.Push(new GameStateParameters("RecA"));
    Frame();
    WaitForLoader();
    Frame();
    TakeLog();

    holdLoader = true;
    stack.Pop(stack.GetTop());
    stack.Push(new GameStateParameters("RecB"));
    Frame();  // A exits in the same update in which B's creation starts
    EXPECT_EQ((std::vector<std::string>{"RecA Exit", "RecA deleted", "RecB Init param="}), TakeLog());
    EXPECT_TRUE(stack.GetStates().empty());
    // Empty stack: no 3D camera, the default 2D camera. B's PreInit set its own
    // cameras into the view, the pop before it reset them.
    Frame();
    EXPECT_TRUE(TakeLog().empty());
    holdLoader = false;
    WaitForLoader();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"RecB InitAsync on Loader", "RecB PostInit", "RecB Update", "RecB Render"}),
              TakeLog());
}

TEST_F(GameStateStackTest, EmptyStackInstallsTheDefaultCamera) {
    OrthogonalCamera fallback;
    stack.SetDefaultCamera(&fallback);
    PerspectiveCamera stale;
    view.camera3D = &stale;
    stack.SetStateCameras(nullptr);
    EXPECT_EQ(nullptr, view.camera3D);
    EXPECT_EQ(&fallback, view.camera2D);
}

TEST_F(GameStateStackTest, ClearWhileLoadingWaitsThenExitsThePendingState) {
    stack.Push(new GameStateParameters("RecA"));
    Frame();
    WaitForLoader();
    Frame();
    stack.Push(new GameStateParameters("RecB"));
    stack.Push(new GameStateParameters("RecA"));  // queued behind B: its parameters are freed
    holdLoader = true;
    Frame();
    while (!inAsync) OSSleepTicks(OSMillisecondsToTicks(1));
    TakeLog();
    std::thread release([] {
        OSSleepTicks(OSMillisecondsToTicks(30));
        holdLoader = false;
    });
    stack.Clear();  // must not delete B while its InitAsync runs
    release.join();
    EXPECT_EQ((std::vector<std::string>{"RecB InitAsync on Loader", "RecB Exit", "RecB deleted", "RecA Exit",
                                        "RecA deleted"}),
              TakeLog());
    EXPECT_TRUE(stack.GetStates().empty());
    EXPECT_EQ(nullptr, stack.GetPendingState());
    EXPECT_EQ(0u, stack.GetTaskCount());
}

TEST_F(GameStateStackTest, PoppingAStateNotOnTheStackDoesNothing) {
    stack.Push(new GameStateParameters("RecA"));
    Frame();
    WaitForLoader();
    Frame();
    RecB stranger;
    stack.Pop(&stranger);
    Frame();
    EXPECT_EQ(1u, stack.GetStates().size());
    EXPECT_EQ(0u, stack.GetTaskCount());
}

// A pop queued for a state that is gone must not hit the state that took
// its address since.
TEST_F(GameStateStackTest, StalePopMissesTheStateAtTheSameAddress) {
    stack.Push(new GameStateParameters("SlotA"));
    Frame();
    WaitForLoader();
    Frame();
    GameState* a = stack.GetTop();
    ASSERT_EQ(static_cast<void*>(gSlot), static_cast<void*>(a));
    stack.Pop(a);
    stack.Push(new GameStateParameters("SlotB"));
    stack.Pop(a);  // meant for A, which the first pop deletes
    Frame();
    WaitForLoader();
    Frame();
    Frame();
    ASSERT_EQ(1u, stack.GetStates().size());
    EXPECT_EQ(static_cast<void*>(a), static_cast<void*>(stack.GetTop()));
    EXPECT_STREQ("SlotB", stack.GetTop()->GetName());
    EXPECT_EQ(0u, stack.GetTaskCount());
    // The same holds for a mark.
    stack.Pop(stack.GetTop());
    stack.LuaPrepareState(String("SlotA"), nullptr);  // marks B; A is made once B is gone
    Frame();  // B popped, then marked
    EXPECT_TRUE(stack.GetStates().empty());
    WaitForLoader();
    Frame();  // the new A joins at B's address
    ASSERT_EQ(1u, stack.GetStates().size());
    stack.LuaDoPopMarkedStates();
    Frame();
    Frame();
    ASSERT_EQ(1u, stack.GetStates().size());
    EXPECT_STREQ("SlotA", stack.GetTop()->GetName());
}

// A state exits while still on the stack, and the marks are used once.
TEST_F(GameStateStackTest, MarkedStatesArePoppedOnceAndExitOnTheStack) {
    stack.Push(new GameStateParameters("RecA"));
    Frame();
    WaitForLoader();
    Frame();
    stack.LuaPrepareState(String("RecB"), nullptr);
    Frame();
    WaitForLoader();
    Frame();
    stack.LuaDoPopMarkedStates();
    Frame();
    EXPECT_EQ(0u, stack.GetMarkedCount());
    TakeLog();
    exitsOffTheStack = 0;
    Frame();
    EXPECT_EQ((std::vector<std::string>{"RecA Exit", "RecA deleted", "RecB Update", "RecB Render"}), TakeLog());
    EXPECT_EQ(0, exitsOffTheStack);
    // A second "PopOldStates" without a new mark pops nothing.
    stack.LuaDoPopMarkedStates();
    Frame();
    EXPECT_EQ(0u, stack.GetTaskCount());
    Frame();
    EXPECT_EQ(1u, stack.GetStates().size());
    EXPECT_EQ((std::vector<std::string>{"RecB Update", "RecB Render", "RecB Update", "RecB Render"}), TakeLog());
}

TEST_F(GameStateStackTest, ApplicationLoaderIsFinishedOnlyAfterPostInit) {
    stack.Push(new GameStateParameters("ApplicationLoaderState"));
    Frame();
    ASSERT_NE(nullptr, stack.GetPendingState());
    EXPECT_FALSE(stack.GetPendingState()->IsFinished());
    WaitForLoader();
    EXPECT_FALSE(stack.GetPendingState()->IsFinished());
    Frame();
    EXPECT_TRUE(stack.GetTop()->IsFinished());
}

// Every registered name creates a state reporting that name; the stand-ins
// and a start-up state without its reminder finish at their first update,
// the main menu and the developer screens never, the credits run until the
// script removes them, the logo screens only after their pictures. The workout state runs only on a
// stack (its tests are its own).
TEST_F(GameStateStackTest, FactoryKnowsTheThirteenNames) {
    const char* names[] = {"ApplicationLoaderState", "StartupState", "InstallerState", "MainMenuState",
                           "LogoState", "LogoAndStartupState", "WorkoutState", "CreditsState", "TestState",
                           "DlcTestState", "GuiTestState", "ShaderTestState", "UsbCameraTestState"};
    for (const char* name : names) {
        GameState* state = GameStateFactory::Instance()->Create(String(name), false);
        ASSERT_NE(nullptr, state) << name;
        EXPECT_STREQ(name, state->GetName());
        EXPECT_FALSE(state->IsFrozen());
        EXPECT_EQ(nullptr, state->GetCamera3d());
        if (std::string(name) != "ApplicationLoaderState" && std::string(name) != "WorkoutState") {
            state->Update(0.016f);
            const std::string n = name;
            const bool runsOn = n == "MainMenuState" || n == "CreditsState" || n == "LogoState" ||
                                n == "LogoAndStartupState" || n == "TestState" || n == "DlcTestState" ||
                                n == "GuiTestState" || n == "ShaderTestState" || n == "UsbCameraTestState";
            EXPECT_EQ(!runsOn, state->IsFinished()) << name;
        }
        delete state;
    }
    EXPECT_EQ(nullptr, GameStateFactory::Instance()->Create(String("mainmenustate"), false));
}

TEST(GameStateFactoryDeathTest, UnknownNameIsFatal) {
    EXPECT_EXIT(
        {
            GameStateStack stack;
            stack.Push(new GameStateParameters("NoSuchState"));
            stack.Update(0.0f);
        },
        testing::ExitedWithCode(226), "Factory: could not create\n\"NoSuchState\"");
}

TEST(GameStateParametersTest, KeysIgnoreCaseAndMissingValuesAreEmpty) {
    GameStateParameters p("WorkoutState");
    EXPECT_STREQ("WorkoutState", p.GetName().c_str());
    EXPECT_FALSE(p.HasParameter("param"));
    EXPECT_STREQ("", p.GetValueString("param").c_str());
    p.AddParameter("PaRaM", "one");
    p.AddParameter("param", "two");
    EXPECT_TRUE(p.HasParameter("PARAM"));
    EXPECT_STREQ("two", p.GetValueString("Param").c_str());
    EXPECT_EQ(1u, p.GetParameters().size());
}

class LetterboxTest : public devicetest::DeviceTest, public ::testing::WithParamInterface<int> {
protected:
    void Configure() override {
        SCHostSetAspectRatio(GetParam());
    }
};

// Worked by hand for the console's 640 x 456 buffer. 4:3 output 603 x 456:
// s = (603 / (16/9)) / 456 = 0.74383, y = (int)58.41 = 58, height = (int)339.2
// = 339 -> 338. Wide output 823 x 456: s = (16/9) x 456 / 823 = 0.98501,
// x = (int)4.80 = 4, width = (int)630.4 = 630.
TEST_P(LetterboxTest, RectangleForTheOutputAspect) {
    const OutputDevice* out = RenderDevice::Instance()->GetOutputDevice();
    ASSERT_EQ(640u, RenderDevice::Instance()->GetBackBuffer()->GetWidth());
    ASSERT_EQ(456u, RenderDevice::Instance()->GetBackBuffer()->GetHeight());  // the console's EFB
    const IRect r = GameState::CalcLetterbox();
    if (GetParam() == 0) {
        ASSERT_EQ((std::vector<u32>{603, 456}), (std::vector<u32>{out->GetWidth(), out->GetHeight()}));
        EXPECT_EQ((std::vector<int>{0, 58, 640, 338}), (std::vector<int>{r.x, r.y, r.width, r.height}));
    } else {
        ASSERT_EQ((std::vector<u32>{823, 456}), (std::vector<u32>{out->GetWidth(), out->GetHeight()}));
        EXPECT_EQ((std::vector<int>{4, 0, 630, 456}), (std::vector<int>{r.x, r.y, r.width, r.height}));
    }
}

INSTANTIATE_TEST_SUITE_P(Aspects, LetterboxTest, ::testing::Values(0, 1));

// What a loading state sees of the remotes' input and the HOME Menu: the
// "game" mapper and the HOME button's enabled flag, on the Loader thread.
std::atomic<int> loadingInput{-1};
std::atomic<int> loadingHbm{-1};

class SwitchProbeState : public gametest::PlainState {
public:
    const char* GetName() const override { return "SwitchProbeState"; }
    void InitAsync(GameStateParameters*) override {
        loadingInput = InputController::Instance()->IsInputMapperEnabled("game") ? 1 : 0;
        loadingHbm = g_pGameApp->GetHomeButton()->isEnabled ? 1 : 0;
    }
};

// The application's own stack, its queued start-up state dropped.
class GameStackSwitchesTest : public gametest::HeadlessGameTest {
protected:
    GameStackSwitchesTest() : HeadlessGameTest("stack_switches") {}
    void SetUp() override {
        GameStateFactory::Instance()->Register(String("SwitchProbeState"),
                                               &FactoryRegister<GameState, SwitchProbeState>::CreateInstance,
                                               &FactoryRegister<GameState, SwitchProbeState>::Clone);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        g_pGameApp->GetStack().Clear();
    }
    void TearDown() override {
        BANANA_HBM_FIX = false;
        if (g_pGameApp != nullptr) g_pGameApp->GetStack().Clear();
        StopGame();
        RestoreHost();
    }
};

// Input and the HOME Menu are off from the push's start until the state has
// joined; the HOME Menu stays off after a workout (BANANA_HBM_FIX), where
// the main menu switches it on itself later.
TEST_F(GameStackSwitchesTest, InputAndHomeMenuAreOffWhileAStateLoads) {
    GameStateStack& stack = g_pGameApp->GetStack();
    HomeButton* home = g_pGameApp->GetHomeButton();
    ASSERT_NE(nullptr, home);
    const struct {
        bool fix;
        bool hbmAfter;
    } rows[] = {{false, true}, {true, false}};
    for (const auto& row : rows) {
        BANANA_HBM_FIX = row.fix;
        InputController::Instance()->SetEnabled(true);
        home->isEnabled = true;
        loadingInput = loadingHbm = -1;
        stack.Push(new GameStateParameters("SwitchProbeState"));
        stack.Update(1.0f / 60.0f);
        ASSERT_NE(nullptr, stack.GetPendingState()) << row.fix;
        EXPECT_FALSE(InputController::Instance()->IsInputMapperEnabled("game")) << row.fix;
        EXPECT_FALSE(home->isEnabled) << row.fix;
        for (int frames = 0; frames < 500 && stack.GetStates().empty(); ++frames) {
            OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
            stack.Update(1.0f / 60.0f);
        }
        ASSERT_EQ(1u, stack.GetStates().size()) << row.fix;
        EXPECT_EQ(0, loadingInput.load()) << row.fix;
        EXPECT_EQ(0, loadingHbm.load()) << row.fix;
        EXPECT_TRUE(InputController::Instance()->IsInputMapperEnabled("game")) << row.fix;
        EXPECT_EQ(row.hbmAfter, home->isEnabled) << row.fix;
        stack.Clear();
    }
}

}  // namespace
