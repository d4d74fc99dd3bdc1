// The loading indicator's place for each output shape, its frame stepping
// and cells, and the layout rules of Align2d worked by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/device/BackBuffer.h"
#include "engine/device/DeviceTestSupport.h"
#include "engine/device/OutputDevice.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureImpl.h"
#include "game/screen/Align2d.h"
#include "platform/gx/GXHost.h"
#include "game/screen/LoadingScreen.h"
#include "game/screen/ScreenUtils.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"

namespace {

void ExpectRect(const IRect& r, s32 x, s32 y, s32 w, s32 h, const char* what) {
    EXPECT_EQ(r.x, x) << what;
    EXPECT_EQ(r.y, y) << what;
    EXPECT_EQ(r.width, w) << what;
    EXPECT_EQ(r.height, h) << what;
}

// A progressive 640 x 480 back buffer; the output is the video width times
// the pixel ratio (0.9 on 4:3, 1.2 on 16:9), the video width set per case.
class IndicatorTest : public devicetest::DeviceTest {
protected:
    void Configure() override {
        SCHostSetProgressiveMode(1);
        VIHostSetDTVStatus(1);
    }
    // The output size is derived, so the render mode's new width counts only once UpdateDimensions
    // has run. The aspect ratio enters there too and has to be set beforehand: 712 on 4:3 gives
    // 640.8, cut to 640.
    void SetVideoWidth(u16 width) {
        RenderDevice* device = RenderDevice::Instance();
        device->GetRenderMode()->viWidth = width;
        device->GetRenderMode()->viHeight = 480;
        device->GetOutputDevice()->UpdateDimensions();
    }
};

// The other tests' expected numbers rest on this size, so a wrong device setup shows up here by
// itself.
TEST_F(IndicatorTest, BackBufferIsProgressive640x480) {
    const BackBuffer* backBuffer = RenderDevice::Instance()->GetBackBuffer();
    ASSERT_EQ(backBuffer->GetWidth(), 640u);
    ASSERT_EQ(backBuffer->GetHeight(), 480u);
}

TEST_F(IndicatorTest, RectangleFollowsTheOutputShape) {
    struct row {
        u8 Aspect;
        u16 VideoWidth;
        u32 OutputWidth;
        IRect Expected;
    };
    // The frame stays square on the output and is squeezed in back buffer pixels. At 768 wide it
    // is 128 x 640 / 768 = 106.67, cut to 106, and starts at 320 - 53 = 267. At 576 the height
    // gives way instead: 128 x 576 / 640 = 115.2, cut to 115, starting at 240 - 57 = 183.
    const row rows[] = {
        {SC_ASPECT_RATIO_4x3, 712, 640, {256, 176, 128, 128}},  // 712 x 0.9 = 640.8
        {SC_ASPECT_RATIO_16x9, 640, 768, {267, 176, 106, 128}},
        {SC_ASPECT_RATIO_4x3, 640, 576, {256, 183, 128, 115}},
    };
    for (const row& r : rows) {
        SCHostSetAspectRatio(r.Aspect);
        SetVideoWidth(r.VideoWidth);
        // Stops at a wrong output size, which would otherwise look like a layout error. Init comes
        // after it because the rectangle is worked out there.
        ASSERT_EQ(RenderDevice::Instance()->GetOutputDevice()->GetWidth(), r.OutputWidth);
        LoadingScreen screen;
        screen.Init(nullptr);
        ExpectRect(screen.GetRect(), r.Expected.x, r.Expected.y, r.Expected.width, r.Expected.height, "output");
        EXPECT_EQ(screen.GetFrame(), 0);
        screen.Exit();
    }
}

TEST_F(IndicatorTest, NoOutputSizeLeavesTheWindowAtTheBackBuffer) {
    // 0.9 or 1.2 times one pixel is cut to 0 or 1, a size with no usable shape.
    SetVideoWidth(1);
    ASSERT_LE(RenderDevice::Instance()->GetOutputDevice()->GetWidth(), 1u);
    // The window is static and keeps what an earlier test set; clearing it shows that the
    // rectangle below comes from Init's own fallback.
    Align2d::SetOutputWindow(0, 0);
    LoadingScreen screen;
    screen.Init(nullptr);
    ExpectRect(screen.GetRect(), 256, 176, 128, 128, "output of width 1");
    EXPECT_FALSE(std::isnan(Align2d::correctionRatio.x));
    EXPECT_FALSE(std::isnan(Align2d::correctionRatio.y));
    screen.Exit();
}

TEST_F(IndicatorTest, SquareOutputKeepsTheFrameSquare) {
    // The rule itself, with the window the size of the back buffer.
    Align2d::SetOutputWindow(640, 480);
    Align2d::SetReferenceScreen(640.0f, 480.0f, 640.0f, 480.0f);
    // Fields in order: x rule, y rule, width rule, height rule, correction. With equal window and
    // back buffer the correction is 1, which leaves (640 - 128) / 2 = 256 and (480 - 128) / 2 =
    // 176.
    Align2d::Specifier centred{Align2d::COORD_CENTER, Align2d::COORD_CENTER, Align2d::SIZE_KEEP, Align2d::SIZE_KEEP,
                               true};
    ExpectRect(centred.Apply(IRect(0, 0, 128, 128)), 256, 176, 128, 128, "640 x 480");
}

TEST_F(IndicatorTest, ScreenUtilsStartAtTheBackBuffer) {
    // A value Init has to overwrite, so the 1.0 below can't be a leftover.
    ScreenUtils::viewToLetterBoxX = 0.5f;
    ScreenUtils::Init();
    EXPECT_EQ(ScreenUtils::viewPortWidth, 640);
    EXPECT_EQ(ScreenUtils::viewPortHeight, 480);
    EXPECT_EQ(ScreenUtils::letterBoxWidth, 640);
    EXPECT_EQ(ScreenUtils::letterBoxHeight, 480);
    EXPECT_EQ(ScreenUtils::viewToLetterBoxX, 1.0f);
    EXPECT_EQ(ScreenUtils::viewToLetterBoxY, 1.0f);
}

TEST_F(IndicatorTest, FramesStepOncePerSixtyMilliseconds) {
    LoadingScreen screen;
    screen.SetEnabled(true);
    // Far more than one frame's time: a screen that counted it would leave -1.
    screen.Update(1.0f);
    EXPECT_EQ(screen.GetFrame(), -1) << "nothing before Init";
    screen.Init(nullptr);
    screen.SetEnabled(false);
    screen.Update(1.0f);
    EXPECT_EQ(screen.GetFrame(), 0) << "nothing while disabled";
    screen.SetEnabled(true);
    screen.Update(0.2f);
    EXPECT_EQ(screen.GetFrame(), 1) << "one step per update at most";
    // 0.2 leaves 0.02; 0.03 more is 0.05: not yet; 0.02 more passes 0.06.
    screen.Update(0.03f);
    EXPECT_EQ(screen.GetFrame(), 1);
    screen.Update(0.02f);
    EXPECT_EQ(screen.GetFrame(), 2);
    // The step before left 0.07 - 0.06 = 0.01. Each 0.061 adds 0.001 to the rest, which reaches
    // 0.018 after eight, so each update makes just one step: 2 + 8 = 10.
    for (int i = 0; i < 8; ++i) screen.Update(0.061f);
    EXPECT_EQ(screen.GetFrame(), 10);
    screen.Update(0.061f);
    EXPECT_EQ(screen.GetFrame(), 0) << "eleven frames, then round again";
    screen.Exit();
}

// Drawing: a 16 x 12 RGBA8 sheet whose 4 x 4 tiles are the cells, each its
// own colour, so the picture shows which cell was drawn and where.
class IndicatorDrawTest : public IndicatorTest {
protected:
    // The order matters: the device from the base first, then shaders and renderer, then the
    // camera and states that use them. TearDown takes them down again before the device goes.
    // Culling is off so the quad shows whichever way it winds.
    void SetUp() override {
        IndicatorTest::SetUp();
        ShaderManager::Instance()->Init();
        Render3D::Init();
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        cullOff.Set(RenderState::CullMode, 0);
        SCHostSetAspectRatio(SC_ASPECT_RATIO_4x3);
        SetVideoWidth(712);  // output 640 x 480: the frame is 128 x 128 at (256, 176)
        sheet = new TextureBase<TextureImpl>(16, 12, TEXTURE_FORMAT_RGBA8, 1, 0);
        sheet->GetImpl()->LockAllLevels(TEXTURE_LOCK_WRITE);
        u8* tiles = sheet->GetImpl()->GetLockedData();
        for (int cell = 0; cell < 12; ++cell) {
            // One cell is one 4 x 4 block of 64 bytes, and blocks run left to right, then down:
            // cell 5 starts at byte 320, second row, second column. There are twelve blocks for
            // eleven frames, so the last is not shown.
            u8* tile = tiles + cell * 64;  // 16 AR pairs, then 16 GB pairs
            for (int i = 0; i < 16; ++i) {
                tile[i * 2] = 255;
                tile[i * 2 + 1] = Red(cell);
                tile[32 + i * 2] = 40;
                tile[32 + i * 2 + 1] = 0;
            }
        }
        sheet->GetImpl()->Unlock(0);
    }
    void TearDown() override {
        sheet->RemoveReference();
        cullOff.Reset();
        RenderEngine::Instance()->PopCamera();
        delete camera;
        Render3D::Exit();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        IndicatorTest::TearDown();
    }
    // Runs from 20 to 240 for cells 0 to 11: it fits a byte, differs from cell to cell and is not
    // the 0 of the clear colour.
    static u8 Red(int cell) { return u8(20 + cell * 20); }
    // Clears to black, draws, and reads the middle and a point left of the frame.
    void Draw(const LoadingScreen& screen, u8& middle, u8& outside) {
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
        screen.Render2d();
        // The frame covers x 256 to 383, so 320 is inside it and 250 lies six pixels to its left.
        middle = GXHostReadEfbColor(320, 240).r;
        outside = GXHostReadEfbColor(250, 240).r;
    }

    OrthogonalCamera* camera = nullptr;
    RenderStatesBuffer cullOff;
    TextureBase<TextureImpl>* sheet = nullptr;
};

TEST_F(IndicatorDrawTest, DrawsTheCurrentCellOverItsRectangle) {
    LoadingScreen screen;
    screen.SetEnabled(true);
    u8 middle = 1, outside = 1;
    Draw(screen, middle, outside);
    EXPECT_EQ(0, middle) << "nothing before Init";

    screen.Init(sheet);
    // One reference is the fixture's, the other was taken by Init and is given back by Exit.
    EXPECT_EQ(2, sheet->GetReferenceCount());
    const s32 depth = RenderStatesStack::GetDepth();
    ExpectRect(screen.GetRect(), 256, 176, 128, 128, "640 x 480");
    Draw(screen, middle, outside);
    EXPECT_EQ(Red(0), middle);
    EXPECT_EQ(0, outside);
    screen.Update(0.07f);
    Draw(screen, middle, outside);
    EXPECT_EQ(Red(1), middle);
    // Each 0.07 leaves 0.01 more behind, 0.05 by the end, still under a frame's 0.06: four updates
    // are four steps, from cell 1 to 5.
    for (int i = 0; i < 4; ++i) screen.Update(0.07f);
    Draw(screen, middle, outside);
    EXPECT_EQ(Red(5), middle) << "second row, second column";
    EXPECT_EQ(depth, RenderStatesStack::GetDepth()) << "every pushed state popped";

    screen.SetEnabled(false);
    Draw(screen, middle, outside);
    EXPECT_EQ(0, middle) << "nothing while disabled";
    screen.Exit();
    EXPECT_EQ(1, sheet->GetReferenceCount());
}

TEST(LoadingScreenUvTest, CellsOfTheSheet) {
    LoadingScreen screen;
    struct row {
        unsigned Frame;
        float U, V;
    };
    // Four columns by three rows: column = frame % 4, row = frame / 4. Frame 5 is column 1, row 1,
    // so (0.25, 1/3). The cells can be asked for without Init, as they follow from the frame
    // number.
    const row rows[] = {{0, 0.0f, 0.0f}, {3, 0.75f, 0.0f}, {5, 0.25f, 1.0f / 3.0f}, {10, 0.5f, 2.0f / 3.0f}};
    for (const row& r : rows) {
        FRect uv;
        screen.GetUvsForFrame(r.Frame, uv);
        EXPECT_FLOAT_EQ(uv.x, r.U) << r.Frame;
        EXPECT_FLOAT_EQ(uv.y, r.V) << r.Frame;
        EXPECT_FLOAT_EQ(uv.width, 0.25f) << r.Frame;
        EXPECT_FLOAT_EQ(uv.height, 1.0f / 3.0f) << r.Frame;
    }
}

// Reference 854 x 480 shown on 640 x 480 (scale 0.749415, 1), back buffer
// 640 x 480 and window 768 x 480: correction (0.833333, 1).
class Align2dRulesTest : public IndicatorTest {
protected:
    void SetUp() override {
        IndicatorTest::SetUp();
        Align2d::SetOutputWindow(768, 480);
        Align2d::SetReferenceScreen(854.0f, 480.0f, 640.0f, 480.0f);
    }
};

TEST_F(Align2dRulesTest, SizeRules) {
    const float sx = 640.0f / 854.0f;
    const float other = 50.0f;
    struct row {
        Align2d::SizeAlign Rule;
        Align2d::Dimension Dim;
        float Expected;  // for the span 10 .. 110
    };
    // The smaller scale is sx and the bigger 1, whatever the axis, so UNIFORM_SMALL shrinks even
    // the vertical span. The full-size rules with kept aspect use the other axis's length of 50:
    // 480 x 100 / 50 = 960. A number outside the rules, 9, leaves the length at 100.
    const row rows[] = {
        {Align2d::SIZE_KEEP, Align2d::HORIZONTAL, 100.0f},
        {Align2d::SIZE_UNIFORM_SMALL, Align2d::VERTICAL, 100.0f * sx},
        {Align2d::SIZE_UNIFORM_BIG, Align2d::HORIZONTAL, 100.0f},
        {Align2d::SIZE_SCALE, Align2d::HORIZONTAL, 100.0f * sx},
        {Align2d::SIZE_SCALE, Align2d::VERTICAL, 100.0f},
        {Align2d::SIZE_FULL_CORRECTED, Align2d::HORIZONTAL, 768.0f},
        {Align2d::SIZE_FULL_CORRECTED, Align2d::VERTICAL, 480.0f},
        {Align2d::SIZE_SCALE_HORIZONTAL, Align2d::VERTICAL, 100.0f * sx},
        {Align2d::SIZE_SCALE_VERTICAL, Align2d::HORIZONTAL, 100.0f},
        {Align2d::SIZE_FULL_HEIGHT_KEEP_ASPECT, Align2d::VERTICAL, 480.0f},
        {Align2d::SIZE_FULL_HEIGHT_KEEP_ASPECT, Align2d::HORIZONTAL, 480.0f * 100.0f / 50.0f},
        {Align2d::SIZE_FULL_WIDTH_KEEP_ASPECT, Align2d::HORIZONTAL, 768.0f},
        {Align2d::SIZE_FULL_WIDTH_KEEP_ASPECT, Align2d::VERTICAL, 768.0f * 100.0f / 50.0f},
        {Align2d::SizeAlign(9), Align2d::HORIZONTAL, 100.0f},
    };
    for (const row& r : rows) {
        EXPECT_NEAR(Align2d::ConvertSize(10.0f, 110.0f, r.Dim, r.Rule, &other), r.Expected, 1e-3f)
            << "rule " << int(r.Rule) << " axis " << int(r.Dim);
    }
}

TEST_F(Align2dRulesTest, CoordRules) {
    const float sx = 640.0f / 854.0f;
    struct row {
        Align2d::CoordAlign Rule;
        Align2d::SizeAlign SizeRule;
        float Expected;  // x = 100, right edge 200 on the 854-wide reference
    };
    // The far-edge rules keep the gap to the right edge, 854 - 200 = 654, plain or scaled: 640 -
    // 654 - 100 = -114 for the plain one. CORRECTED_EDGE gives 320 - 320 / 0.8333 = -64, the place
    // that lands on x = 0 once corrected. Rule 8 is outside the list and leaves x alone.
    const row rows[] = {
        {Align2d::COORD_KEEP, Align2d::SIZE_KEEP, 100.0f},
        {Align2d::COORD_FAR_EDGE, Align2d::SIZE_KEEP, 640.0f - 654.0f - 100.0f},
        {Align2d::COORD_SCALE, Align2d::SIZE_KEEP, 100.0f * sx},
        {Align2d::COORD_SCALE_UNIFORM_SMALL, Align2d::SIZE_KEEP, 100.0f * sx},
        {Align2d::COORD_FAR_EDGE_SCALED, Align2d::SIZE_SCALE, 640.0f - 654.0f * sx - 100.0f * sx},
        {Align2d::COORD_FAR_EDGE_UNIFORM_SMALL, Align2d::SIZE_KEEP, 640.0f - 654.0f * sx - 100.0f},
        {Align2d::COORD_CENTER, Align2d::SIZE_KEEP, 320.0f - 50.0f},
        {Align2d::COORD_CORRECTED_EDGE, Align2d::SIZE_KEEP, 320.0f - 320.0f / (640.0f / 768.0f)},
        {Align2d::CoordAlign(8), Align2d::SIZE_KEEP, 100.0f},
    };
    for (const row& r : rows) {
        float end = 200.0f;
        Align2d::SizeAlign sizeRule = r.SizeRule;
        const float other = 10.0f;
        EXPECT_NEAR(Align2d::ConvertCoord(100.0f, Align2d::HORIZONTAL, r.Rule, &end, &sizeRule, &other), r.Expected,
                    1e-3f)
            << "rule " << int(r.Rule);
    }
}

TEST_F(Align2dRulesTest, ApplyScalesThenCorrectsAroundTheCentre) {
    // Far-edge alignment, sizes scaled (sx = 0.749415): x = 640 - 654 sx - 100 sx
    // = 74.94 -> 74, width 74.94 -> 74; y, height unchanged. Corrected around 320:
    // left 320 + 0.8333 (74 - 320) = 115, right 320 + 0.8333 (148 - 320) = 176.67,
    // width 61.67 -> 61.
    Align2d::Specifier spec{Align2d::COORD_FAR_EDGE_SCALED, Align2d::COORD_KEEP, Align2d::SIZE_SCALE,
                            Align2d::SIZE_KEEP, false};
    ExpectRect(spec.Apply(IRect(100, 20, 100, 40)), 74, 20, 74, 40, "uncorrected");
    // Just the flag changes, so the difference between the two results is the correction.
    spec.correct = true;
    ExpectRect(spec.Apply(IRect(100, 20, 100, 40)), 115, 20, 61, 40, "corrected");
}

}  // namespace
