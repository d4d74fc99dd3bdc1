/*
 * Drives the frame loop with a scripted user application and checks the order of its hooks, the
 * time steps it hands out, the input updates and the services that live as long as the frame.
 * RecordingApplication logs the hooks and can spend virtual time in Update, which the next update
 * then receives as its step. The fixture switches on virtual time and resets the remotes around
 * each of its tests; the tests outside it do not call Run. Constructing the frame calls Init and
 * destroying it calls Exit, so a user application has to be set up before its frame and outlive
 * it. Much of the checked state sits in process-wide singletons.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "base/core/Environment.h"
#include "base/core/Random.h"
#include "base/files/FileSystem.h"
#include "base/input/GamepadInputWii.h"
#include "base/input/InputController.h"
#include "base/input/InputMapper.h"
#include "base/input/KeyboardInput.h"
#include "base/input/MouseInput.h"
#include "base/memory/MemoryAllocation.h"
#include "base/core/FatalError.h"
#include "engine/debug/DebugFontDisplay.h"
#include "engine/debug/FatalErrorHandlerHalcyrum.h"
#include "engine/frame/HalcyrumApplication.h"
#include "engine/text/TextDisplay.h"
#include "engine/frame/HalcyrumUserApplication.h"
#include "engine/frame/TimeInfo.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "platform/host/HostOptions.h"
#include "platform/host/HostWindow.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSTime.h"
#include "platform/wpad/KPAD.h"
#include "platform/wpad/WPADHost.h"

#include "engine/animation/MarrowUtil.h"

namespace {

// Records every hook; finishes after a given number of updates. Each update
// may spend virtual time, as a slow frame would.
class RecordingApplication : public HalcyrumUserApplication {
public:
    // spendSeconds holds one entry per update, taken from the front. Updates beyond its end spend
    // nothing: {0.25f} with two updates makes just the first one slow.
    explicit RecordingApplication(int updates, std::vector<float> spendSeconds = {})
        : updatesLeft(updates), spend(std::move(spendSeconds)) {}

    // Registers its render views, as the game does at start-up.
    void Init(const HalcyrumApplication* application) override {
        frame = application;
        log.push_back("Init");
        // Sized in one go before any address is taken. Growing the vector afterwards could move
        // the views and leave the engine with dangling pointers.
        ownViews.resize(views);
        for (RenderView& view : ownViews) RenderEngine::Instance()->renderViews.push_back(&view);
    }
    void Exit() override {
        log.push_back("Exit");
        // The engine holds plain pointers into ownViews, so they have to go before this object
        // does. The whole list is emptied, not just the views added by Init.
        RenderEngine::Instance()->renderViews.clear();
    }
    void Update(float timeStep) override {
        log.push_back("Update");
        steps.push_back(timeStep);
        if (!spend.empty()) {
            // Seconds times the clock rate gives ticks. Because the clock moves inside Update, the
            // time counts as work of the current frame and appears in the step of the following
            // one.
            OSAdvanceVirtualTime(static_cast<OSTime>(spend.front() * OS_TIMER_CLOCK));
            spend.erase(spend.begin());
        }
        --updatesLeft;
    }
    void Render() const override {
        // The view index goes into the entry, so the log shows which view each call was made for
        // and in what order.
        log.push_back("Render" + std::to_string(RenderEngine::Instance()->currentViewIndex));
    }
    void PrePresent() override { log.push_back("PrePresent"); }
    bool IsFinished() const override {
        log.push_back("IsFinished");
        return updatesLeft <= 0;
    }
    const char* GetShaderPath() const override { return ""; }
    const char* GetProjectPath() const override { return projectPath; }
    const char* GetSettings() const override { return settings; }
    void SetFinished() override { updatesLeft = 0; }

    // Mutable because the const hooks Render and IsFinished write to it as well.
    mutable std::vector<std::string> log;
    std::vector<float> steps;
    const HalcyrumApplication* frame = nullptr;
    const char* settings = "<Config/>";
    const char* projectPath = "";
    u32 views = 1;
    std::vector<RenderView> ownViews;

private:
    // Goes down by one per Update. IsFinished answers true from zero downwards, so a start value
    // of 0 gives a run without any update.
    int updatesLeft;
    std::vector<float> spend;
};

class HalcyrumApplicationTest : public ::testing::Test {
protected:
    // The remotes as at power-on, so that the frame's gamepad initialises
    // them (an earlier test may have reset the library under a live one).
    void SetUp() override {
        // HostGetOptions hands out the live options, so a copy is kept and TearDown assigns it
        // back, whatever the test did to them.
        savedOptions = HostGetOptions();
        GamepadInputWii::AtExit();
        WPADHostReset();
        // With virtual time the measured frame times follow from the scripted work and the
        // retraces, not from the speed of the machine running the test.
        OSSetVirtualTime(true);
    }
    void TearDown() override {
        OSSetVirtualTime(false);
        GamepadInputWii::AtExit();
        WPADHostReset();
        HostGetOptions() = savedOptions;
    }

    HostOptions savedOptions;
};

const char* kArgs[] = {"fitness", "--headless"};

// Headless, each present waits for the next retrace of virtual time (NTSC
// fields of 1/60 s): a frame whose work took whole fields ends on the field
// boundary its work reached, so the measured frame time is the work rounded
// up to whole fields (at least one).
constexpr float kRetrace = 1.0f / 60.0f;

}  // namespace

TEST_F(HalcyrumApplicationTest, HooksRunInFrameOrder) {
    // Two updates give three IsFinished entries: one ahead of each frame and the one that ends the
    // loop.
    RecordingApplication user(2);
    {
        // Exit comes from the frame's destructor, not from Run, so the log is complete only after
        // this inner scope closes.
        HalcyrumApplication frame(2, kArgs, &user);
        EXPECT_EQ(&frame, HalcyrumApplication::instance);
        // Holds before Run is called, because the constructor has already passed the frame to
        // Init.
        EXPECT_EQ(&frame, user.frame);
        frame.Run();
    }
    EXPECT_EQ(nullptr, HalcyrumApplication::instance);
    const std::vector<std::string> expected = {"Init",       "IsFinished", "Update",     "PrePresent",
                                               "Render0",    "IsFinished", "Update",     "PrePresent",
                                               "Render0",    "IsFinished", "Exit"};
    EXPECT_EQ(expected, user.log);
}

// The console's exits never return: the update that takes one is the frame's
// last step, nothing more is presented (the trace would name one frame more).
TEST_F(HalcyrumApplicationTest, AnExitTakenInAnUpdateEndsTheRunBeforeThePresent) {
    struct Exiting : RecordingApplication {
        // Five updates would be allowed, so a run that stops after two was ended by the exit and
        // not by IsFinished.
        Exiting() : RecordingApplication(5) {}
        void Update(float timeStep) override {
            RecordingApplication::Update(timeStep);
            // The base class has already recorded this update, so a size of 2 means the second
            // update is the one running.
            if (steps.size() == 2) OSRestart(0);
        }
    } user;
    {
        HalcyrumApplication frame(2, kArgs, &user);
        frame.Run();
        // On the host the restart is recorded and can be asked for after Run has returned.
        EXPECT_EQ(OSHostExit::Restart, OSHostGetExit());
    }
    // The recorded exit is process-wide and outlasts the frame; it is cleared so that later tests
    // start without one.
    OSHostClearExit();
    // After the second Update there is no PrePresent, no Render and no further IsFinished. The
    // closing Exit is again the destructor's.
    const std::vector<std::string> expected = {"Init",       "IsFinished", "Update", "PrePresent", "Render0",
                                               "IsFinished", "Update",     "Exit"};
    EXPECT_EQ(expected, user.log);
}

TEST_F(HalcyrumApplicationTest, FirstStepIsOneSixtiethAndSlowFramesAreCapped) {
    TimeInfo* time = TimeInfo::Instance();
    RecordingApplication user(3, {0.25f, 0.05f, 0.0f});
    HalcyrumApplication frame(0, nullptr, &user);
    // TimeInfo is shared by the whole process and may carry totals from earlier tests, so the
    // starting values are noted and the checks below look at the differences.
    u32 frames = time->frameCount;
    float running = time->runningTime;
    float total = time->totalTime;
    frame.Run();

    ASSERT_EQ(3u, user.steps.size());
    EXPECT_EQ(1.0f / 60.0f, user.steps[0]);
    EXPECT_FLOAT_EQ(0.1f, user.steps[1]);   // the 0.25 s frame, capped
    EXPECT_NEAR(3 * kRetrace, user.steps[2], 1e-5f);  // 0.05 s of work: three fields, under the cap
    // Still the second frame's length. These values were set when the third frame began; the one
    // field that the third frame itself took would show up in a fourth.
    EXPECT_NEAR(3 * kRetrace, time->timeStep, 1e-5f);
    EXPECT_NEAR(3 * kRetrace, time->frameTime, 1e-5f);
    EXPECT_EQ(frames + 3, time->frameCount);
    // The totals add up the steps as handed out: 1/60 for the first frame, 0.1 for the capped one
    // and 0.05 for the three fields, not the 0.25 s that was measured.
    EXPECT_NEAR(running + 1.0f / 60.0f + 0.1f + 0.05f, time->runningTime, 1e-4f);
    EXPECT_NEAR(total + 1.0f / 60.0f + 0.1f + 0.05f, time->totalTime, 1e-4f);
}

// Work that ends between two retraces waits for the next one; a frame without
// work still lasts one field.
TEST_F(HalcyrumApplicationTest, FrameTimeIsTheWorkRoundedUpToWholeFields) {
    RecordingApplication user(4, {0.02f, 0.0f, 0.001f, 0.0f});
    HalcyrumApplication frame(0, nullptr, &user);
    frame.Run();
    ASSERT_EQ(4u, user.steps.size());
    // Each step measures the frame before it, so steps[1] belongs to the first entry of the spend
    // list: 0.02 s is 1.2 fields, rounded up to two. The fourth entry has no later step to show
    // it.
    EXPECT_NEAR(2 * kRetrace, user.steps[1], 1e-5f);  // 0.02 s: into the second field
    EXPECT_NEAR(kRetrace, user.steps[2], 1e-5f);      // nothing to do: one field
    EXPECT_NEAR(kRetrace, user.steps[3], 1e-5f);      // 1 ms: the first field
}

TEST_F(HalcyrumApplicationTest, CappedFrameKeepsMeasuredFrameTime) {
    TimeInfo* time = TimeInfo::Instance();
    // Two updates are needed: the first spends the time, and its length reaches TimeInfo when the
    // second frame begins.
    RecordingApplication user(2, {0.25f});
    HalcyrumApplication frame(0, nullptr, &user);
    float running = time->runningTime;
    frame.Run();
    EXPECT_FLOAT_EQ(0.1f, time->timeStep);
    EXPECT_NEAR(15 * kRetrace, time->frameTime, 1e-5f);  // 0.25 s of work: fifteen fields
    // The running time grows by the capped 0.1 s, while frameTime above keeps the full 0.25 s,
    // which is 15 / 60.
    EXPECT_FLOAT_EQ(running + 1.0f / 60.0f + 0.1f, time->runningTime);
}

TEST_F(HalcyrumApplicationTest, RenderRunsOncePerView) {
    struct Case {
        u32 views;
        std::vector<std::string> frameHooks;
    };
    // Without a view there is no Render, yet PrePresent is still called once in the frame.
    const Case cases[] = {
        {0, {"Update", "PrePresent"}},
        {1, {"Update", "PrePresent", "Render0"}},
        {3, {"Update", "PrePresent", "Render0", "Render1", "Render2"}},
    };
    for (const Case& c : cases) {
        RecordingApplication user(1);
        // Has to be set before the frame is constructed, since Init reads it from within the
        // constructor.
        user.views = c.views;
        HalcyrumApplication frame(0, nullptr, &user);
        frame.Run();
        // The frame is still alive at this point, so the log has no Exit yet. Its destructor runs
        // at the end of each pass and empties the engine's view list for the next case.
        std::vector<std::string> expected = {"Init", "IsFinished"};
        expected.insert(expected.end(), c.frameHooks.begin(), c.frameHooks.end());
        expected.push_back("IsFinished");
        EXPECT_EQ(expected, user.log) << c.views << " views";
    }
}

TEST_F(HalcyrumApplicationTest, FinishedAfterInitRunsNoFrame) {
    // With no updates left the first IsFinished is already true. The loop asks before it updates,
    // so neither Update, PrePresent nor Render is reached.
    RecordingApplication user(0);
    {
        HalcyrumApplication frame(0, nullptr, &user);
        frame.Run();
    }
    EXPECT_EQ((std::vector<std::string>{"Init", "IsFinished", "Exit"}), user.log);
}

namespace {
// A global counter, because the power callback is a plain function without arguments and has no
// other way to report.
int gPowerPresses = 0;
void CountPowerPress() { ++gPowerPresses; }
}  // namespace

// The game's loop is the only thing that runs every frame: closing its
// window must reach the console's power callback without any other pump.
TEST_F(HalcyrumApplicationTest, ClosingTheWindowPressesPowerWithinAFrame) {
    // SDL's dummy driver provides a window without a display. The last argument makes the call
    // replace a driver already named in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // No --headless here, since this test needs a real window to close.
    const char* args[] = {"fitness"};
    std::string error;
    ASSERT_TRUE(HostParseOptions(1, args, error)) << error;
    if (!HostWindowOpen(64, 48, "fitness test")) GTEST_SKIP() << "no SDL video driver available: " << SDL_GetError();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Queued before the loop starts. The user application allows a single update, so the one frame
    // has to pick the event up.
    SDL_PushEvent(&quit);
    gPowerPresses = 0;
    OSSetPowerCallback(CountPowerPress);
    RecordingApplication user(1);
    {
        HalcyrumApplication frame(0, nullptr, &user);
        frame.Run();
    }
    // The callback is process-wide, so it is removed before the next test. The result of the
    // request call below is dropped: it is there to take a pending request, not to check one.
    OSSetPowerCallback(nullptr);
    (void)HostTakePowerOffRequest();
    HostWindowClose();
    EXPECT_EQ(1, gPowerPresses);
}

namespace {

// What the devices held when the input controller updated its mappers.
struct SeenAtControllerUpdate {
    // The starting values differ from what the test expects at the end, so a probe that did not
    // run cannot pass.
    int updates = 0;
    s64 wpadFrame = -2;
    u32 gamepadButtons = 0;
    bool keyDown = false;
    s32 mouseX = 0;
    s32 mouseDeltaX = 0;
    float readA = -1.0f;
};

// Samples the devices from inside the controller's own update, so the values show what had been
// brought up to date by that moment.
class ProbeMapper : public InputMapper {
public:
    explicit ProbeMapper(SeenAtControllerUpdate* seen) : seen(seen) {}
    // The not-handled answer: the controller goes on to the other mappers, so the probe does not
    // disturb its own read of readA.
    float ReadInput(unsigned, int, int) override { return -1000000.0f; }
    void Update(float) override {
        ++seen->updates;
        seen->wpadFrame = WPADHostGetFrame();
        seen->gamepadButtons = GamepadInputWii::Instance()->GetButtons(0);
        seen->keyDown = KeyboardInput::Instance()->IsDownEvent(30);
        seen->mouseX = MouseInput::Instance()->Current().x;
        seen->mouseDeltaX = MouseInput::Instance()->Current().deltaX;
        // Goes through the controller and its mappers instead of asking the gamepad, so the mapped
        // value also has to come from this frame's buttons.
        seen->readA = InputController::Instance()->ReadInput(0x40034109, 0, 0);
    }

private:
    // Not owned. It points at a local of the test, so the mapper has to be unregistered before
    // that local goes away.
    SeenAtControllerUpdate* seen;
};

}  // namespace

// The devices (remote controllers, keyboard, mouse) are updated
// once each, and before the input controller, so its mappers see this frame's
// state.
TEST_F(HalcyrumApplicationTest, DevicesUpdateOnceEachBeforeTheInputController) {
    RecordingApplication user(0);
    HalcyrumApplication frame(2, kArgs, &user);
    std::string error;
    // The first column is the poll frame: nothing is held in frame 0 and A is held in frame 1. One
    // poll per UpdateInput therefore gives frame 0 first and then 1, with A appearing in the
    // second call.
    ASSERT_TRUE(WPADHostLoadScriptText("0 0 none 0 0\n1 0 a 0 0\n", &error)) << error;
    SeenAtControllerUpdate seen;
    InputController::Instance()->RegisterInputMapper("zprobe", new ProbeMapper(&seen));

    // Gives the mouse a known position; the second round moves it to 140, so the delta must be 140
    // - 100 = 40.
    MouseInput::Instance()->SetIncoming(0, 100, 0, 0, 0, 0);
    frame.UpdateInput(1.0f / 60);
    EXPECT_EQ(1, seen.updates);
    EXPECT_EQ(0, seen.wpadFrame);

    KeyboardInput::Instance()->SetKey(30, true);
    MouseInput::Instance()->SetIncoming(0, 140, 0, 0, 0, 0);
    frame.UpdateInput(1.0f / 60);
    EXPECT_EQ(2, seen.updates);
    EXPECT_EQ(1, seen.wpadFrame) << "one poll cycle per frame";
    EXPECT_EQ(KPAD_BUTTON_A, seen.gamepadButtons) << "the remote was read before the controller";
    EXPECT_FLOAT_EQ(1.0f, seen.readA);
    EXPECT_TRUE(seen.keyDown) << "the keyboard was updated once, before the controller";
    EXPECT_EQ(140, seen.mouseX);
    EXPECT_EQ(40, seen.mouseDeltaX) << "the mouse was updated once, before the controller";

    // `seen` was declared after the frame and is destroyed before it, so the mapper that points at
    // it has to leave the controller first.
    InputController::Instance()->UnregisterInputMapper("zprobe");
    // The keyboard is shared by the process. The key is released and the release is put through an
    // update, so that no later test finds it down.
    KeyboardInput::Instance()->SetKey(30, false);
    KeyboardInput::Instance()->Update(1.0f / 60);
}

TEST_F(HalcyrumApplicationTest, ArgumentsAreRecordedInOrder) {
    auto& arguments = Environment::Instance()->arguments;
    // The list may already hold arguments of earlier frames, so the test checks the two entries
    // added behind them.
    size_t before = arguments.size();
    RecordingApplication user(0);
    HalcyrumApplication frame(2, kArgs, &user);
    ASSERT_EQ(before + 2, arguments.size());
    EXPECT_STREQ("fitness", arguments[before].c_str());
    EXPECT_STREQ("--headless", arguments[before + 1].c_str());
}

// The mesh conversion tables are filled by the frame before the game starts.
TEST_F(HalcyrumApplicationTest, MeshConversionTablesAreReadyForTheGame) {
    // Run is not called, so the tables have to be ready by the time the constructor returns.
    RecordingApplication user(0);
    HalcyrumApplication frame(2, kArgs, &user);
    EXPECT_EQ(MarrowUtil::LookupMemberType(marrow::Real16Member).second, 2u);
    EXPECT_STREQ(MarrowUtil::GetDataTypeName({AttributeDescription::USAGE_POSITION, 0}).c_str(), "Position");
}

TEST(HalcyrumApplicationFormatsTest, SettingTextsToCodes) {
    RecordingApplication user(0);
    HalcyrumApplication frame(0, nullptr, &user);
    struct Case {
        const char* text;
        u32 format;
        u32 antiAliasing;
    };
    // Each text goes through both converters. Text that is not recognised falls back to format 6
    // and anti-aliasing 0, and case matters: "R5G6B5" gives 4 but "r5g6b5" gives 6, "2x" gives 1
    // but "2X" gives 0.
    const Case cases[] = {
        {"R8G8B8", 6, 0}, {"R6G6B6A6", 6, 0}, {"R5G6B5", 4, 0}, {"r5g6b5", 6, 0},
        {"", 6, 0},       {"none", 6, 0},     {"2x", 6, 1},     {"2X", 6, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.format, frame.ConvertBackBufferFormat(String(c.text))) << c.text;
        EXPECT_EQ(c.antiAliasing, frame.ConvertAntiAliasingFormat(String(c.text))) << c.text;
    }
    // Without settings the description keeps the fallbacks; the device sets the size.
    EXPECT_EQ(640u, frame.GetBackBufferDescription().width);
    EXPECT_EQ(6u, frame.GetBackBufferDescription().format);
    EXPECT_EQ(0u, frame.GetBackBufferDescription().antiAliasing);
}

TEST(HalcyrumEnvironmentTest, EngineFactsAreRecordedInOrder) {
    const auto& facts = Environment::Instance()->libraryFacts;
    // Facts with another prefix are skipped and may lie in between. Comparing the whole filtered
    // list also rules out a fact recorded twice.
    std::vector<std::string> halcyrum;
    for (const String& fact : facts) {
        if (fact.StartsWith("Halcyrum/")) {
            halcyrum.push_back(fact.c_str());
        }
    }
    const std::vector<std::string> expected = {"Halcyrum/Configuration/Master", "Halcyrum/Version/1.0.0",
                                               "Halcyrum/Time/15:19:39", "Halcyrum/Date/Feb 28 2011"};
    EXPECT_EQ(expected, halcyrum);
}

TEST(HalcyrumOutOfMemoryTest, CallbackLivesWithTheFrame) {
    RecordingApplication user(0);
    {
        HalcyrumApplication frame(0, nullptr, &user);
        EXPECT_EQ(&HalcyrumApplication::OnOutOfMem, MemoryAllocation::outOfMemCallback);
    }
    // The callback is a static pointer and would outlast the frame if the destructor did not clear
    // it.
    EXPECT_EQ(nullptr, MemoryAllocation::outOfMemCallback);
}

TEST(HalcyrumDebugServicesTest, FontTextAndFatalHandlerLiveWithTheFrame) {
    RecordingApplication user(0);
    {
        HalcyrumApplication frame(0, nullptr, &user);
        EXPECT_NE(nullptr, DebugFontDisplay::GetFontTexture());
        // Masked, so bits 2 and 4 must both be set while any other snap mode is left open.
        EXPECT_EQ(6u, TextDisplay::Instance()->GetSnapModes() & 6u);
        EXPECT_EQ(&FatalErrorHandlerHalcyrum::HandleFatalError, FatalError::fatalErrorHandler);
    }
    EXPECT_EQ(nullptr, DebugFontDisplay::GetFontTexture());
}

TEST(HalcyrumOutOfMemoryDeathTest, MessageNamesHeapAndSize) {
    unsigned int heap = 1;
    // The exit happens in a child process, so the test run goes on. The call takes the size first
    // and the heap second, while the message prints the heap first; its parentheses are escaped
    // because the text is matched as a regular expression.
    EXPECT_EXIT(HalcyrumApplication::OnOutOfMem(4096, heap), ::testing::ExitedWithCode(226),
                "Out of Memory \\(Heap: 1 Size: 4096 bytes\\)");
}

TEST(HalcyrumSettingsTest, BackBufferAndSeedComeFromTheSettings) {
    RecordingApplication user(0);
    // Set before the frame is constructed, because the constructor is what reads the settings.
    user.settings =
        "<Config><Halcyrum><Wii><BackBuffer width=\"640\" height=\"480\" vSync=\"true\" format=\"R5G6B5\" "
        "antiAliasing=\"2x\"/></Wii></Halcyrum><Debug><Random seed=\"0\"/></Debug></Config>";
    HalcyrumApplication frame(0, nullptr, &user);
    const BackBufferDescription& d = frame.GetBackBufferDescription();
    EXPECT_EQ(640u, d.width);  // chosen by the device: NTSC interlaced
    // Not the 480 of the settings. Format, anti-aliasing and vSync do follow them: "R5G6B5" gives
    // 4 and "2x" gives 1.
    EXPECT_EQ(456u, d.height);
    EXPECT_EQ(4u, d.format);
    EXPECT_EQ(1u, d.antiAliasing);
    EXPECT_TRUE(d.vSync);

    // Seeded with 0, not with the clock.
    int drawn[3] = {Random::Int(1000000), Random::Int(1000000), Random::Int(1000000)};
    // The three numbers above continue from the frame's own seeding. Seeding again with the same
    // value must repeat them in order, which holds as long as nothing else draws between the
    // frame's seeding and those draws.
    Random::SetSeed(0);
    for (int value : drawn) {
        EXPECT_EQ(value, Random::Int(1000000));
    }
}

TEST(HalcyrumSettingsTest, ProjectPathShortcuts) {
    RecordingApplication user(0);
    user.projectPath = "/disc/root";
    HalcyrumApplication frame(0, nullptr, &user);
    // "[CP]" expands to the project path followed by /common.
    EXPECT_STREQ("/disc/root/common/a.lua", FileSystem::Instance()->DecodePath("[CP]/a.lua").c_str());
}
