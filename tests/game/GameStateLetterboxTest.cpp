// The 16:9 letterbox of a state: where the rectangle falls for each output
// shape, and the picture EndRender leaves in the frame buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/BackBuffer.h"
#include "engine/device/OutputDevice.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/ViewPort.h"
#include "game/screen/ScreenUtils.h"
#include "platform/gx/GXHost.h"
#include "platform/sc/SC.h"
#include "tests/game/GameFixtures.h"

namespace {

// A progressive 640 x 480 back buffer; the output is the video size with its
// width times the pixel ratio (0.9 on 4:3, 1.2 on 16:9), set per case.
class LetterboxScreenTest : public gametest::ProgressiveDeviceTest {
protected:
    void SetOutput(u8 aspect, u16 videoWidth, u16 videoHeight) {
        SCHostSetAspectRatio(aspect);
        RenderDevice* device = RenderDevice::Instance();
        device->GetRenderMode()->viWidth = videoWidth;
        device->GetRenderMode()->viHeight = videoHeight;
        device->GetOutputDevice()->UpdateDimensions();
    }
};

std::vector<int> Components(const IRect& r) { return {r.x, r.y, r.width, r.height}; }

// s = (W / (16/9)) / H below 16:9, else (16/9) H / W; each component's low bit cleared.
TEST_F(LetterboxScreenTest, RectangleForEachOutputShape) {
    struct row {
        u8 Aspect;
        u16 VideoWidth, VideoHeight;
        u32 OutputWidth;
        std::vector<int> Expected;
        const char* Why;
    };
    const row rows[] = {
        {SC_ASPECT_RATIO_4x3, 712, 480, 640, {0, 60, 640, 360}, "4:3: s = 0.75, 60 rows above and below"},
        {SC_ASPECT_RATIO_16x9, 640, 480, 768, {0, 24, 640, 432}, "768 x 480 (1.6): s = 0.9"},
        {SC_ASPECT_RATIO_16x9, 720, 486, 864, {0, 0, 640, 480}, "exactly 16:9: s = 1, the whole buffer"},
        {SC_ASPECT_RATIO_16x9, 1000, 480, 1200, {92, 0, 454, 480}, "2.5: s = 0.7111, x = 92.4, width 455 -> 454"},
        {SC_ASPECT_RATIO_16x9, 680, 480, 816, {0, 10, 640, 458}, "1.7: y = 10.5 -> 10, height 459 -> 458"},
        {SC_ASPECT_RATIO_16x9, 900, 480, 1080, {66, 0, 504, 480}, "2.25: x = 67.2 -> 66, width 505 -> 504"},
    };
    for (const row& r : rows) {
        SetOutput(r.Aspect, r.VideoWidth, r.VideoHeight);
        ASSERT_EQ(r.OutputWidth, RenderDevice::Instance()->GetOutputDevice()->GetWidth()) << r.Why;
        EXPECT_EQ(r.Expected, Components(GameState::CalcLetterbox())) << r.Why;
    }
}

TEST_F(LetterboxScreenTest, LetterboxingSetsAndRestoresTheScreenRatios) {
    SetOutput(SC_ASPECT_RATIO_4x3, 712, 480);
    ScreenUtils::Init();
    gametest::PlainState state;
    state.PreInit(nullptr);  // letterboxing on
    EXPECT_EQ((std::vector<int>{0, 60, 640, 360}), Components(state.GetLetterboxRect()));
    EXPECT_EQ(640, ScreenUtils::letterBoxWidth);
    EXPECT_EQ(360, ScreenUtils::letterBoxHeight);
    EXPECT_EQ(1.0f, ScreenUtils::viewToLetterBoxX);
    EXPECT_EQ(0.75f, ScreenUtils::viewToLetterBoxY);
    state.SetLetterboxing(false);
    EXPECT_EQ(480, ScreenUtils::letterBoxHeight);
    EXPECT_EQ(1.0f, ScreenUtils::viewToLetterBoxY);
    EXPECT_EQ((std::vector<int>{0, 60, 640, 360}), Components(state.GetLetterboxRect())) << "left as it was";
    state.PostExit();
}

// Drawing: shaders and Render3D up, default render states; pictures are
// painted with viewport clears so nothing but EndRender draws a quad.
class EndRenderTest : public LetterboxScreenTest {
protected:
    void SetUp() override {
        LetterboxScreenTest::SetUp();
        StartDrawing(false);
    }
    void TearDown() override {
        if (state.GetCamera2d() != nullptr) state.PostExit();
        StopDrawing(false);
        LetterboxScreenTest::TearDown();
    }
    static void Paint(unsigned x, unsigned y, unsigned w, unsigned h, ColorRGBA colour) {
        ViewPort(x, y, w, h, 0.0f, 1.0f).Bind();
        RenderDevice::Instance()->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, colour, 1.0f, 0);
    }
    static std::string Colour(u32 x, u32 y) {
        const GXColor c = GXHostReadEfbColor(x, y);
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    }

    gametest::PlainState state;
};

const std::string kBlack = "0,0,0";
const std::string kRed = "255,0,0";
const std::string kBlue = "0,0,255";

TEST_F(EndRenderTest, RedPictureOn4x3KeepsSixtyBlackRowsAboveAndBelow) {
    SetOutput(SC_ASPECT_RATIO_4x3, 712, 480);
    state.PreInit(nullptr);
    state.GetCamera2d()->Update(0.0f);
    Paint(0, 0, 640, 480, ColorRGBA(255, 0, 0, 255));
    state.EndRender();

    const u32 columns[] = {0, 1, 2, 160, 319, 320, 500, 637, 638, 639};
    for (u32 y = 0; y < 480; ++y) {
        const std::string expected = y < 60 || y >= 420 ? kBlack : kRed;
        for (u32 x : columns) ASSERT_EQ(expected, Colour(x, y)) << "x " << x << " y " << y;
    }
    for (u32 y : {59u, 60u, 419u, 420u}) {
        const std::string expected = y == 59 || y == 420 ? kBlack : kRed;
        for (u32 x = 0; x < 640; ++x) ASSERT_EQ(expected, Colour(x, y)) << "x " << x << " y " << y;
    }

    // The presented frame shows the same bands (through the video's YUV; the
    // copy-out's vertical filter blends the rows next to an edge).
    RenderDevice::Instance()->GetBackBuffer()->Present();
    std::vector<u8> rgb(640 * 480 * 3);
    VIHostXfbToRGB(static_cast<const u8*>(VIGetNextFrameBuffer()), 640, 480, rgb.data());
    for (u32 y : {0u, 57u, 62u, 240u, 417u, 422u, 479u}) {
        const u8* p = &rgb[(y * 640 + 320) * 3];
        const bool red = y >= 60 && y < 420;
        EXPECT_EQ(red, p[0] > 200 && p[1] < 40 && p[2] < 40) << "row " << y << ": " << int(p[0]) << "," << int(p[1])
                                                           << "," << int(p[2]);
        EXPECT_EQ(!red, p[0] < 40 && p[1] < 40 && p[2] < 40) << "row " << y;
    }
}

// Top left quarter red, the rest blue: the squeezed copy keeps its way up
// and its way round; bars left and right on a 2.5 output (x 92, width 454).
TEST_F(EndRenderTest, WideOutputGetsBarsLeftAndRightWithThePictureUpright) {
    SetOutput(SC_ASPECT_RATIO_16x9, 1000, 480);
    state.PreInit(nullptr);
    state.GetCamera2d()->Update(0.0f);
    Paint(0, 0, 640, 480, ColorRGBA(0, 0, 255, 255));
    Paint(0, 0, 320, 240, ColorRGBA(255, 0, 0, 255));
    state.EndRender();

    struct row {
        u32 X, Y;
        const std::string& Expected;
    };
    const row rows[] = {
        {0, 0, kBlack},    {91, 240, kBlack}, {546, 240, kBlack}, {639, 479, kBlack},
        {92, 0, kRed},     {316, 236, kRed},  {325, 0, kBlue},    {92, 245, kBlue},
        {545, 479, kBlue}, {545, 0, kBlue},
    };
    for (const row& r : rows) EXPECT_EQ(r.Expected, Colour(r.X, r.Y)) << "x " << r.X << " y " << r.Y;
}

TEST_F(EndRenderTest, WithoutLetterboxingThePictureStaysAsDrawn) {
    SetOutput(SC_ASPECT_RATIO_4x3, 712, 480);
    state.PreInit(nullptr);
    state.SetLetterboxing(false);
    Paint(0, 0, 640, 480, ColorRGBA(255, 0, 0, 255));
    state.EndRender();
    for (u32 y : {0u, 59u, 240u, 420u, 479u}) EXPECT_EQ(kRed, Colour(320, y)) << "row " << y;
}

}  // namespace
