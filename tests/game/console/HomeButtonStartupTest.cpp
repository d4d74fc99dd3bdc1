// The HOME button over the start-up chain, with the states the factory makes
// from their names: one HOME press while each state of the chain is on top.
// During the strap reminder nothing happens, from the installer to the loader
// the "not available" icon shows, at the main menu the menu opens.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/core/Environment.h"
#include "base/input/GamepadInputWii.h"
#include "base/threads/CriticalSection.h"
#include "engine/device/RenderDevice.h"
#include "engine/frame/HalcyrumApplication.h"
#include "game/GameApplication.h"
#include "game/GameState.h"
#include "game/console/HomeButton.h"
#include "game/services/Global.h"
#include "game/services/ResetHandling.h"
#include "platform/homemenu/HBMHost.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "tests/support/TestFolder.h"

namespace {

enum class HomeReaction { Nothing, Icon, Menu };

class HomeButtonStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHandling::HostReset();
        const char* args[] = {"fitness", "--headless"};
        std::string error;
        ASSERT_TRUE(HostParseOptions(2, args, error)) << error;
        HostGetOptions().nandDir = saves.Path("nand");
        OSSetVirtualTime(true);
        g_pGameApp = new GameApplication();
        frame = new HalcyrumApplication(2, args, g_pGameApp);
    }
    void TearDown() override {
        HomePress(0);
        delete frame;
        delete g_pGameApp;
        g_pGameApp = nullptr;
        OSSetVirtualTime(false);
        ResetHandling::HostReset();
        HBMHostReset();
    }

    static void HomePress(u32 buttons) {
        GamepadInputWii* pads = GamepadInputWii::Instance();
        pads->samples[0][0] = KPADStatus{};
        pads->samples[0][0].trig = buttons;
        pads->sampleCount[0] = buttons != 0 ? 1 : 0;
    }

    void Frame() {
        g_pGameApp->Update(1.0f / 60.0f);
        CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
        lock.Lock();
        g_pGameApp->PrePresent();
        g_pGameApp->Render();
        lock.Unlock();
    }
    std::string TopName() const {
        const GameState* top = g_pGameApp->GetStack().GetTop();
        return top != nullptr && top->GetName() != nullptr ? top->GetName() : "";
    }

    const TestFolder saves{"home_button_startup_saves"};
    HalcyrumApplication* frame = nullptr;
};

}  // namespace

TEST_F(HomeButtonStartupTest, HomeAnswersPerStartUpState) {
    HomeButton* home = g_pGameApp->GetHomeButton();
    ASSERT_NE(nullptr, home);
    EXPECT_EQ(HomeButton::STATE_READY, home->state);  // start-up waited for it
    EXPECT_FALSE(home->isEnabled);
    EXPECT_FALSE(home->isIconEnabled);

    std::map<std::string, HomeReaction> seen;
    // Real start-up states take their time (the strap reminder about 21 s).
    for (int frames = 0; frames < 6000 && !g_pGameApp->IsHomeMenuOpen(); ++frames) {
        // The flags the last frame's start-up step set for this state.
        const std::string top = TopName();
        const bool press = !top.empty() && seen.count(top) == 0;
        if (press) HomePress(KPAD_BUTTON_HOME);
        Frame();
        if (press) {
            HomePress(0);
            seen[top] = g_pGameApp->IsHomeMenuOpen() ? HomeReaction::Menu
                        : home->iconTimer > 0.0f    ? HomeReaction::Icon
                                                    : HomeReaction::Nothing;
            home->iconTimer = 0.0f;  // ready for the next state
        }
        // A field passes, as the host's retrace does: the Loader works and the
        // logo's video, timed on the clock, plays.
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
    }
    const std::map<std::string, HomeReaction> expected = {
        {"StartupState", HomeReaction::Nothing},
        {"InstallerState", HomeReaction::Icon},
        {"LogoState", HomeReaction::Icon},
        {"ApplicationLoaderState", HomeReaction::Icon},
        {"MainMenuState", HomeReaction::Menu},
    };
    for (const auto& [name, reaction] : expected) {
        ASSERT_EQ(1u, seen.count(name)) << name << " was never on top";
        EXPECT_EQ(int(reaction), int(seen[name])) << name;
    }
    EXPECT_EQ(HomeButton::STATE_SHOWING, home->state);
    EXPECT_TRUE(home->isEnabled);

    // B closes the menu again; the game runs on.
    HBMHostForceSelect(HBM_SELECT_CLOSE);
    Frame();
    EXPECT_FALSE(g_pGameApp->IsHomeMenuOpen());
    EXPECT_EQ(HomeButton::STATE_READY, home->state);
}
