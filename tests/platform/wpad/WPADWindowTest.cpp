#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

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
