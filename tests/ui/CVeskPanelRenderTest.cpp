// How each kind of panel puts its movie on the screen, read back from the
// frame buffer: a 3D panel through the engine's projection and a view of its
// offset, turned and centred by its own view; a modal panel over the blurred,
// darkened picture behind it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/math/Matrix4Util.h"
#include "base/xml/XmlDocument.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/RenderTargetHolder.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureManager.h"
#include "platform/gx/GXHost.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tools/halctool/ZwkBuilder.h"
#include "ui/CBackBufferBlur.h"
#include "ui/CBackBufferDuplicator.h"
#include "ui/CMain.h"
#include "ui/CVeskGradient.h"
#include "ui/CVeskPanel2D.h"
#include "ui/CVeskPanel2DModal.h"
#include "ui/CVeskPanel3D.h"
#include "ui/CVeskPlayer.h"
#include "ui/CVeskRenderer.h"
#include "ui_middleware/PlayerPrivate.h"

namespace {

// 640 x 480: a blue box at (200, 100), 100 x 40; nothing else is drawn.
const char* const kBox = R"(<movie name="box" width="640" height="480" fps="30" background="#000000">
  <clip name="box" x="200" y="100"><rect w="100" h="40" fill="#0000FFFF"/></clip>
  <script>stop();</script>
</movie>)";

class PanelRenderTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        for (auto& entry : RenderStatesCacheBase::states) entry.appliedValue = -1;
        VertexDeclaration::InvalidateCache();
        TextureUnit::InvalidateCache();
        ShaderManager::Instance()->Init();
        TextureManager::Instance()->Init();
        Render3D::Init();
        CVesk::CMain::Instance()->Init(*reinterpret_cast<const CData::LocaInfo*>(&locaStandIn));
        char* buffer = new char[std::strlen(kBox) + 1];  // the document's from here
        std::memcpy(buffer, kBox, std::strlen(kBox) + 1);
        XmlDocument document(buffer);
        ASSERT_FALSE(document.HasParseError());
        std::string message;
        ASSERT_TRUE(zwk::BuildMovie(document.GetRootElement(), movie, message)) << message;
    }
    void TearDown() override {
        CVesk::CBackBufferBlur::ExitRenderTargets();
        duplicator.DeleteRenderTarget();
        duplicator.DeleteQueuedRenderTargets();
        CVesk::CMain::Instance()->Exit();
        Render3D::Exit();
        TextureManager::Instance()->Exit();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        DeviceTest::TearDown();
    }
    // No such file: the panel is made, the movie comes from memory.
    void Load(CVesk::IVeskPanel& panel) {
        panel.Init("", "box.zwk", nullptr);
        ASSERT_NE(panel.GetPlayer(), nullptr);
        ASSERT_EQ(0, int(panel.GetPlayer()->GetPrivate()->LoadMovie(movie.data(), movie.size(), true)));
    }
    // One frame of the panel over a picture of one grey.
    static void Draw(CVesk::IVeskPanel& panel, u8 grey) {
        const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
        RenderTargetHolder<BackBuffer> target(back);
        target.BeginRender();
        RenderDevice::Instance()->BeginRender();
        RenderDevice::Instance()->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH,
                                        ColorRGBA(grey, grey, grey, 255), 1.0f, 0);
        panel.Render(&target);
        RenderDevice::Instance()->EndRender();
        target.EndRender();
    }
    // The screen pixel (x, y) of 640 x 480 as "r g b".
    static std::string At(int x, int y) {
        const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
        const u32 bx = u32(x) * back->GetWidth() / 640, by = u32(y) * back->GetHeight() / 480;
        const GXColor c = GXHostReadEfbColor(bx, by);
        return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
    }

    long long locaStandIn[8] = {};  // the movie asks for no text
    std::vector<uint8_t> movie;
    CVesk::CBackBufferDuplicator duplicator;
};

TEST_F(PanelRenderTest, A3DPanelDrawsWithoutBitmapLists) {
    CVesk::CVeskPanel2D flat(1, nullptr, &duplicator);
    CVesk::CVeskPanel3D placed(2, nullptr, &duplicator);
    EXPECT_EQ(flat.Init("", "none.zwk", nullptr), placed.Init("", "none.zwk", nullptr));
    ASSERT_NE(placed.GetPlayer(), nullptr);
    EXPECT_TRUE(flat.GetPlayer()->GetPrivate()->bitmapListRendering);
    EXPECT_FALSE(placed.GetPlayer()->GetPrivate()->bitmapListRendering);
}

// The engine's projection over (-320, 240)-(320, -240), y up: the panel's
// own view puts the movie's centre on the origin with y up, so the box lands
// where it stands in the movie, moved by the offset (x right, y up). The
// view the engine held before plays no part, and is back afterwards.
TEST_F(PanelRenderTest, A3DPanelIsCentredTurnedUpAndMovedByItsOffset) {
    CVesk::CVeskPanel3D panel(1, nullptr, &duplicator);
    Load(panel);
    RenderEngine* engine = RenderEngine::Instance();
    const Matrix4 projection = Matrix4Util::CreateOrthogonalProjection(-320.0f, 320.0f, 240.0f, -240.0f, 0.0f, 1.001f);
    const Matrix4 earlier = Matrix4Util::CreateTranslation(Vector3(5000.0f, 0.0f, 0.0f));
    engine->PushProjectionMatrix(projection);
    engine->PushViewMatrix(earlier);
    struct Case {
        float x, y;                // offset
        int insideX, insideY;      // screen pixels of the box
        int outsideX, outsideY;    // and beside it
    };
    const Case cases[] = {
        {0.0f, 0.0f, 202, 102, 198, 98},
        {40.0f, -20.0f, 242, 122, 205, 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        panel.offset = Vector3(c.x, c.y, 0.0f);
        Draw(panel, 0);
        EXPECT_EQ(At(c.insideX, c.insideY), "0 0 255");
        EXPECT_EQ(At(c.insideX + 96, c.insideY + 36), "0 0 255");
        EXPECT_EQ(At(c.outsideX, c.outsideY), "0 0 0");
        EXPECT_EQ(At(c.insideX + 102, c.insideY + 20), "0 0 0");
        EXPECT_EQ(panel.GetRenderer()->projectionMatrix, projection);
        EXPECT_EQ(engine->GetViewMatrix(), earlier);
    }
    engine->PopViewMatrix();
    engine->PopProjectionMatrix();
}

// Behind a modal panel the picture is blurred and darkened (a full fade
// under the tint of 180 leaves 75 of 255); the movie is drawn on top of it.
TEST_F(PanelRenderTest, AModalPanelDrawsItsMovieOverTheDarkenedPicture) {
    CVesk::CBackBufferBlur blur;
    CVesk::CVeskPanel2DModal panel(1, nullptr, &duplicator, &blur);
    Load(panel);
    blur.InitFadeIn();
    blur.Tick(0.25f);
    Draw(panel, 255);
    EXPECT_TRUE(blur.drawnThisFrame);
    const auto near = [](const std::string& got, int r, int g, int b) {
        int cr = 0, cg = 0, cb = 0;
        std::sscanf(got.c_str(), "%d %d %d", &cr, &cg, &cb);
        return std::abs(cr - r) <= 1 && std::abs(cg - g) <= 1 && std::abs(cb - b) <= 1;
    };
    EXPECT_TRUE(near(At(20, 20), 75, 75, 75)) << At(20, 20);
    EXPECT_TRUE(near(At(500, 400), 75, 75, 75)) << At(500, 400);
    EXPECT_EQ(At(250, 120), "0 0 255");
    EXPECT_EQ(At(202, 102), "0 0 255");
}

// A movie of a red-to-green bar and then eighteen 1024 x 1024 radial
// gradients (4 MB each) that no shape uses: the movie loads and draws its bar,
// the gradients made stay within their total and the rest are refused.
TEST_F(PanelRenderTest, AMovieOfManyLargeGradientsDrawsWithThoseItsTotalAllows) {
    std::string text = R"(<movie name="steep" width="640" height="480" fps="30" background="#000000">
  <gradient name="bar" mode="0"><stop ratio="0" color="#FF0000FF"/><stop ratio="255" color="#00FF00FF"/></gradient>
)";
    for (int i = 0; i < 18; ++i) {
        text += "<gradient mode=\"1\"><stop ratio=\"0\" color=\"#000000FF\"/><stop ratio=\"1\" color=\"#" +
                std::to_string(10 + i) + "FF00FF\"/></gradient>\n";
    }
    text += R"(<clip name="bar" x="0" y="200"><rect w="640" h="40" fill="gradient:bar"/></clip>
  <script>stop();</script>
</movie>)";
    char* buffer = new char[text.size() + 1];  // the document's from here
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    XmlDocument document(buffer);
    ASSERT_FALSE(document.HasParseError());
    std::string message;
    movie.clear();
    ASSERT_TRUE(zwk::BuildMovie(document.GetRootElement(), movie, message)) << message;
    {
        CVesk::CVeskPanel2D panel(1, nullptr, &duplicator);
        Load(panel);
        EXPECT_GE(CVesk::CVeskGradient::kMaxLiveBytes, CVesk::CVeskGradient::GetLiveBytes());
        EXPECT_LT(4u << 20, CVesk::CVeskGradient::GetLiveBytes());  // one of them was made
        Draw(panel, 0);
        int r = 0, g = 0, b = 0;
        std::sscanf(At(20, 220).c_str(), "%d %d %d", &r, &g, &b);
        EXPECT_TRUE(r > 200 && g < 60 && b == 0) << At(20, 220);
        std::sscanf(At(620, 220).c_str(), "%d %d %d", &r, &g, &b);
        EXPECT_TRUE(r < 60 && g > 200 && b == 0) << At(620, 220);
        EXPECT_EQ(At(320, 100), "0 0 0");
    }
}

}  // namespace
