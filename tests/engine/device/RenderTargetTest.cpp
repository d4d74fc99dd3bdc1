/*
 * Draws into an off-screen target on the host's graphics library and checks what the copy leaves
 * behind: the texels, the cleared frame buffer, the recorded library calls and the active slot.
 * Two plain tests first pin the static format rules, which need no device. The device tests run
 * BeginRender, draw, then EndRender, where the copy into the texture takes place, so they start
 * recording just before EndRender.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/BackBuffer.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderTarget.h"
#include "engine/device/RenderTargetImpl.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureBase.h"
#include "tests/engine/device/DeviceTestSupport.h"

TEST(RenderTargetFormatTest, TextureFormatsAndRowBytes) {
    struct Case {
        u32 copy, w, texture, rowBytes;
    };
    // A row is rounded up to whole blocks before bytes are counted. Width 10 in format 0 becomes
    // 16 texels at half a byte, so 8 bytes; in format 35, stored as texture format 3, it becomes
    // 12 texels of two bytes, so 24. The depth format 58 maps to itself and reports 0 bytes.
    const Case cases[] = {{4, 320, 4, 640}, {32, 256, 0, 128}, {6, 64, 6, 256}, {0, 10, 0, 8},
                          {1, 10, 1, 16},   {34, 10, 2, 16},   {40, 10, 1, 16}, {35, 10, 3, 24},
                          {44, 5, 3, 16},   {58, 10, 58, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.texture, RenderTargetImpl::TextureFormatOf(c.copy)) << c.copy;
        EXPECT_EQ(c.rowBytes, RenderTargetImpl::RowBytesOf(c.copy, c.w)) << c.copy;
    }
}

// The named formats are the library's copy formats.
TEST(RenderTargetFormatTest, NamesAreTheLibrarysCopyFormats) {
    const struct {
        RenderTargetFormat format;
        u32 library;
    } names[] = {{RENDER_TARGET_FORMAT_I4, GX_TF_I4},         {RENDER_TARGET_FORMAT_I8, GX_TF_I8},
                 {RENDER_TARGET_FORMAT_IA4, GX_TF_IA4},       {RENDER_TARGET_FORMAT_IA8, GX_TF_IA8},
                 {RENDER_TARGET_FORMAT_RGB565, GX_TF_RGB565}, {RENDER_TARGET_FORMAT_RGB5A3, GX_TF_RGB5A3},
                 {RENDER_TARGET_FORMAT_RGBA8, GX_TF_RGBA8},   {RENDER_TARGET_FORMAT_R4, GX_CTF_R4},
                 {RENDER_TARGET_FORMAT_RA4, GX_CTF_RA4},      {RENDER_TARGET_FORMAT_RA8, GX_CTF_RA8},
                 {RENDER_TARGET_FORMAT_A8, GX_CTF_A8},        {RENDER_TARGET_FORMAT_R8, GX_CTF_R8},
                 {RENDER_TARGET_FORMAT_G8, GX_CTF_G8},        {RENDER_TARGET_FORMAT_B8, GX_CTF_B8},
                 {RENDER_TARGET_FORMAT_RG8, GX_CTF_RG8},      {RENDER_TARGET_FORMAT_GB8, GX_CTF_GB8}};
    for (const auto& n : names) EXPECT_EQ(n.library, u32(n.format));
}

namespace {

// Starts the shader manager before Render3D and takes them down in the reverse order, all between
// the base fixture's SetUp and TearDown, so that the device exists throughout.
class RenderTargetTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ShaderManager::Instance()->Init();
        Render3D::Init();
    }
    void TearDown() override {
        Render3D::Exit();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        DeviceTest::TearDown();
    }
};

}  // namespace

// The quad covers x 0 to 32 of a target 64 wide, so texel (10, 10) must be red and (50, 10) must
// keep the black of the clear. The second half draws the texture on the back buffer to show that
// it can also be sampled.
TEST_F(RenderTargetTest, RedQuadComesBackAsRedTexels) {
    RenderTarget target(64, 32, RENDER_TARGET_FORMAT_RGBA8, RENDER_TARGET_FLAG_NONE, true, "test");
    // The later read of pixel (10, 10) as 0 depends on this flag: without the clear, the red quad
    // would still be in the frame buffer.
    target.clearColorOnCopy = true;
    target.BeginRender(0);
    EXPECT_EQ(&target, RenderTarget::activeRenderTarget[0]);
    RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
    OrthogonalCamera camera;
    camera.right = 64;
    camera.bottom = 32;
    camera.Update(0.0f);
    RenderEngine::Instance()->PushCamera(&camera);
    RenderStatesBuffer states;
    states.Set(RenderState::CullMode, 0);
    const Vector3 corners[4] = {{0, 0, 0.5f}, {32, 0, 0.5f}, {32, 32, 0.5f}, {0, 32, 0.5f}};
    // Reads the same from either end, so red with full alpha comes out whichever way the bytes are
    // packed.
    const unsigned red[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    Render3D::InternalRenderQuad(corners, red);
    states.Reset();
    RenderEngine::Instance()->PopCamera();

    // Recording starts after the quad, so the list holds the calls of EndRender alone.
    GXHostStartRecording();
    target.EndRender();
    GXHostStopRecording();
    EXPECT_EQ(nullptr, RenderTarget::activeRenderTarget[0]);
    const std::vector<std::string> calls = GXHostTakeRecording();
    int depthCopies = 0;
    for (const std::string& c : calls) depthCopies += c.find("GXSetTexCopyDst(64, 32, 58") == 0;
    EXPECT_EQ(0, depthCopies);  // copyDepth is off
    std::string lastZ;
    // Keeps the last match, because the copy may change the depth mode on its way and what counts
    // is the state left for the next draw.
    for (const std::string& c : calls)
        if (c.rfind("GXSetZMode", 0) == 0) lastZ = c;
    EXPECT_EQ("GXSetZMode(1, 3, 1)", lastZ);
    EXPECT_EQ(0, GXHostReadEfbColor(10, 10).r);  // cleared by the copy

    TextureBase<TextureImpl>* texture = target.GetTexture();
    EXPECT_EQ(texture, target.GetTexture());
    const GXColor left = GXHostDecodeTexel(texture->GetImpl()->GetStorage(), 64, 32, GX_TF_RGBA8, 10, 10);
    const GXColor right = GXHostDecodeTexel(texture->GetImpl()->GetStorage(), 64, 32, GX_TF_RGBA8, 50, 10);
    EXPECT_EQ(255, left.r);
    EXPECT_EQ(0, left.g);
    EXPECT_EQ(0, right.r);

    // The copy as a texture on a screen quad: red again.
    RenderDevice::Instance()->GetBackBuffer()->BeginRender();
    OrthogonalCamera screen;
    screen.Update(0.0f);
    RenderEngine::Instance()->PushCamera(&screen);
    states.Set(RenderState::CullMode, 0);
    // The quad is 64 by 32 like the texture, so one texel falls on one pixel: (110, 110) shows
    // texel (10, 10) and (150, 110) shows texel (50, 10).
    const Vector3 quad[4] = {{100, 100, 0.5f}, {164, 100, 0.5f}, {164, 132, 0.5f}, {100, 132, 0.5f}};
    const unsigned white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Render3D::InternalRenderQuad(quad, white, uv, texture);
    states.Reset();
    RenderEngine::Instance()->PopCamera();
    EXPECT_EQ(255, GXHostReadEfbColor(110, 110).r);
    EXPECT_EQ(0, GXHostReadEfbColor(150, 110).r);
}

// copyDepth is set in both passes, so hasDepth alone decides whether a copy in format 58 appears.
// The refused slot 5 must leave every slot empty, and slot 1 then works as usual.
TEST_F(RenderTargetTest, DepthCopiesOnlyWithDepthAndTheFlag) {
    for (bool hasDepth : {false, true}) {
        RenderTarget target(16, 16, RENDER_TARGET_FORMAT_R4, RENDER_TARGET_FLAG_NONE, hasDepth, "depth");
        target.copyDepth = true;
        target.BeginRender(5);  // no such slot: refused
        for (const RenderTarget* active : RenderTarget::activeRenderTarget) EXPECT_EQ(nullptr, active);
        target.BeginRender(1);
        GXHostStartRecording();
        target.EndRender();
        GXHostStopRecording();
        int depthCopies = 0;
        for (const std::string& c : GXHostTakeRecording()) depthCopies += c.find("GXSetTexCopyDst(16, 16, 58") == 0;
        EXPECT_EQ(hasDepth ? 1 : 0, depthCopies);
        EXPECT_EQ(0u, GXHostGetError());
    }
}
