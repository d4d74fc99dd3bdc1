// The HOME button: loading the menu's files step by step, the cursor and icon
// rules, the choices made in the menu and the exits they lead to.
#include "game/console/HomeButton.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "base/core/FatalError.h"
#include "base/image/Image.h"
#include "base/input/GamepadInputWii.h"
#include "base/serialization/ResourceManager.h"
#include "engine/textures/TextureBase.h"
#include "game/GameTrace.h"
#include "game/services/ResetHandling.h"
#include "platform/dvd/DVD.h"
#include "platform/homemenu/HBMHost.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSReset.h"
#include "platform/sc/SC.h"
#include "tests/support/TestFolder.h"

namespace {

// Runs a HomeButton against a temporary disc folder, made-up pad samples and the host's HOME Menu,
// which can record the calls made to it. A typical test loads the button with LoadFully, opens the
// menu with Show or a HOME press, forces a choice with HBMHostForceSelect and calls Update, then
// reads the button's state and the exit the reset service left. Disc root, language, pad samples
// and exit are shared by the whole process, so the fixture sets them up before each test and puts
// them back after it.
constexpr float kFrame = 1.0f / 60.0f;
// No slash at the end: the file names the button appends start with one, as in "/homeBtn.arc".
const char* const kFolder = "wii/Startup/Homebutton/HomeButton2";

// The fatal handler is a plain function pointer, so its message has to land in a global. It
// returns instead of ending the program, which lets ReadDvdFile carry on to its null result.
std::string gHomeFatal;
void HomeKeepFatal(const char* message) { gHomeFatal = message; }

// Events in the order they came, which lets a test check that opened precedes closed and that
// nothing came twice.
std::vector<int> gHomeEvents;
void HomeKeepEvent(HomeButton::Event event) { gHomeEvents.push_back(event); }

// Buttons are made inside the test bodies, so they are destroyed, and their reads finished, before
// TearDown switches the disc root back. The disc folder is a member and outlives both.
class HomeButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHandling::HostReset();
        HBMHostReset();
        gHomeFatal.clear();
        gHomeEvents.clear();
        previousRoot = DVDGetRoot();
        previousLanguage = HostGetOptions().language;
        // The menu's files, each holding its own name.
        const std::filesystem::path dir = disc.Root() / kFolder;
        std::filesystem::create_directories(dir);
        for (const char* name : {"homeBtn.arc", "homeBtn_ENG.arc", "homeBtn_GER.arc", "homeBtn_FRA.arc",
                                 "homeBtn_SPA.arc", "homeBtn_ITA.arc", "homeBtn_NED.arc", "SpeakerSe.arc",
                                 "home.csv", "HomeButtonSe.arc"}) {
            // The content is the name without a closing zero, so a check can tell from a buffer
            // which file was read into it.
            std::ofstream(dir / name, std::ios::binary) << name;
        }
        // 45 is not a multiple of 32, which makes the rounding visible: it takes two blocks of 32,
        // so the size becomes 64 and 19 bytes of padding follow the text.
        std::ofstream(dir / "config.txt", std::ios::binary) << std::string(45, 'c');  // 64 rounded
        DVDSetRoot(disc.Root().c_str());
    }
    void TearDown() override {
        Press(0);
        GamepadInputWii::Instance()->probeResult[0] = -1;
        HostGetOptions().language = previousLanguage;
        SCHostSetAspectRatio(-1);
        DVDSetRoot(previousRoot.c_str());
        ResetHandling::HostReset();
        HBMHostReset();
    }

    // Remote 0's fresh presses as the last read gave them (0: no sample).
    static void Press(u32 buttons) {
        GamepadInputWii* pads = GamepadInputWii::Instance();
        pads->samples[0][0] = KPADStatus{};
        pads->samples[0][0].trig = buttons;
        pads->sampleCount[0] = buttons != 0 ? 1 : 0;
    }

    // Updates until ready; the number of updates it took.
    static int LoadFully(HomeButton& button) {
        button.LoadData(kFolder);
        int updates = 0;
        // The drive's worker thread reads; a busy host may keep it waiting.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (button.state == HomeButton::STATE_LOADING && std::chrono::steady_clock::now() < deadline) {
            button.Update(kFrame);
            ++updates;
            std::this_thread::yield();
        }
        return updates;
    }

    static std::string Text(const void* data, size_t n) { return std::string(static_cast<const char*>(data), n); }

    TestFolder disc{"home_button_disc"};
    std::string previousRoot;
    int previousLanguage = -1;
};

}  // namespace

TEST_F(HomeButtonTest, LoadingReadsOneFilePerUpdateThenCreatesTheMenu) {
    HomeButton button;
    HBMHostStartRecording();
    const int updates = LoadFully(button);
    ASSERT_EQ(HomeButton::STATE_READY, button.state);
    // Five files, one per update, and the step that creates the menu make six. An update that
    // finds its read still running adds to the count, hence no exact number.
    EXPECT_GE(updates, 6);
    EXPECT_EQ((std::vector<std::string>{"HBMCreate", "HBMCreateSound"}), HBMHostTakeRecording());
    const HBMDataInfo info = HBMHostGetDataInfo();
    EXPECT_EQ("SpeakerSe.arc", Text(info.speakerSoundData, 13));
    EXPECT_EQ("home.csv", Text(info.messageData, 8));
    EXPECT_EQ(std::string(45, 'c'), Text(info.configData, 45));
    EXPECT_EQ(64u, info.configSize);  // rounded up to 32 bytes
    EXPECT_EQ("HomeButtonSe.arc", Text(button.soundData, 16));
    // Disc reads on this platform need a buffer aligned to 32 bytes.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(button.soundData) % 32);
    EXPECT_EQ(0x80000u, info.workMemorySize);
    EXPECT_EQ(button.workMemory, info.workMemory);
    EXPECT_EQ(0, info.backgroundFlag);
    EXPECT_EQ(0, info.messageFlag);
    EXPECT_FLOAT_EQ(1.0f, info.frameTimeFactor);
    EXPECT_FLOAT_EQ(1.3684211f, info.adjust.x);
    EXPECT_FLOAT_EQ(1.0f, info.adjust.y);
    EXPECT_EQ(&HomeButton::SoundCallback, info.soundCallback);
}

TEST_F(HomeButtonTest, FiftyHertzAndAClearedMessageFlagReachTheRecord) {
    HomeButton button;
    // Both fields are set before loading, because they go into the record when the menu is created
    // at its end.
    button.refreshRate = 50.0f;
    button.messageFlag = false;
    LoadFully(button);
    // The factor is 60 divided by the refresh rate: 60 / 50 = 1.2, and 1.0 at the default rate.
    EXPECT_FLOAT_EQ(1.2f, HBMHostGetDataInfo().frameTimeFactor);
    // The flag is turned into a number for the menu: cleared gives -1, while the default seen in
    // the loading test gives 0.
    EXPECT_EQ(-1, HBMHostGetDataInfo().messageFlag);
}

// Languages 1 to 6 have a layout of their own. 0 and the numbers from 7 on use "homeBtn.arc", and
// the language in the record falls back to 0 with it, so layout and language stay in step.
TEST_F(HomeButtonTest, TheLayoutFollowsTheConsoleLanguage) {
    struct Case {
        int language;
        const char* file;
        int recorded;
    };
    const Case cases[] = {
        {0, "homeBtn.arc", 0},     {1, "homeBtn_ENG.arc", 1}, {2, "homeBtn_GER.arc", 2},
        {3, "homeBtn_FRA.arc", 3}, {4, "homeBtn_SPA.arc", 4}, {5, "homeBtn_ITA.arc", 5},
        {6, "homeBtn_NED.arc", 6}, {7, "homeBtn.arc", 0},     {9, "homeBtn.arc", 0},
    };
    for (const Case& c : cases) {
        HostGetOptions().language = c.language;
        HomeButton button;
        LoadFully(button);
        ASSERT_EQ(HomeButton::STATE_READY, button.state) << c.language;
        const HBMDataInfo info = HBMHostGetDataInfo();
        EXPECT_EQ(c.recorded, info.language) << c.language;
        EXPECT_EQ(std::string(c.file), Text(info.layoutData, std::strlen(c.file))) << c.language;
        // The byte after the text is padding and must be zero: "homeBtn.arc" has 11 bytes in a
        // buffer rounded up to 32. Garbage or a longer file would show here.
        EXPECT_EQ(0, static_cast<const char*>(info.layoutData)[std::strlen(c.file)]) << c.language;
    }
    EXPECT_STREQ("/homeBtn.arc", HomeButton::LayoutFileName(7));
    EXPECT_STREQ("/homeBtn.arc", HomeButton::LayoutFileName(-1));
}

TEST_F(HomeButtonTest, ADataFileThatDoesNotOpenIsFatalAndNamesIt) {
    std::filesystem::remove(disc.Root() / kFolder / "home.csv");
    const auto previous = FatalError::SetFatalErrorHandler(&HomeKeepFatal);
    {
        HomeButton button;
        // Starts at 99 so that the zero below proves the failing call wrote it.
        unsigned size = 99;
        EXPECT_EQ(nullptr, button.ReadDvdFile("wii/Startup/Homebutton/HomeButton2/home.csv", size));
        EXPECT_EQ(0u, size);
        EXPECT_EQ("HOME Menu data file \"wii/Startup/Homebutton/HomeButton2/home.csv\" does not open", gHomeFatal);
        // Cleared so that the last check sees the message raised through LoadData and Update, not
        // the one from the direct call.
        gHomeFatal.clear();
        button.LoadData(kFolder);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (gHomeFatal.empty() && std::chrono::steady_clock::now() < deadline) {
            button.Update(kFrame);
            std::this_thread::yield();
        }
        // After the failure the button stays in the loading state and never gets to create a menu
        // with a file missing.
        EXPECT_EQ(HomeButton::STATE_LOADING, button.state);
    }
    // Put back only after the inner block has ended, so the button's destruction also runs under
    // the handler that returns.
    FatalError::SetFatalErrorHandler(previous);
    EXPECT_EQ("HOME Menu data file \"wii/Startup/Homebutton/HomeButton2/home.csv\" does not open", gHomeFatal);
}

// Lengths the heaps cannot hold, near 4 GiB (where rounding up to 32 bytes
// would wrap in 32 bits) and below it: the file is refused like one that does
// not open, and nothing is read into a buffer too small for it.
TEST_F(HomeButtonTest, ADataFileTheHeapsCannotHoldIsFatalAndNotRead) {
    const std::filesystem::path file = disc.Root() / kFolder / "home.csv";
    const auto previous = FatalError::SetFatalErrorHandler(&HomeKeepFatal);
    // Adding 31 to 0xFFFFFFE1 gives 2^32, which is 0 in 32 bits, while 0xFFFFFFE0 is already a
    // multiple of 32 and does not wrap, so both sides of that limit are tried. 0x0C800000 is 200
    // MiB: it rounds without trouble and is refused for its size alone.
    for (u32 length : {0xFFFFFFFFu, 0xFFFFFFE1u, 0xFFFFFFE0u, 0x0C800000u}) {
        SCOPED_TRACE(length);
        std::filesystem::resize_file(file, length);  // sparse: no bytes written
        gHomeFatal.clear();
        HomeButton button;
        unsigned size = 99;
        u8* buffer = button.ReadDvdFile("wii/Startup/Homebutton/HomeButton2/home.csv", size);
        EXPECT_EQ(nullptr, buffer);
        EXPECT_EQ(0u, size);
        EXPECT_FALSE(button.file.IsValid());
        EXPECT_EQ("HOME Menu data file \"wii/Startup/Homebutton/HomeButton2/home.csv\" does not fit in memory",
                  gHomeFatal);
        // Runs only when the refusal failed. The drive may still be writing into the buffer, so
        // the read has to end before the buffer is freed.
        if (buffer != nullptr) {
            while (button.file.GetAsyncStatus() == 0) {
            }
            HomeButton::FreeDvdBuffer(buffer);
        }
    }
    FatalError::SetFatalErrorHandler(previous);
}

TEST_F(HomeButtonTest, ADataFileIsReadWholeIntoARoundedAlignedBuffer) {
    HomeButton button;
    unsigned size = 0;
    // Returns while the read is still running. Until GetAsyncStatus is no longer 0 the buffer's
    // content is not settled, so the loop below waits before anything looks at it.
    u8* buffer = button.ReadDvdFile("wii/Startup/Homebutton/HomeButton2/config.txt", size);
    ASSERT_NE(nullptr, buffer);
    while (button.file.GetAsyncStatus() == 0) {
    }
    EXPECT_EQ(64u, size);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer) % 32);
    EXPECT_EQ(std::string(45, 'c'), Text(buffer, 45));
    // The padding from byte 45 to 63 has to be zero, so whoever uses the rounded size of 64 reads
    // no stray bytes.
    for (unsigned i = 45; i < size; ++i) EXPECT_EQ(0, buffer[i]) << i;
    HomeButton::FreeDvdBuffer(buffer);
}

// Leaving while a read is in flight: the buffers are freed once the drive is
// done with them (the leak check of the sanitizer build fails otherwise).
TEST_F(HomeButtonTest, DestroyedWhileLoadingFreesWhatItAllocated) {
    // With 0 steps the button goes right after LoadData; 1 to 3 steps leave it at different points
    // of the file sequence, depending on how fast the drive is.
    for (int steps = 0; steps < 4; ++steps) {
        HomeButton button;
        button.LoadData(kFolder);
        for (int i = 0; i < steps; ++i) button.Update(kFrame);
    }
    SUCCEED();
}

TEST_F(HomeButtonTest, CrossKeyMovesTheCursorOneAxisOrDiagonally) {
    // A straight step is 9/256. A diagonal moves each axis by that times 0.7071, so the cursor
    // covers the same distance in either case.
    constexpr float d = 0.03515625f, g = 0.024858983f;
    struct Case {
        unsigned buttons;
        bool moved;
        float dx, dy;
    };
    const Case cases[] = {
        {0x0001, true, 0, -d},  {0x0002, true, -d, 0}, {0x4000, true, 0, d},  {0x8000, true, d, 0},
        {0x0003, true, -g, -g}, {0x8001, true, g, -g}, {0x4002, true, -g, g}, {0xC000, true, g, g},
        {0x4001, false, 0, 0},  // up and down
        {0x8002, false, 0, 0},  // left and right
        {0xC003, false, 0, 0},  {0x0000, false, 0, 0},
        {0x0010, false, 0, 0},  // no direction bit
        {0x0011, true, 0, -d},  // other bits do not count
    };
    for (const Case& c : cases) {
        // Two different starting values, neither of them zero, show up swapped axes and also prove
        // that a refused combination leaves the position untouched.
        Vec2 pos{0.25f, -0.5f};
        EXPECT_EQ(c.moved, HomeButton::CalcDigitalCursorPos(c.buttons, &pos)) << std::hex << c.buttons;
        EXPECT_FLOAT_EQ(0.25f + c.dx, pos.x) << std::hex << c.buttons;
        EXPECT_FLOAT_EQ(-0.5f + c.dy, pos.y) << std::hex << c.buttons;
    }
    // The diagonal step would give 0.99 + 0.0249 = 1.0149; the cursor is held inside -1 to 1 on
    // both axes.
    Vec2 edge{0.99f, -0.99f};
    EXPECT_TRUE(HomeButton::CalcDigitalCursorPos(0x8001, &edge));
    EXPECT_FLOAT_EQ(1.0f, edge.x);
    EXPECT_FLOAT_EQ(-1.0f, edge.y);
}

// The step is the stick value times 9/256 with y turned round, because cursor y grows downwards:
// -0.5 gives -0.0176 in x and +0.0176 in y. A stick at rest reports no movement.
TEST_F(HomeButtonTest, StickMovesTheCursorByItsValueOver256Ninths) {
    struct Case {
        float x, y;
        bool moved;
        float px, py;
    };
    const Case cases[] = {
        {0.0f, 0.0f, false, 0.0f, 0.0f},
        {1.0f, 0.0f, true, 0.03515625f, 0.0f},
        {0.0f, 1.0f, true, 0.0f, -0.03515625f},  // stick up moves the cursor up
        {-0.5f, -0.5f, true, -0.017578125f, 0.017578125f},
        {100.0f, -100.0f, true, 1.0f, 1.0f},  // clamped
    };
    for (const Case& c : cases) {
        Vec2 pos{0.0f, 0.0f};
        EXPECT_EQ(c.moved, HomeButton::CalcAnalogCursorPos(c.x, c.y, &pos)) << c.x << " " << c.y;
        EXPECT_NEAR(c.px, pos.x, 1e-6f) << c.x << " " << c.y;
        EXPECT_NEAR(c.py, pos.y, 1e-6f) << c.x << " " << c.y;
    }
}

TEST_F(HomeButtonTest, IconFadesInHoldsAndFadesOut) {
    struct Case {
        float timer;
        int alpha;
    };
    // The timer counts down from 1.5, so the table reads in the order of time. The fades take 0.25
    // s at each end: at 1.375 half of the fade-in is done, 127.5 cut to 127, and 0.125 mirrors it
    // on the way out. A timer just below zero must give 0, not a negative alpha.
    const Case cases[] = {{1.5f, 0},     {1.375f, 127}, {1.25f, 255}, {0.75f, 255}, {0.25f, 255},
                          {0.125f, 127}, {0.0f, 0},     {-0.1f, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.alpha, HomeButton::IconAlpha(c.timer)) << c.timer;
}

TEST_F(HomeButtonTest, IconIsCentredTwentyPixelsDownAndNarrowerOnA169Tv) {
    struct Case {
        s32 aspect;
        FRect rect;
    };
    // The screen is 640 wide: (640 - 56) / 2 = 292. On 16:9 the width is 56 * 3/4 = 42, which
    // undoes the widening by the TV, and (640 - 42) / 2 = 299.
    const Case cases[] = {{SC_ASPECT_RATIO_4x3, FRect(292.0f, 20.0f, 56.0f, 56.0f)},
                          {SC_ASPECT_RATIO_16x9, FRect(299.0f, 20.0f, 42.0f, 56.0f)}};
    for (const Case& c : cases) {
        // Set before the button is made, because the rectangle is already worked out when the
        // constructor returns.
        SCHostSetAspectRatio(c.aspect);
        HomeButton button;
        ASSERT_NE(nullptr, button.iconTexture);
        EXPECT_FLOAT_EQ(c.rect.x, button.iconRect.x) << c.aspect;
        EXPECT_FLOAT_EQ(c.rect.y, button.iconRect.y) << c.aspect;
        EXPECT_FLOAT_EQ(c.rect.width, button.iconRect.width) << c.aspect;
        EXPECT_FLOAT_EQ(c.rect.height, button.iconRect.height) << c.aspect;
    }
}

// Known pixels of the built-in picture: the transparent corner, the white
// disc, the red ring and the red bar through the centre.
TEST_F(HomeButtonTest, BuiltInIconIsRegisteredAndBecomesTheTexture) {
    const unsigned char* data = ResourceManager::Instance()->GetData("Q5Game/HomeButtonIcon");
    ASSERT_NE(nullptr, data);
    ASSERT_EQ(12544u, ResourceManager::Instance()->GetLength("Q5Game/HomeButtonIcon"));
    // Pixels are stored row by row, four bytes each in the order red, green, blue, alpha: 56 * 56
    // * 4 = 12544 bytes, the length checked above.
    const auto at = [&](int x, int y) {
        const unsigned char* p = data + (y * 56 + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(0, at(0, 0)[3]);
    EXPECT_EQ((std::vector<int>{255, 255, 255, 255}), at(28, 14));
    EXPECT_EQ((std::vector<int>{255, 32, 32, 255}), at(28, 4));
    EXPECT_EQ((std::vector<int>{255, 32, 32, 255}), at(28, 28));

    HomeButton button;
    ASSERT_NE(nullptr, button.iconTexture);
    EXPECT_EQ(56u, button.iconTexture->GetImpl()->GetWidth());
    EXPECT_EQ(TEXTURE_FORMAT_RGBA8, button.iconTexture->GetImpl()->GetFormat());
    Image* image = button.iconTexture->ToImage(0);
    EXPECT_EQ(ColorRGBA(255, 32, 32, 255), image->GetPixelRGBA(28, 4));
    // The lowest byte of the packed colour is the alpha. Only that is compared, since the colour
    // of a fully transparent pixel does not matter.
    EXPECT_EQ(0u, image->GetPixelRGBA(0, 0).value & 0xFFu);
    // ToImage hands over an image that the caller has to delete.
    delete image;
}

TEST_F(HomeButtonTest, HomeWhileDisabledShowsTheIconOnceForOneAndAHalfSeconds) {
    {
        HomeButton button;
        button.isEnabled = false;
        button.isIconEnabled = true;
        Press(KPAD_BUTTON_HOME);
        button.Update(kFrame);  // idle: the icon rule holds in every state but showing
        // The press sets the timer to 1.5 and the same Update already takes one frame off it.
        EXPECT_FLOAT_EQ(1.5f - kFrame, button.iconTimer);
        button.Update(kFrame);  // a second press does not restart it
        EXPECT_FLOAT_EQ(1.5f - 2 * kFrame, button.iconTimer);
        LoadFully(button);  // still pressed: loading never opens the menu
        EXPECT_EQ(HomeButton::STATE_READY, button.state);
    }

    // Loaded before the press, so the icon's time does not hang on how many
    // updates the drive's thread needed.
    HomeButton loaded;
    Press(0);
    LoadFully(loaded);
    ASSERT_EQ(HomeButton::STATE_READY, loaded.state);
    loaded.isEnabled = false;
    loaded.isIconEnabled = true;
    Press(KPAD_BUTTON_HOME);
    loaded.Update(kFrame);
    EXPECT_FLOAT_EQ(1.5f - kFrame, loaded.iconTimer);
    loaded.isEnabled = true;  // enabled while the icon shows: no menu yet
    // HOME still counts as pressed here, so it is the running icon timer alone that keeps the menu
    // shut.
    loaded.Update(kFrame);
    EXPECT_EQ(HomeButton::STATE_READY, loaded.state);
    while (loaded.iconTimer > 0.0f) loaded.Update(kFrame);
    // The timer is out and the press is still in the sample, so this Update opens the menu.
    loaded.Update(kFrame);
    EXPECT_EQ(HomeButton::STATE_SHOWING, loaded.state);

    HomeButton quiet;  // icon disabled: nothing
    quiet.isEnabled = false;
    quiet.isIconEnabled = false;
    // The HOME press from above is still there; with menu and icon both disabled it has no effect.
    quiet.Update(kFrame);
    EXPECT_FLOAT_EQ(0.0f, quiet.iconTimer);
}

TEST_F(HomeButtonTest, ShowTellsTheGameBeforeTheMenuStartsAndTraces) {
    const TestFolder folder("home_button_trace");
    ASSERT_TRUE(GameTrace::Open(folder.Path("t.txt").c_str()));
    HomeButton button;
    button.SetEventCallback(Delegate<void, HomeButton::Event>(&HomeKeepEvent));
    button.Show();  // idle: ignored
    EXPECT_TRUE(gHomeEvents.empty());
    LoadFully(button);
    HBMHostStartRecording();
    // Opens the menu by the button this time, not by calling Show, so the path from the pad sample
    // to the menu is covered too.
    Press(KPAD_BUTTON_HOME);
    button.Update(kFrame);
    Press(0);
    ASSERT_EQ(HomeButton::STATE_SHOWING, button.state);
    ASSERT_EQ(std::vector<int>{HomeButton::EVENT_OPENED}, gHomeEvents);
    const std::vector<std::string> calls = HBMHostTakeRecording();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("HBMInit", calls[0]);
    HBMHostForceSelect(HBM_SELECT_CLOSE);
    button.Update(kFrame);
    EXPECT_EQ(HomeButton::STATE_READY, button.state);
    EXPECT_EQ((std::vector<int>{HomeButton::EVENT_OPENED, HomeButton::EVENT_CLOSED}), gHomeEvents);
    // The trace has to be closed before it is read, or lines still buffered could be absent from
    // the file.
    GameTrace::Close();
    std::ifstream in(folder.Path("t.txt"));
    std::vector<std::string> lines;
    // Cuts the first two fields, up to the second space, since they are not part of what is
    // compared: "a b hbm open" becomes "hbm open".
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1));
    EXPECT_EQ((std::vector<std::string>{"hbm open", "hbm close"}), lines);
}

TEST_F(HomeButtonTest, ChoicesCloseOrLeaveThroughTheResetService) {
    struct Case {
        const char* what;
        s32 choice;
        bool power;  // a power-off pending when the choice is made
        int state;
        int action;
        OSHostExit exit;
    };
    const Case cases[] = {
        {"close", HBM_SELECT_CLOSE, false, HomeButton::STATE_READY, 0, OSHostExit::None},
        {"console menu", HBM_SELECT_MENU, false, HomeButton::STATE_FINISHED, 1, OSHostExit::ReturnToMenu},
        {"reset", HBM_SELECT_RESET, false, HomeButton::STATE_FINISHED, 2, OSHostExit::Restart},
        {"reset, power pending", HBM_SELECT_RESET, true, HomeButton::STATE_FINISHED, 2, OSHostExit::Shutdown},
    };
    for (const Case& c : cases) {
        // The exit of the previous row would otherwise still be recorded and decide this one.
        ResetHandling::HostReset();
        HomeButton button;
        LoadFully(button);
        button.Show();
        // Pressed after the menu is open and before the choice is handled. The action stays 2 for
        // reset, but the exit becomes a shutdown: a pending power-off outranks the restart.
        if (c.power) OSHostPressPower();
        HBMHostForceSelect(c.choice);
        button.Update(kFrame);
        EXPECT_EQ(c.state, button.state) << c.what;
        EXPECT_EQ(c.action, button.selectedAction) << c.what;
        EXPECT_EQ(c.exit, OSHostGetExit()) << c.what;
    }
}

// A save in progress holds the chosen exit until the storage clears its delay.
TEST_F(HomeButtonTest, ExitsWaitWhileTheSaveStorageDelaysThem) {
    struct Case {
        s32 choice;
        OSHostExit exit;
    };
    for (const Case& c : {Case{HBM_SELECT_MENU, OSHostExit::ReturnToMenu}, Case{HBM_SELECT_RESET, OSHostExit::Restart}}) {
        ResetHandling::HostReset();
        HomeButton button;
        LoadFully(button);
        button.Show();
        ResetHandling::EnableDelay(true);
        HBMHostForceSelect(c.choice);
        for (int i = 0; i < 5; ++i) button.Update(kFrame);
        // The choice itself is not held back: the state is already finished, and only the exit
        // waits.
        EXPECT_EQ(HomeButton::STATE_FINISHED, button.state);
        EXPECT_EQ(OSHostExit::None, OSHostGetExit());
        EXPECT_FALSE(ResetHandling::HasExited());
        ResetHandling::EnableDelay(false);
        // A finished button goes on trying its exit in later updates, so the first one after the
        // delay is cleared carries it out.
        button.Update(kFrame);
        EXPECT_EQ(c.exit, OSHostGetExit());
    }
    // A power-off pressed during the wait goes first when reset was chosen.
    ResetHandling::HostReset();
    HomeButton button;
    LoadFully(button);
    button.Show();
    ResetHandling::EnableDelay(true);
    HBMHostForceSelect(HBM_SELECT_RESET);
    button.Update(kFrame);
    // The power press comes after the choice of reset and still wins, so the kind of exit is
    // settled when it is carried out, not when it is chosen.
    OSHostPressPower();
    button.Update(kFrame);
    EXPECT_EQ(OSHostExit::None, OSHostGetExit());
    ResetHandling::EnableDelay(false);
    button.Update(kFrame);
    EXPECT_EQ(OSHostExit::Shutdown, OSHostGetExit());
}

TEST_F(HomeButtonTest, APendingResetFadesTheMenuAndRestartsInTheSameUpdate) {
    HomeButton button;
    LoadFully(button);
    button.Show();
    HBMHostStartRecording();
    OSHostPressReset();
    button.Update(kFrame);
    const std::vector<std::string> calls = HBMHostTakeRecording();
    ASSERT_FALSE(calls.empty());
    // The fade is the first call the menu gets in this Update; the restart follows without waiting
    // for further frames.
    EXPECT_EQ("HBMStartBlackOut", calls[0]);
    EXPECT_EQ(OSHostExit::Restart, OSHostGetExit());
}

// This button is never loaded, so the poll has to happen in the idle state too. The first Update,
// with nothing pressed, shows that polling alone does not cause an exit.
TEST_F(HomeButtonTest, ConstructionArmsTheResetServiceAndEveryUpdatePollsIt) {
    HomeButton button;
    button.Update(kFrame);
    EXPECT_FALSE(ResetHandling::HasExited());
    OSHostPressReset();  // the host's Escape key
    button.Update(kFrame);
    EXPECT_TRUE(ResetHandling::HasExited());
    EXPECT_EQ(OSHostExit::Restart, OSHostGetExit());
}

// The cursor of each controller from its latest sample: the pointer, a
// Classic Controller's keys and stick; a busy controller keeps its cursor, a
// missing one is left out.
TEST_F(HomeButtonTest, ControllerRecordFollowsTheSamplesAndProbeResults) {
    HomeButton button;
    LoadFully(button);
    button.Show();
    GamepadInputWii* pads = GamepadInputWii::Instance();
    KPADStatus& s = pads->samples[0][0];
    s = KPADStatus{};
    pads->sampleCount[0] = 1;
    pads->probeResult[0] = 0;
    s.dpd_valid_fg = 1;
    s.pos = KPADVec2{0.5f, -0.25f};
    button.Update(kFrame);
    // Held by reference for the rest of the test: later updates change this same entry, and its
    // position carries over from one to the next.
    HBMController& entry = button.controllerData->controllers[0];
    EXPECT_EQ(&s, entry.kpad);
    EXPECT_FLOAT_EQ(0.5f, entry.pos.x);
    EXPECT_FLOAT_EQ(-0.25f, entry.pos.y);

    s.dev_type = WPAD_DEV_CLASSIC;  // the cross key wins over the pointer
    s.ex_status.cl.hold = 0x8000;
    button.Update(kFrame);
    // The key moves the cursor on from its last position, 0.5, by one step of 9/256, although the
    // sample still holds a valid pointer.
    EXPECT_FLOAT_EQ(0.5f + 0.03515625f, entry.pos.x);

    s.dev_type = WPAD_DEV_FREESTYLE;  // a Nunchuk's record is not a Classic Controller's
    // The extension data is a union, so these acceleration bytes lie where a Classic Controller's
    // keys and stick would be. Reading them without looking at dev_type would move the cursor.
    s.ex_status.fs.acc = KPADVec{0.0f, 0.0f, 1.0f};
    s.dpd_valid_fg = 0;
    const Vec2 before = entry.pos;
    button.Update(kFrame);
    EXPECT_FLOAT_EQ(before.x, entry.pos.x);
    EXPECT_FLOAT_EQ(before.y, entry.pos.y);

    pads->probeResult[0] = WPAD_ERR_BUSY;
    s.dpd_valid_fg = 1;
    // Far from the old position, so any use of this sample while the remote is busy would show at
    // once.
    s.pos = KPADVec2{-0.9f, 0.9f};
    button.Update(kFrame);
    EXPECT_EQ(&s, entry.kpad);
    EXPECT_FLOAT_EQ(before.x, entry.pos.x);

    pads->probeResult[0] = WPAD_ERR_NO_CONTROLLER;
    button.Update(kFrame);
    // A null pad pointer is how the menu is told that this controller is not there.
    EXPECT_EQ(nullptr, entry.kpad);
    pads->sampleCount[0] = 0;
}
