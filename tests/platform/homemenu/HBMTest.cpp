// The HOME Menu stand-in: its decisions from the controllers (close, the
// three boxes, the forcing hook, the fade), and the picture it draws on the
// graphics stand-in read back pixel by pixel.
#include "platform/homemenu/HBM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gx/GXTestUtil.h"
#include "platform/homemenu/HBMHost.h"

namespace {

class HBMTest : public ::testing::Test {
protected:
    void SetUp() override {
        HBMHostReset();
        info.backgroundFlag = 0;
        HBMCreate(&info);
        HBMInit();
        for (int c = 0; c < 4; ++c) data.controllers[c].kpad = nullptr;
    }
    void TearDown() override { HBMHostReset(); }

    // Controller c present with these fresh presses and the cursor at (x, y).
    void Pad(int c, u32 trig, float x, float y) {
        samples[c] = KPADStatus{};
        samples[c].trig = trig;
        data.controllers[c].kpad = &samples[c];
        data.controllers[c].pos = Vec2{x, y};
    }

    HBMDataInfo info{};
    HBMControllerData data{};
    KPADStatus samples[4] = {};
};

}  // namespace

// Cursor positions worked out from the layout: boxes 176 wide at x -288,
// -88 and 112 (layout units), y -68..68; a cursor x of 1 is 304 units (4:3).
TEST_F(HBMTest, PressesAndCursorDecide) {
    struct Case {
        const char* what;
        u32 trig;
        float x, y;
        s32 expected;
    };
    const Case cases[] = {
        {"nothing pressed", 0, 0.0f, 0.0f, HBM_SELECT_NONE},
        {"B closes", KPAD_BUTTON_B, 0.0f, 0.0f, HBM_SELECT_CLOSE},
        {"HOME closes", KPAD_BUTTON_HOME, 0.9f, 0.9f, HBM_SELECT_CLOSE},
        {"A on the first box", KPAD_BUTTON_A, -200.0f / 304.0f, 0.0f, 0},
        {"A on the middle box", KPAD_BUTTON_A, 0.0f, 0.0f, 1},
        {"A on the last box", KPAD_BUTTON_A, 200.0f / 304.0f, 0.25f, 2},
        {"A on the last box's right edge", KPAD_BUTTON_A, 288.0f / 304.0f, 0.0f, 2},
        {"A in the gap between boxes", KPAD_BUTTON_A, -100.0f / 304.0f, 0.0f, HBM_SELECT_NONE},
        {"A above the boxes", KPAD_BUTTON_A, 0.0f, -0.5f, HBM_SELECT_NONE},
        {"A outside to the left", KPAD_BUTTON_A, -1.0f, 0.0f, HBM_SELECT_NONE},
        {"buttons other than A, B, HOME", KPAD_BUTTON_1 | KPAD_BUTTON_PLUS, 0.0f, 0.0f, HBM_SELECT_NONE},
    };
    for (const Case& c : cases) {
        HBMInit();
        Pad(0, c.trig, c.x, c.y);
        EXPECT_EQ(c.expected, HBMCalc(&data)) << c.what;
        EXPECT_EQ(c.expected, HBMGetSelectBtnNum()) << c.what;
    }
}

TEST_F(HBMTest, TheFirstControllerWithADecisionWinsAndAbsentOnesAreSkipped) {
    Pad(1, KPAD_BUTTON_A, 200.0f / 304.0f, 0.0f);  // box 2
    Pad(2, KPAD_BUTTON_B, 0.0f, 0.0f);
    Pad(0, 0, 0.0f, 0.0f);
    EXPECT_EQ(2, HBMCalc(&data));
    data.controllers[1].kpad = nullptr;
    EXPECT_EQ(HBM_SELECT_CLOSE, HBMCalc(&data));
}

TEST_F(HBMTest, OnA169TvTheCursorSpansTheWiderLayout) {
    Pad(0, KPAD_BUTTON_A, 0.8f, 0.0f);  // 243 units at 4:3, 333 at 16:9
    EXPECT_EQ(2, HBMCalc(&data));
    HBMSetAdjustFlag(1);
    EXPECT_EQ(HBM_SELECT_NONE, HBMCalc(&data));
    Pad(0, KPAD_BUTTON_A, 0.5f, 0.0f);  // 208 units at 16:9
    EXPECT_EQ(2, HBMCalc(&data));
}

TEST_F(HBMTest, TheHookForcesOneDecisionOnlyOnceTheMenuExists) {
    HBMHostReset();
    HBMHostForceSelect(1);
    EXPECT_EQ(HBM_SELECT_NONE, HBMCalc(&data));  // not created yet
    HBMCreate(&info);
    EXPECT_EQ(1, HBMCalc(&data));
    EXPECT_EQ(HBM_SELECT_NONE, HBMCalc(&data));  // used up
    HBMHostForceSelect(7);                       // not a choice: no effect
    EXPECT_EQ(HBM_SELECT_NONE, HBMCalc(&data));
}

TEST_F(HBMTest, TheFadeToBlackTakesThirtyFramesAndIgnoresTheControllers) {
    HBMStartBlackOut();
    EXPECT_EQ(0u, HBMHostGetBlackOutLevel());
    Pad(0, KPAD_BUTTON_B, 0.0f, 0.0f);
    EXPECT_EQ(HBM_SELECT_NONE, HBMCalc(&data));
    EXPECT_EQ(8u, HBMHostGetBlackOutLevel());  // 255 / 30, truncated
    for (int i = 1; i < 40; ++i) HBMCalc(&data);
    EXPECT_EQ(255u, HBMHostGetBlackOutLevel());
    HBMInit();
    EXPECT_EQ(0u, HBMHostGetBlackOutLevel());
    EXPECT_EQ(HBM_SELECT_CLOSE, HBMCalc(&data));
}

TEST_F(HBMTest, CreateKeepsTheRecordAndDeleteEndsTheMenu) {
    info.language = 3;
    info.configSize = 64;
    HBMCreate(&info);
    EXPECT_TRUE(HBMHostIsCreated());
    EXPECT_EQ(3, HBMHostGetDataInfo().language);
    EXPECT_EQ(64u, HBMHostGetDataInfo().configSize);
    HBMCreateSound(nullptr, nullptr, 0);
    EXPECT_TRUE(HBMHostIsSoundCreated());
    HBMDelete();
    HBMDeleteSound();
    EXPECT_FALSE(HBMHostIsCreated());
    EXPECT_FALSE(HBMHostIsSoundCreated());
    Pad(0, KPAD_BUTTON_B, 0.0f, 0.0f);
    EXPECT_EQ(HBM_SELECT_NONE, HBMCalc(&data));
}

namespace {

// The graphics stand-in with a projection of one layout unit per pixel over
// a 640 x 480 viewport: layout (x, y) is pixel (320 + x, 240 - y).
class HBMDrawTest : public HBMTest {
protected:
    void SetUp() override {
        HBMTest::SetUp();
        gxtest::SetUpPixelSpace();
        gxtest::ClearEfb(GXColor{0, 0, 0, 0});
        Mtx44 ortho = {{2.0f / 640, 0, 0, 0}, {0, 2.0f / 480, 0, 0}, {0, 0, -1.0f / 500, -1}, {0, 0, 0, 1}};
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    }
    static u32 Pixel(float x, float y) {
        const GXColor c = GXHostReadEfbColor(u32(320.0f + x), u32(240.0f - y));
        return u32(c.r) << 16 | u32(c.g) << 8 | c.b;
    }
    void Draw(s32 backgroundFlag) {
        info.backgroundFlag = backgroundFlag;
        HBMCreate(&info);
        HBMCalc(&data);  // takes the cursors
        HBMDraw();
        GXDrawDone();
        EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
    }
};

}  // namespace

TEST_F(HBMDrawTest, BackdropOnlyWithTheBackgroundFlag) {
    Draw(0);
    EXPECT_EQ(0x000000u, Pixel(-300, 200));
    Draw(1);
    EXPECT_EQ(0x1C2430u, Pixel(-300, 200));
    EXPECT_EQ(0x1C2430u, Pixel(-100, 0));  // the gap between boxes
}

// The game sets the flag on its record every frame after creating the menu.
TEST_F(HBMDrawTest, TheRecordIsReadAsItIsNow) {
    HBMCreate(&info);
    info.backgroundFlag = 1;
    HBMDraw();
    GXDrawDone();
    EXPECT_EQ(0x1C2430u, Pixel(-300, 200));
    info.language = 5;
    EXPECT_EQ(5, HBMHostGetDataInfo().language);
    HBMDelete();
    EXPECT_EQ(0, HBMHostGetDataInfo().language);
}

TEST_F(HBMDrawTest, ThreeBoxesTheOneUnderACursorLighterAndTheCursorOnTop) {
    Pad(0, 0, 210.0f / 304.0f, -30.0f / 228.0f);  // over box 2, at layout (210, 30)
    Draw(1);
    EXPECT_EQ(0x3C78C8u, Pixel(-200, 0));
    EXPECT_EQ(0x3C78C8u, Pixel(0, 0));
    EXPECT_EQ(0x78B4F0u, Pixel(150, -40));   // box 2, away from the cursor
    EXPECT_EQ(0xFFFFFFu, Pixel(210, 30));    // controller 0's cursor
    EXPECT_EQ(0x1C2430u, Pixel(0, 100));     // above the boxes
}

// A new showing is drawn before its first HBMCalc: the last showing's cursor
// (where its A closed it) must neither show nor light the box it was on.
TEST_F(HBMDrawTest, ANewShowingDrawsNoCursorOfTheLastOneBeforeItsFirstCalc) {
    Pad(0, 0, 210.0f / 304.0f, -30.0f / 228.0f);  // over box 2, as the last A was
    Draw(1);
    ASSERT_EQ(0x78B4F0u, Pixel(150, -40));
    HBMInit();
    gxtest::ClearEfb(GXColor{0, 0, 0, 0});
    HBMDraw();
    GXDrawDone();
    EXPECT_EQ(0x3C78C8u, Pixel(150, -40)) << "box 2 not lit";
    EXPECT_EQ(0x3C78C8u, Pixel(210, 30)) << "no cursor where it was";
    Pad(0, 0, -0.9f, 0.9f);  // the remote now points elsewhere
    Draw(1);
    EXPECT_EQ(0xFFFFFFu, Pixel(-0.9f * 304.0f, -0.9f * 228.0f)) << "the cursor from the first calc on";
}

TEST_F(HBMDrawTest, EachControllerHasItsCursorColour) {
    Pad(1, 0, -0.9f, 0.9f);
    Pad(3, 0, 0.9f, 0.9f);
    Draw(1);
    EXPECT_EQ(0xF04040u, Pixel(-0.9f * 304.0f, -0.9f * 228.0f));
    EXPECT_EQ(0xF0D040u, Pixel(0.9f * 304.0f, -0.9f * 228.0f));
}

TEST_F(HBMDrawTest, TheFadeEndsInBlack) {
    HBMStartBlackOut();
    for (int i = 0; i < 30; ++i) HBMCalc(&data);
    HBMDraw();
    GXDrawDone();
    EXPECT_EQ(0x000000u, Pixel(0, 0));
}
