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
// reads as held at two consecutive polls, then released once: a panel sees a
// pointer button down only from its second pressed update. The probe before
// each read does not use the tap up.
TEST(WPADWindowTest, APressAndReleaseBetweenTwoPollsIsHeldForTwoPolls) {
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
        const KPADStatus first = poll();
        EXPECT_EQ(c.bit, first.hold) << c.what;
        EXPECT_EQ(c.bit, first.trig) << c.what;
        HostPumpEvents();
        const KPADStatus second = poll();
        EXPECT_EQ(c.bit, second.hold) << c.what << ": still held at the next poll";
        EXPECT_EQ(0u, second.trig) << c.what;
        EXPECT_EQ(0u, second.release) << c.what;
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

// A press seen held at one poll and released before the next also stays
// held at that next poll; a press held across polls is released at once.
TEST(WPADWindowTest, APressSeenAtOnePollIsHeldAtTheNext) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!HostWindowOpen(320, 240, "wpad test")) {
        GTEST_SKIP() << "no SDL video driver available";
    }
    WPADHostReset();
    WPADHostSetPointerArea(320, 240);
    KPADInit();
    auto send = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 10;
        e.button.y = 10;
        SDL_PushEvent(&e);
        HostPumpEvents();
    };
    auto hold = [] {
        KPADStatus s{};
        EXPECT_EQ(1, KPADRead(0, &s, 1));
        return s.hold;
    };
    HostPumpEvents();
    EXPECT_EQ(0u, hold());
    send(SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(KPAD_BUTTON_A, hold());
    send(SDL_MOUSEBUTTONUP);
    EXPECT_EQ(KPAD_BUTTON_A, hold()) << "a press seen once is held at the next poll";
    EXPECT_EQ(0u, hold());

    // Held for three polls: released at the first poll after the release.
    send(SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(KPAD_BUTTON_A, hold());
    EXPECT_EQ(KPAD_BUTTON_A, hold());
    EXPECT_EQ(KPAD_BUTTON_A, hold());
    send(SDL_MOUSEBUTTONUP);
    EXPECT_EQ(0u, hold());
    WPADHostReset();
    HostWindowClose();
}
