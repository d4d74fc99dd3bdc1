// The HOME button drawn on the render device: the menu with or without its
// backdrop in the projection the button sets up, and the icon drawn through
// the engine right after it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/device/DeviceTestSupport.h"
#include "engine/device/RenderStatesStack.h"
#include "game/console/HomeButton.h"
#include "game/services/ResetHandling.h"
#include "platform/dvd/DVD.h"
#include "platform/homemenu/HBMHost.h"
#include "tests/support/TestFolder.h"

namespace {

class HomeButtonRenderTest : public devicetest::OrthoScreenTest {
protected:
    void SetUp() override {
        OrthoScreenTest::SetUp();
        ResetHandling::HostReset();
        HBMHostReset();
        previousRoot = DVDGetRoot();
        const std::filesystem::path dir = disc.Root() / "hb";
        std::filesystem::create_directories(dir);
        for (const char* name : {"homeBtn_ENG.arc", "homeBtn.arc", "SpeakerSe.arc", "home.csv", "config.txt",
                                 "HomeButtonSe.arc"}) {
            std::ofstream(dir / name, std::ios::binary) << name;
        }
        DVDSetRoot(disc.Root().c_str());
        button = new HomeButton();
        button->LoadData("hb");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (button->state == HomeButton::STATE_LOADING && std::chrono::steady_clock::now() < deadline) {
            button->Update(1.0f / 60.0f);
            std::this_thread::yield();
        }
        ASSERT_EQ(HomeButton::STATE_READY, button->state);
    }
    void TearDown() override {
        delete button;
        DVDSetRoot(previousRoot.c_str());
        ResetHandling::HostReset();
        HBMHostReset();
        OrthoScreenTest::TearDown();
    }
    static u32 Pixel(u32 x, u32 y) {
        const GXColor c = GXHostReadEfbColor(x, y);
        return u32(c.r) << 16 | u32(c.g) << 8 | c.b;
    }

    TestFolder disc{"home_button_render_disc"};
    std::string previousRoot;
    HomeButton* button = nullptr;
};

}  // namespace

TEST_F(HomeButtonRenderTest, AnOpaqueMenuHasItsBackdropATranslucentOneNone) {
    button->Show();
    button->SetTranslucent(false);
    button->Render();
    EXPECT_EQ(0x1C2430u, Pixel(5, 5));
    EXPECT_EQ(0x3C78C8u, Pixel(320, 240));  // the middle box at the screen's centre
    RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
    button->SetTranslucent(true);
    button->Render();
    EXPECT_EQ(0x000000u, Pixel(5, 5));
    EXPECT_EQ(0x3C78C8u, Pixel(320, 240));
}

// Icon 56 x 56 at (292, 20): its centre texel is the red bar, a texel 14
// rows above it the white disc, the corner transparent over the backdrop.
TEST_F(HomeButtonRenderTest, TheIconDrawsOverTheMenuAndTheStatesItPushedArePopped) {
    button->Show();
    button->SetTranslucent(false);
    button->iconTimer = 1.0f;  // fully opaque
    const s32 depth = RenderStatesStack::GetDepth();
    button->Render();
    EXPECT_EQ(depth, RenderStatesStack::GetDepth());
    EXPECT_EQ(0xFF2020u, Pixel(320, 48));
    EXPECT_EQ(0xFFFFFFu, Pixel(320, 34));
    EXPECT_EQ(0x1C2430u, Pixel(292, 20));
    EXPECT_EQ(0x1C2430u, Pixel(291, 48));  // left of the icon
}

TEST_F(HomeButtonRenderTest, NothingIsDrawnWhenHiddenAndTheIconTimerIsOut) {
    button->SetTranslucent(false);
    button->iconTimer = 0.0f;
    button->Render();
    EXPECT_EQ(0x000000u, Pixel(5, 5));
    EXPECT_EQ(0x000000u, Pixel(320, 240));
    EXPECT_EQ(0x000000u, Pixel(320, 48));
}
