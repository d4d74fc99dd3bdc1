#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/host/HostOptions.h"
#include "platform/host/HostWindow.h"
#include "platform/os/OSReset.h"

namespace {

int gResets = 0;
int gPowers = 0;
void CountReset() { ++gResets; }
void CountPower() { ++gPowers; }

void ParseOptions(std::vector<const char*> args) {
    args.insert(args.begin(), "fitness");
    std::string error;
    ASSERT_TRUE(HostParseOptions(static_cast<int>(args.size()), args.data(), error)) << error;
}

}  // namespace

TEST(HostWindowTest, HeadlessNeverOpensAWindow) {
    ParseOptions({"--headless"});
    EXPECT_FALSE(HostWindowOpen(640, 480, "fitness"));
    EXPECT_FALSE(HostWindowIsOpen());
    // Everything else is harmless without a window.
    const std::vector<u8> picture(4 * 4 * 3, 0x80);
    HostWindowPresentRGB(picture.data(), 4, 4);
    HostPumpEvents();
    EXPECT_FALSE(HostGetPointer().inside);
    EXPECT_FALSE(HostIsKeyDown(SDL_SCANCODE_ESCAPE));
    EXPECT_FALSE(HostTakePowerOffRequest());
    EXPECT_FALSE(HostTakeResetRequest());
}

TEST(HostWindowTest, WindowOnDummyDriverPresentsAndMapsCloseToPowerOff) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ParseOptions({});
    if (!HostWindowOpen(64, 48, "fitness test")) {
        GTEST_SKIP() << "no SDL video driver available";
    }
    EXPECT_TRUE(HostWindowIsOpen());
    EXPECT_TRUE(HostWindowOpen(64, 48, "again"));  // opens once

    std::vector<u8> picture(64 * 48 * 3, 0x40);
    HostWindowPresentRGB(picture.data(), 64, 48);
    HostWindowPresentRGB(picture.data(), 32, 24);  // a new size replaces the texture
    HostWindowPresentRGB(nullptr, 64, 48);         // ignored

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&escape);
    OSSetResetCallback(CountReset);
    OSSetPowerCallback(CountPower);
    HostPumpEvents();
    OSSetResetCallback(nullptr);
    OSSetPowerCallback(nullptr);
    // The OS callbacks fire from the pump, once per event.
    EXPECT_EQ(1, gResets);
    EXPECT_EQ(1, gPowers);
    EXPECT_TRUE(HostTakePowerOffRequest());
    EXPECT_FALSE(HostTakePowerOffRequest());  // taken once
    EXPECT_TRUE(HostTakeResetRequest());

    HostWindowClose();
    EXPECT_FALSE(HostWindowIsOpen());
}

TEST(HostWindowTest, NoDisplayNamedBehavesAsHeadless) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            ParseOptions({});
            bool opened = HostWindowOpen(64, 48, "fitness");
            HostPumpEvents();
            std::exit(opened ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HostWindowTest, UnusableVideoDriverBehavesAsHeadless) {
    // A video driver that does not exist: SDL cannot start, nothing crashes.
    // The child re-executes so that no earlier test's SDL state is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            ParseOptions({});
            bool opened = HostWindowOpen(64, 48, "fitness");
            HostPumpEvents();
            std::exit(opened ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {
int refreshes = 0;
void CountRefresh() { ++refreshes; }
}  // namespace

TEST(HostWindowTest, PumpingRunsTheRefreshHookOnlyWithAWindow) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ParseOptions({});
    HostWindowClose();
    HostSetRefreshHook(&CountRefresh);
    refreshes = 0;
    HostPumpEvents();
    EXPECT_EQ(0, refreshes);
    if (!HostWindowOpen(64, 48, "fitness test")) {
        HostSetRefreshHook(nullptr);
        GTEST_SKIP() << "no SDL video driver available";
    }
    HostPumpEvents();
    HostPumpEvents();
    EXPECT_EQ(2, refreshes);
    HostSetRefreshHook(nullptr);
    HostPumpEvents();
    EXPECT_EQ(2, refreshes);
    HostWindowClose();
}
