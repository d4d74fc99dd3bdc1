#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/host/HostWindow.h"
#include "platform/wpad/KPAD.h"
#include "platform/wpad/WPADHost.h"

// The window source: mouse events of an (off-screen) SDL window drive remote 0.
TEST(WPADWindowTest, MouseDrivesRemoteZeroWhenNoTimelineIsLoaded) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!HostWindowOpen(320, 240, "wpad test")) {
        GTEST_SKIP() << "no SDL video driver available";
    }
    WPADHostReset();
    WPADHostSetPointerArea(320, 240);
    KPADInit();

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 240;  // three quarters across
    motion.motion.y = 60;   // a quarter down
    SDL_PushEvent(&motion);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 240;
    press.button.y = 60;
    SDL_PushEvent(&press);
    HostPumpEvents();

    u32 type = 0;
    EXPECT_EQ(WPAD_ERR_NONE, WPADProbe(0, &type));
    KPADStatus s{};
    ASSERT_EQ(1, KPADRead(0, &s, 1));
    EXPECT_EQ(KPAD_BUTTON_A, s.hold);
    EXPECT_EQ(KPAD_BUTTON_A, s.trig);
    EXPECT_EQ(1, s.dpd_valid_fg);
    EXPECT_NEAR(0.5f, s.pos.x, 0.02f);
    EXPECT_NEAR(-0.5f, s.pos.y, 0.02f);
    EXPECT_EQ(WPAD_ERR_NO_CONTROLLER, WPADProbe(1, &type));

    // A loaded timeline takes precedence over the window.
    std::string error;
    ASSERT_TRUE(WPADHostLoadScriptText("0 0 b 0 0\n", &error)) << error;
    ASSERT_EQ(1, KPADRead(0, &s, 1));
    EXPECT_EQ(KPAD_BUTTON_B, s.hold);

    WPADHostReset();
    HostWindowClose();
}

// A click or key tap whose press and release both arrive between two polls
// still gives one press and one release; the probe before each read does
// not use it up.
TEST(WPADWindowTest, APressAndReleaseBetweenTwoPollsCountOnce) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!HostWindowOpen(320, 240, "wpad test")) {
        GTEST_SKIP() << "no SDL video driver available";
    }
    WPADHostReset();
    WPADHostSetPointerArea(320, 240);
    KPADInit();
    auto click = [](Uint8 button) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = button;
            e.button.x = 10;
            e.button.y = 10;
            SDL_PushEvent(&e);
        }
    };
    auto tap = [](SDL_Scancode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.scancode = key;
            SDL_PushEvent(&e);
        }
    };
    struct Case {
        const char* what;
        std::function<void()> send;
        u32 bit;
    };
    const Case cases[] = {
        {"left click", [&] { click(SDL_BUTTON_LEFT); }, KPAD_BUTTON_A},
        {"right click", [&] { click(SDL_BUTTON_RIGHT); }, KPAD_BUTTON_B},
        {"Return", [&] { tap(SDL_SCANCODE_RETURN); }, KPAD_BUTTON_A},
        {"H", [&] { tap(SDL_SCANCODE_H); }, KPAD_BUTTON_HOME},
        {"right arrow", [&] { tap(SDL_SCANCODE_RIGHT); }, KPAD_BUTTON_RIGHT},
    };
    auto poll = [] {
        u32 type = 0;
        EXPECT_EQ(WPAD_ERR_NONE, WPADProbe(0, &type));
        KPADStatus s{};
        EXPECT_EQ(1, KPADRead(0, &s, 1));
        return s;
    };
    for (const Case& c : cases) {
        HostPumpEvents();
        poll();  // nothing pending
        c.send();
        HostPumpEvents();  // press and release in one frame
        const KPADStatus pressed = poll();
        EXPECT_EQ(c.bit, pressed.hold) << c.what;
        EXPECT_EQ(c.bit, pressed.trig) << c.what;
        HostPumpEvents();
        const KPADStatus released = poll();
        EXPECT_EQ(0u, released.hold) << c.what;
        EXPECT_EQ(c.bit, released.release) << c.what;
        HostPumpEvents();
        EXPECT_EQ(0u, poll().release) << c.what << ": released once";
    }
    WPADHostReset();
    HostWindowClose();
}
