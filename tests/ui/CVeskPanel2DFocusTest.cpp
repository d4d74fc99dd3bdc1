// Keyboard focus as a player sees it: a menu written by the movie writer from
// its description, drawn by a 2D panel into the frame buffer. Tab frames the
// button in the focus rectangle colour; a key whose listener asks for another
// colour ("setfocusrectcolor") gets the frame redrawn in it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/xml/XmlDocument.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/RenderTargetHolder.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/render/Render3D.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureManager.h"
#include "platform/gx/GXHost.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tools/halctool/ZwkBuilder.h"
#include "ui/CBackBufferDuplicator.h"
#include "ui/CMain.h"
#include "ui/CVeskPanel2D.h"
#include "ui/CVeskPlayer.h"
#include "ui_middleware/PlayerPrivate.h"

namespace {

// A 640 x 480 menu: a blue button at (200, 100), 100 x 40, that takes
// presses; key C (67) asks for a cyan focus rectangle.
const char* const kMenu = R"(<movie name="focus" width="640" height="480" fps="30" background="#000000">
  <clip name="button" x="200" y="100"><rect w="100" h="40" fill="#0000FFFF"/></clip>
  <script>
    button.onRelease = function() {};
    var keys = {};
    keys.onKeyDown = function() { if (Key.getCode() == 67) fscommand2("setfocusrectcolor", 0, 255, 255); };
    Key.addListener(keys);
    stop();
  </script>
</movie>)";

class CVeskPanel2DFocusTest : public devicetest::DeviceTest {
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
    }
    void TearDown() override {
        CVesk::CMain::Instance()->Exit();
        Render3D::Exit();
        TextureManager::Instance()->Exit();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        DeviceTest::TearDown();
    }
    // One frame of the panel on black.
    static void Draw(CVesk::CVeskPanel2D& panel) {
        const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
        RenderTargetHolder<BackBuffer> target(back);
        target.BeginRender();
        RenderDevice::Instance()->BeginRender();
        RenderDevice::Instance()->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 255),
                                        1.0f, 0);
        panel.Render(&target);
        RenderDevice::Instance()->EndRender();
        target.EndRender();
    }
    // The stage pixel (x, y) as "r g b"; the stage fills the 640-wide buffer.
    static std::string At(int x, int y) {
        const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
        const u32 bx = u32(x) * back->GetWidth() / 640, by = u32(y) * back->GetHeight() / 480;
        const GXColor c = GXHostReadEfbColor(bx, by);
        return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
    }

    long long locaStandIn[8] = {};  // the movie asks for no text
};

TEST_F(CVeskPanel2DFocusTest, TabFramesTheButtonAndANewColourRedrawsTheFrame) {
    char* buffer = new char[std::strlen(kMenu) + 1];  // the document's from here
    std::memcpy(buffer, kMenu, std::strlen(kMenu) + 1);
    XmlDocument document(buffer);
    ASSERT_FALSE(document.HasParseError());
    std::vector<uint8_t> movie;
    std::string message;
    ASSERT_TRUE(zwk::BuildMovie(document.GetRootElement(), movie, message)) << message;

    CVesk::CBackBufferDuplicator duplicator;
    CVesk::CVeskPanel2D panel(1, nullptr, &duplicator);
    panel.Init("", "focus.zwk", nullptr);  // no such file: the movie comes from memory
    ASSERT_NE(panel.GetPlayer(), nullptr);
    ASSERT_EQ(0, int(panel.GetPlayer()->GetPrivate()->LoadMovie(movie.data(), movie.size(), true)));
    CVesk::CVeskPlayer* player = panel.GetPlayer();

    // The button's edge (inside its top-left corner) and its middle.
    Draw(panel);
    EXPECT_EQ(At(201, 101), "0 0 255");
    EXPECT_EQ(At(250, 120), "0 0 255");
    ASSERT_FALSE(player->SendKeyEvent(9, vesk::Player::kKeyDown, 0).HasFailed());
    Draw(panel);
    EXPECT_EQ(At(201, 101), "255 255 0");  // the default yellow frame
    EXPECT_EQ(At(298, 138), "255 255 0");
    EXPECT_EQ(At(250, 120), "0 0 255");    // inside the frame: the button
    EXPECT_EQ(At(199, 99), "0 0 0");       // outside: nothing
    ASSERT_FALSE(player->SendKeyEvent(67, vesk::Player::kKeyDown, 0).HasFailed());
    Draw(panel);
    EXPECT_EQ(At(201, 101), "0 255 255");
    EXPECT_EQ(At(250, 120), "0 0 255");
}

}  // namespace
