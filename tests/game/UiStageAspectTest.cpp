// A menu authored on the 854 x 480 stage keeps its proportions on a 4:3 and a
// 16:9 TV: the UI's 2D pass spreads the stage over the back buffer and the
// state's letterbox shows that picture as 16:9. A square of the stage is
// measured on the finished picture in the TV's own units (an output pixel is
// output width / buffer width wide and output height / buffer height high).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/device/BackBuffer.h"
#include "engine/device/OutputDevice.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderTargetHolder.h"
#include "platform/gx/GXHost.h"
#include "platform/sc/SC.h"
#include "tests/game/GameFixtures.h"
#include "tests/platform/swf/TestMovie.h"
#include "ui/CBackBufferDuplicator.h"
#include "ui/CMain.h"
#include "ui/CVeskPanel2D.h"
#include "ui/CVeskPlayer.h"
#include "ui_middleware/PlayerPrivate.h"

namespace {

// Progressive NTSC: a 640 x 480 buffer; the video is 670 (4:3) or 686 (16:9)
// wide, the output that times the pixel ratio (603 x 480 or 823 x 480).
class UiStageAspectTest : public gametest::ProgressiveDeviceTest, public ::testing::WithParamInterface<u8> {
protected:
    void Configure() override {
        ProgressiveDeviceTest::Configure();
        SCHostSetAspectRatio(GetParam());
    }
    void SetUp() override {
        ProgressiveDeviceTest::SetUp();
        StartDrawing(true);
        CVesk::CMain::Instance()->Init(*reinterpret_cast<const CData::LocaInfo*>(&locaStandIn));
    }
    void TearDown() override {
        if (state.GetCamera2d() != nullptr) state.PostExit();
        CVesk::CMain::Instance()->Exit();
        StopDrawing(true);
        ProgressiveDeviceTest::TearDown();
    }
    static bool Red(u32 x, u32 y) {
        const GXColor c = GXHostReadEfbColor(x, y);
        return c.r > 200 && c.g < 60 && c.b < 60;
    }

    gametest::PlainState state;
    long long locaStandIn[8] = {};  // the movie asks for no text
};

TEST_P(UiStageAspectTest, ASquareOfTheStageIsASquareOnTheTV) {
    const OutputDevice* output = RenderDevice::Instance()->GetOutputDevice();
    ASSERT_EQ(GetParam() == SC_ASPECT_RATIO_16x9 ? 823u : 603u, output->GetWidth());
    state.PreInit(nullptr);  // letterboxed, as every state starts
    state.GetCamera2d()->Update(0.0f);

    // A 200 x 200 square in the middle of the stage.
    const auto movie = swftest::TestMovie(854, 480)
                           .Rectangle(1, 200, 200, 0xFF0000FF)
                           .Place(1, 1, 327, 140)
                           .ShowFrame()
                           .End()
                           .Finish();
    CVesk::CBackBufferDuplicator duplicator;
    CVesk::CVeskPanel2D panel(1, nullptr, &duplicator);
    panel.Init("", "stage.zwk", nullptr);  // no such file: the movie comes from memory
    ASSERT_NE(panel.GetPlayer(), nullptr);
    ASSERT_EQ(0, int(panel.GetPlayer()->GetPrivate()->LoadMovie(movie.data(), movie.size(), true)));

    const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
    RenderTargetHolder<BackBuffer> target(back);
    target.BeginRender();
    RenderDevice::Instance()->BeginRender();
    RenderDevice::Instance()->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 255), 1.0f,
                                    0);
    panel.Render(&target);
    RenderDevice::Instance()->EndRender();
    target.EndRender();
    state.EndRender();

    // The square's extent through its middle, in buffer pixels.
    const u32 width = back->GetWidth(), height = back->GetHeight();
    u32 across = 0, down = 0;
    for (u32 x = 0; x < width; ++x) across += Red(x, height / 2);
    for (u32 y = 0; y < height; ++y) down += Red(width / 2, y);
    ASSERT_GT(across, 100u);
    ASSERT_GT(down, 100u);
    const double wide = across * double(output->GetWidth()) / width;
    const double high = down * double(output->GetHeight()) / height;
    EXPECT_NEAR(1.0, wide / high, 0.02) << across << " x " << down << " buffer pixels";
}

INSTANTIATE_TEST_SUITE_P(BothAspects, UiStageAspectTest, ::testing::Values(SC_ASPECT_RATIO_4x3, SC_ASPECT_RATIO_16x9),
                         [](const ::testing::TestParamInfo<u8>& info) {
                             return std::string(info.param == SC_ASPECT_RATIO_16x9 ? "Wide" : "Standard");
                         });

}  // namespace
