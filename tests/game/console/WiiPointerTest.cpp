// The pointer: positions from the remotes' aim inputs (a scripted remote
// mapper answers them), the letterbox and view corrections, and the cursor
// drawn on the graphics stand-in at its reference size with alpha test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/input/InputController.h"
#include "engine/device/DeviceTestSupport.h"
#include "engine/device/RenderStatesStack.h"
#include "engine/device/ViewPort.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureImpl.h"
#include "game/console/WiiPointer.h"
#include "game/screen/ScreenUtils.h"
#include "platform/gx/GXHost.h"
#include "base/input/GamepadInputWii.h"
#include "platform/wpad/KPAD.h"
#include "platform/wpad/WPADHost.h"

namespace {

// Raw ids of the default mapper, written out by hand.
constexpr unsigned kAimX = 0x4003412E, kAimY = 0x4003412F, kAimDeltaX = 0x40034130, kAimDeltaY = 0x40034131;

// Answers the remotes' group per player from a table (0 for ids not set).
class AimRemote : public InputMapper {
public:
    // Claims the ids whose upper 16 bits are 0x4003, so kAimX (0x4003412E) is looked up and any id
    // of another group gets NOT_HANDLED. A player who was never aimed reads 0, which the pointer
    // maps to the centre of the view.
    float ReadInput(unsigned id, int player, int) override {
        if ((id >> 16) != 0x4003) return NOT_HANDLED;
        auto it = values.find({id, player});
        return it != values.end() ? it->second : 0.0f;
    }
    // Overwrites all four inputs of the player: leaving out dx and dy sets the movement back to 0
    // rather than keeping the earlier one. The values stay until the next call, so several updates
    // can read the same aim.
    void Aim(int player, float x, float y, float dx = 0.0f, float dy = 0.0f) {
        values[{kAimX, player}] = x;
        values[{kAimY, player}] = y;
        values[{kAimDeltaX, player}] = dx;
        values[{kAimDeltaY, player}] = dy;
    }
    // Keyed by raw input id and player, so one table serves all four remotes.
    std::map<std::pair<unsigned, int>, float> values;
};

// Saves and restores every static the pointer and the screen factors keep.
class WiiPointerState {
public:
    // The copies are taken on construction. As a fixture member this object is built before SetUp
    // changes the statics and destroyed after TearDown, so the restore comes last.
    WiiPointerState()
        : enabled(WiiPointer::isEnabled),
          backWidth(WiiPointer::backBufferWidth),
          backHeight(WiiPointer::backBufferHeight),
          letterBoxX(ScreenUtils::viewToLetterBoxX),
          letterBoxY(ScreenUtils::viewToLetterBoxY),
          refX(ScreenUtils::refToViewX),
          refY(ScreenUtils::refToViewY) {}
    ~WiiPointerState() {
        WiiPointer::isEnabled = enabled;
        WiiPointer::backBufferWidth = backWidth;
        WiiPointer::backBufferHeight = backHeight;
        ScreenUtils::viewToLetterBoxX = letterBoxX;
        ScreenUtils::viewToLetterBoxY = letterBoxY;
        ScreenUtils::refToViewX = refX;
        ScreenUtils::refToViewY = refY;
        // The aim arrays are zeroed instead of restored. An update can leave old positions in
        // place (pointer disabled, input off), so values left here would show up in a later test.
        for (int c = 0; c < 4; ++c) {
            WiiPointer::aimPosition[c] = WiiPointer::normalizedAimPosition[c] = WiiPointer::aimDelta[c] = Vector2();
        }
    }

private:
    bool enabled;
    int backWidth, backHeight;
    float letterBoxX, letterBoxY, refX, refY;
};

// Aim values go through the real input controller into WiiPointer::Update. With a 640 x 480 view,
// an equal back buffer and letterbox factors of 1 as the start, a test changes just the factor it
// is about.
class WiiPointerUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        remote = new AimRemote();
        // The name "aaa" is the handle for this mapper: TearDown unregisters by it and the
        // input-off test switches it with SetEnabled, so all of them must agree.
        InputController::Instance()->RegisterInputMapper("aaa", remote);
        // The engine is shared by the whole program and its list is about to hold the address of a
        // fixture member. TearDown must put the old list back before the fixture dies, or the
        // engine keeps a dangling view.
        savedViews = RenderEngine::Instance()->renderViews;
        savedIndex = RenderEngine::Instance()->currentViewIndex;
        SetView(640, 480);
        RenderEngine::Instance()->renderViews.assign(1, &view);
        RenderEngine::Instance()->currentViewIndex = 0;
        WiiPointer::backBufferWidth = 640;
        WiiPointer::backBufferHeight = 480;
        ScreenUtils::viewToLetterBoxX = ScreenUtils::viewToLetterBoxY = 1.0f;
        WiiPointer::isEnabled = true;
    }
    void TearDown() override {
        RenderEngine::Instance()->renderViews = savedViews;
        RenderEngine::Instance()->currentViewIndex = savedIndex;
        InputController::Instance()->UnregisterInputMapper("aaa");
    }
    // Changes the port in place and points the view at it, so a view already in the engine's list
    // takes the new size without being registered again. The back buffer size is left alone, which
    // is how a test makes the two differ.
    void SetView(unsigned width, unsigned height) {
        viewPort = ViewPort(0, 0, width, height, 0.0f, 1.0f);
        view.viewPort = &viewPort;
    }

    WiiPointerState saved;
    AimRemote* remote = nullptr;
    ViewPort viewPort{0, 0, 640, 480, 0.0f, 1.0f};
    RenderView view;
    std::vector<RenderView*> savedViews;
    u32 savedIndex = 0;
};

TEST_F(WiiPointerUpdateTest, EachRemoteGetsItsOwnPositionsAndMovement) {
    remote->Aim(0, 0.0f, 0.0f, 0.125f, -0.25f);
    remote->Aim(1, -1.0f, -1.0f);
    remote->Aim(2, 1.0f, 1.0f);
    remote->Aim(3, 0.5f, -0.5f);
    WiiPointer::Update();
    struct Row {
        int controller;
        float px, py;
    };
    // Each pixel is (aim + 1) / 2 of the view's size. For controller 3, 0.5 gives 1.5 / 2 * 640 =
    // 480 and -0.5 gives 0.5 / 2 * 480 = 120.
    for (const Row& r : {Row{0, 320.0f, 240.0f}, Row{1, 0.0f, 0.0f}, Row{2, 640.0f, 480.0f}, Row{3, 480.0f, 120.0f}}) {
        EXPECT_FLOAT_EQ(r.px, WiiPointer::aimPosition[r.controller].x) << r.controller;
        EXPECT_FLOAT_EQ(r.py, WiiPointer::aimPosition[r.controller].y) << r.controller;
    }
    EXPECT_FLOAT_EQ(0.5f, WiiPointer::GetNormalizedAimPosition(3).x);
    // Movement is passed on as the remote reports it, not scaled to pixels. Controller 3 was aimed
    // without movement and must not pick up that of controller 0.
    EXPECT_FLOAT_EQ(0.125f, WiiPointer::aimDelta[0].x);
    EXPECT_FLOAT_EQ(-0.25f, WiiPointer::aimDelta[0].y);
    EXPECT_FLOAT_EQ(0.0f, WiiPointer::aimDelta[3].x);
}

TEST_F(WiiPointerUpdateTest, PointerSmoothingIsSetForEveryRemoteEachFrame) {
    // The remotes' layer goes with the stand-in: a later Init must start it again.
    GamepadInputWii::AtExit();
    WPADHostReset();
    // Start values that differ from the expected 0.05 and 0.9, so the checks pass only if Update
    // itself wrote the parameters for each of the four remotes.
    for (int c = 0; c < 4; ++c) KPADSetPosParam(c, 0.5f, 0.5f);
    WiiPointer::Update();
    for (int c = 0; c < 4; ++c) {
        float radius = 0.0f, sensitivity = 0.0f;
        KPADGetPosParam(c, &radius, &sensitivity);
        EXPECT_FLOAT_EQ(0.05f, radius) << c;
        EXPECT_FLOAT_EQ(0.9f, sensitivity) << c;
    }
    // Done again so that the next test finds neither a started remote layer nor the parameters
    // written here.
    GamepadInputWii::AtExit();
    WPADHostReset();
}

// A picture letterboxed to 0.75 of the height: the remote's 0.6 is 0.8 of the
// letterboxed picture. A view half the back buffer's width halves the factor.
TEST_F(WiiPointerUpdateTest, LetterboxAndViewCorrectTheNormalisedPosition) {
    // Only the height is corrected: 0.6 / 0.75 = 0.8, and the pixel follows from the corrected
    // value, (0.8 + 1) / 2 * 480 = 432. The x factor is still 1, so 0.3 passes unchanged.
    ScreenUtils::viewToLetterBoxY = 0.75f;
    remote->Aim(0, 0.3f, 0.6f);
    WiiPointer::Update();
    EXPECT_FLOAT_EQ(0.3f, WiiPointer::normalizedAimPosition[0].x);
    EXPECT_FLOAT_EQ(0.8f, WiiPointer::normalizedAimPosition[0].y);
    EXPECT_FLOAT_EQ(432.0f, WiiPointer::aimPosition[0].y);

    // Back to 1 so that the second half sees the view correction alone: 320 / 640 = 0.5, and 0.25
    // / 0.5 = 0.5.
    ScreenUtils::viewToLetterBoxY = 1.0f;
    SetView(320, 480);
    remote->Aim(0, 0.25f, 0.0f);
    WiiPointer::Update();
    EXPECT_FLOAT_EQ(0.5f, WiiPointer::normalizedAimPosition[0].x);
    EXPECT_FLOAT_EQ(240.0f, WiiPointer::aimPosition[0].x) << "(0.5 + 1) / 2 of a 320-wide view";
}

TEST_F(WiiPointerUpdateTest, ZeroFactorsKeepTheRawAim) {
    remote->Aim(0, 0.3f, -0.4f);
    struct Row {
        const char* what;
        float letterBoxX, letterBoxY;
        unsigned viewWidth, viewHeight;
        int backWidth, backHeight;
    };
    // Each row zeroes one pair of sizes or factors and keeps the others usable. Correcting by such
    // a zero would give infinity or NaN, so the aim has to come through as read.
    const Row rows[] = {
        {"no letterbox", 0.0f, 0.0f, 640, 480, 640, 480},
        {"empty view", 1.0f, 1.0f, 0, 0, 640, 480},
        {"no back buffer", 1.0f, 1.0f, 640, 480, 0, 0},
    };
    for (const Row& r : rows) {
        // Every row sets all the factors and sizes again, so nothing carries over from the row
        // before.
        ScreenUtils::viewToLetterBoxX = r.letterBoxX;
        ScreenUtils::viewToLetterBoxY = r.letterBoxY;
        SetView(r.viewWidth, r.viewHeight);
        WiiPointer::backBufferWidth = r.backWidth;
        WiiPointer::backBufferHeight = r.backHeight;
        WiiPointer::Update();
        EXPECT_FLOAT_EQ(0.3f, WiiPointer::normalizedAimPosition[0].x) << r.what;
        EXPECT_FLOAT_EQ(-0.4f, WiiPointer::normalizedAimPosition[0].y) << r.what;
        // Only finiteness is asked of the pixels, because their value depends on the view's size,
        // which is 0 x 0 in one row.
        EXPECT_TRUE(std::isfinite(WiiPointer::aimPosition[0].x)) << r.what;
        EXPECT_TRUE(std::isfinite(WiiPointer::aimPosition[0].y)) << r.what;
    }
}

// While a state is prepared the stack switches the input off: the aim then
// reads 0, which is no place of the remote. The pointer keeps where it was
// (not the centre) without movement, and follows the remote again after.
TEST_F(WiiPointerUpdateTest, ARemoteWhoseInputIsOffKeepsItsPlaceWithoutMovement) {
    // The first update gives the pointer a known place away from the centre: (480, 120). A fall
    // back to the centre would read (320, 240) and be noticed.
    remote->Aim(0, 0.5f, -0.5f, 0.25f, 0.25f);
    WiiPointer::Update();
    InputController::Instance()->SetEnabled("aaa", false);
    // The remote moves while its input is off. Neither this aim nor its movement may appear until
    // the input is switched on again.
    remote->Aim(0, -0.75f, 0.75f, 0.5f, 0.5f);
    WiiPointer::Update();
    EXPECT_FLOAT_EQ(0.5f, WiiPointer::normalizedAimPosition[0].x);
    EXPECT_FLOAT_EQ(-0.5f, WiiPointer::normalizedAimPosition[0].y);
    EXPECT_FLOAT_EQ(480.0f, WiiPointer::aimPosition[0].x);
    EXPECT_FLOAT_EQ(120.0f, WiiPointer::aimPosition[0].y);
    EXPECT_FLOAT_EQ(0.0f, WiiPointer::aimDelta[0].x);
    EXPECT_FLOAT_EQ(0.0f, WiiPointer::aimDelta[0].y);

    InputController::Instance()->SetEnabled("aaa", true);
    // No new aim is needed, as the table still holds the one set while the input was off: (-0.75 +
    // 1) / 2 * 640 = 80 and (0.75 + 1) / 2 * 480 = 420.
    WiiPointer::Update();
    EXPECT_FLOAT_EQ(80.0f, WiiPointer::aimPosition[0].x);
    EXPECT_FLOAT_EQ(420.0f, WiiPointer::aimPosition[0].y);
    EXPECT_FLOAT_EQ(0.5f, WiiPointer::aimDelta[0].x);
}

TEST_F(WiiPointerUpdateTest, DisabledPointerLeavesThePositionsAlone) {
    WiiPointer::isEnabled = false;
    // Marker values in three arrays and for three controllers. An update that ran would overwrite
    // them: controller 0 would land on (0, 0), and the unaimed ones would read 0.
    WiiPointer::aimPosition[0] = Vector2(7.0f, 8.0f);
    WiiPointer::normalizedAimPosition[1] = Vector2(0.5f, 0.5f);
    WiiPointer::aimDelta[2] = Vector2(1.0f, 2.0f);
    remote->Aim(0, -1.0f, -1.0f, 3.0f, 3.0f);
    WiiPointer::Update();
    EXPECT_FLOAT_EQ(7.0f, WiiPointer::aimPosition[0].x);
    EXPECT_FLOAT_EQ(0.5f, WiiPointer::normalizedAimPosition[1].y);
    EXPECT_FLOAT_EQ(2.0f, WiiPointer::aimDelta[2].y);
}

TEST_F(WiiPointerUpdateTest, WithoutARenderViewTheBackBufferIsTheView) {
    // The current index is still 0 while the list is empty, so Update must not use it to fetch a
    // view. The size then comes from the back buffer: 1.5 / 2 * 640 = 480 and 1.5 / 2 * 480 = 360.
    RenderEngine::Instance()->renderViews.clear();
    remote->Aim(0, 0.5f, 0.5f);
    WiiPointer::Update();
    EXPECT_FLOAT_EQ(480.0f, WiiPointer::aimPosition[0].x);
    EXPECT_FLOAT_EQ(360.0f, WiiPointer::aimPosition[0].y);
}

// The cursor on the 640 x 480 back buffer: a 32 x 32 white picture, opaque
// except its bottom-left 12 x 16 texels (alpha 0, still white).
class WiiPointerRenderTest : public devicetest::OrthoScreenTest {
protected:
    void SetUp() override {
        OrthoScreenTest::SetUp();
        cursor = new TextureBase<TextureImpl>(32, 32, TEXTURE_FORMAT_RGBA8, 1, 0);
        cursor->GetImpl()->LockAllLevels(TEXTURE_LOCK_WRITE);
        u8* tiles = cursor->GetImpl()->GetLockedData();
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Tiles hold 4 x 4 texels in 64 bytes, eight tiles to a row. Texel (13, 18) lies
                // in tile 4 * 8 + 3 = 35, at byte 2240; inside it i = 2 * 4 + 1 = 9, so its alpha
                // is byte 2258, red 2259, green 2290 and blue 2291.
                u8* tile = tiles + ((y / 4) * 8 + x / 4) * 64;  // 16 AR pairs, then 16 GB pairs
                const int i = (y % 4) * 4 + x % 4;
                // The transparent corner keeps its white colour, so a pixel there stays dark only
                // if alpha rejects it.
                tile[i * 2] = y >= 16 && x < 12 ? 0 : 255;
                tile[i * 2 + 1] = 255;
                tile[32 + i * 2] = 255;
                tile[32 + i * 2 + 1] = 255;
            }
        }
        cursor->GetImpl()->Unlock(0);
        WiiPointer::texturePointer = cursor;
        WiiPointer::texturePointerWidth = 32;
        WiiPointer::texturePointerHeight = 32;
        // As the application sets them for a 640 x 480 back buffer.
        ScreenUtils::refToViewX = 854.0f / 640.0f;
        ScreenUtils::refToViewY = 1.0f;
        WiiPointer::aimPosition[0] = Vector2(320.0f, 240.0f);
        // A second position well away from the first, so a cursor drawn for controller 1 would
        // light (100, 100).
        WiiPointer::aimPosition[1] = Vector2(100.0f, 100.0f);
        WiiPointer::isEnabled = true;
    }
    void TearDown() override {
        // The static is cleared before the reference is dropped, so the pointer never holds a
        // released picture. The base class goes last, since the texture was made after its SetUp.
        WiiPointer::texturePointer = nullptr;
        cursor->RemoveReference();
        OrthoScreenTest::TearDown();
    }
    // The picture is white, so the red channel is enough to tell drawn from not drawn.
    static bool Lit(u32 x, u32 y) { return GXHostReadEfbColor(x, y).r != 0; }

    WiiPointerState saved;
    TextureBase<TextureImpl>* cursor = nullptr;
};

// 32 / (854 / 640) = 23.98 wide: pixels 320..343 covered, 344 not; 32 high:
// rows 240..271.
TEST_F(WiiPointerRenderTest, CursorIsDrawnAtItsReferenceSizeWithAlphaTest) {
    // Taken before drawing: Render must leave the shared state stack as deep as it found it, or
    // its states would leak into whatever is drawn next.
    const s32 depth = RenderStatesStack::GetDepth();
    GXHostStartRecording();
    WiiPointer::Render();
    GXHostStopRecording();
    const std::vector<std::string> calls = GXHostTakeRecording();
    EXPECT_EQ(depth, RenderStatesStack::GetDepth()) << "the three states popped";
    const auto alpha = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("GXSetAlphaCompare(6, 128,", 0) == 0;  // greater or equal 128
    });
    const auto begin = std::find_if(calls.begin(), calls.end(),
                                    [](const std::string& call) { return call.rfind("GXBegin(", 0) == 0; });
    ASSERT_NE(calls.end(), begin) << "a quad drawn";
    EXPECT_NE(calls.end(), alpha) << "alpha test set";
    // A missing alpha call has already failed above without ending the test; comparing positions
    // then would only report the same failure twice.
    if (alpha != calls.end()) {
        EXPECT_LT(alpha, begin) << "before the quad";
    }

    EXPECT_TRUE(Lit(320, 240));
    EXPECT_TRUE(Lit(343, 245));
    EXPECT_FALSE(Lit(344, 245)) << "not 32 pixels wide";
    EXPECT_FALSE(Lit(319, 245));
    EXPECT_FALSE(Lit(330, 239));
    // Column 330 maps to about texel 14, right of the transparent corner, so the lowest rows can
    // be checked there.
    EXPECT_TRUE(Lit(330, 271)) << "32 rows";
    EXPECT_FALSE(Lit(330, 272));
    // Both points map to about texel column 3. Row 250 is texel row 10, above the transparent
    // corner, while row 265 is texel row 25, inside it.
    EXPECT_TRUE(Lit(322, 250)) << "opaque texels";
    EXPECT_FALSE(Lit(322, 265)) << "transparent texels dropped by the alpha test";
    EXPECT_FALSE(Lit(100, 100)) << "only controller 0's cursor";
}

TEST_F(WiiPointerRenderTest, NothingDrawnWhileDisabledOrWithoutAPicture) {
    WiiPointer::isEnabled = false;
    WiiPointer::Render();
    EXPECT_FALSE(Lit(330, 245));
    // Enabled again so that the missing picture is the only reason left for drawing nothing. The
    // fixture's own `cursor` still holds the texture for TearDown.
    WiiPointer::isEnabled = true;
    WiiPointer::texturePointer = nullptr;
    WiiPointer::Render();
    EXPECT_FALSE(Lit(330, 245));
}

}  // namespace
