// The blur behind modal panels and the duplicator's copies, read back from
// the software graphics processor.
#include "ui/CBackBufferBlur.h"

#include "engine/device/RenderTarget.h"
#include "tests/ui/UiSceneFixture.h"
#include "ui/CBackBufferDuplicator.h"

namespace {

using CVesk::CBackBufferBlur;
using CVesk::CBackBufferDuplicator;

TEST(BackBufferBlurFadeTest, FadesInAndOutInAQuarterSecond) {
    CBackBufferBlur blur;
    blur.InitFadeIn();
    EXPECT_FLOAT_EQ(0.0f, blur.GetAlpha());
    for (float alpha : {0.4f, 0.8f, 1.0f}) {
        blur.Tick(0.1f);
        EXPECT_NEAR(alpha, blur.GetAlpha(), 1e-6f);
    }
    blur.InitFadeOut();
    EXPECT_FLOAT_EQ(1.0f, blur.GetAlpha());
    blur.Tick(0.3f);
    EXPECT_FLOAT_EQ(0.0f, blur.GetAlpha());
}

// A target of any size over the back buffer's picture.
class BlurSizedTarget : public IRenderTarget {
public:
    BlurSizedTarget(const IRenderTarget* inner, unsigned width, unsigned height)
        : inner(inner), width(width), height(height) {}
    TextureBase<TextureImpl>* GetTexture() const override { return inner->GetTexture(); }
    unsigned GetWidth() const override { return width; }
    unsigned GetHeight() const override { return height; }
    void BeginRender() const override { inner->BeginRender(); }
    void EndRender() const override { inner->EndRender(); }
    const IRenderTarget* inner;
    unsigned width, height;
};

class BackBufferBlurTest : public uiscene::UiSceneTest {
protected:
    void SetUp() override {
        UiSceneTest::SetUp();
        CBackBufferBlur::InitRenderTargets();
    }
    void TearDown() override {
        CBackBufferBlur::ExitRenderTargets();
        UiSceneTest::TearDown();
    }
    // The picture: the left half in one colour, the right half in another.
    static void Halves(GXColor left, GXColor right) {
        ClearTo(right.r, right.g, right.b);
        const Vector3 corners[4] = {Vector3(0, 0, 0), Vector3(320, 0, 0), Vector3(320, 480, 0), Vector3(0, 480, 0)};
        const unsigned c = unsigned(left.r) << 24 | unsigned(left.g) << 16 | unsigned(left.b) << 8 | 255u;
        const unsigned colours[4] = {c, c, c, c};
        Render3D::InternalRenderQuad(corners, colours);
    }
};

INSTANTIATE_TEST_SUITE_P(Workers, BackBufferBlurTest, ::testing::Values(1u, 8u), uidraw::WorkerName);

TEST_P(BackBufferBlurTest, TheSharedCopyIsHalfTheBackBuffer) {
    ASSERT_NE(nullptr, CVesk::renderTargetCopy);
    const BackBuffer* backBuffer = RenderDevice::Instance()->GetBackBuffer();
    ASSERT_EQ(640u, backBuffer->GetWidth());
    EXPECT_EQ(320u, CVesk::renderTargetCopy->GetWidth());
    EXPECT_EQ(backBuffer->GetHeight() / 2, CVesk::renderTargetCopy->GetHeight());
}

// The modal panels' tint (black, 180): a faded-in blur shows a flat picture
// at 75/255 of its brightness, away from edges.
TEST_P(BackBufferBlurTest, AFullFadeUnderTheModalTintDarkensTo75Of255) {
    Halves(GXColor{255, 255, 255, 255}, GXColor{200, 100, 40, 255});
    CBackBufferBlur blur;
    blur.tint = Color(0, 0, 0, 180);
    blur.InitFadeIn();
    blur.Tick(0.25f);
    blur.PerformEffect(backBufferTarget);
    EXPECT_TRUE(blur.drawnThisFrame);
    for (auto [x, y] : {std::pair{20u, 20u}, {160u, 228u}, {300u, 440u}}) {
        ExpectColor(75, 75, 75, GXHostReadEfbColor(x, y), 1);
    }
    // 200, 100, 40 x 75/255.
    ExpectColor(59, 29, 12, GXHostReadEfbColor(480, 228), 1);
    ExpectColor(59, 29, 12, GXHostReadEfbColor(630, 10), 1);
}

TEST_P(BackBufferBlurTest, FadedOutTheBlurLeavesThePictureAsItWas) {
    Halves(GXColor{255, 255, 255, 255}, GXColor{200, 100, 40, 255});
    CBackBufferBlur blur;
    blur.tint = Color(0, 0, 0, 180);
    blur.InitFadeOut();
    blur.Tick(0.3f);
    blur.PerformEffect(backBufferTarget);
    ExpectColor(255, 255, 255, GXHostReadEfbColor(20, 20), 1);
    ExpectColor(200, 100, 40, GXHostReadEfbColor(480, 228), 1);
    // Half faded in: half way to 75/255.
    blur.InitFadeIn();
    blur.Tick(0.125f);
    blur.PerformEffect(backBufferTarget);
    ExpectColor(165, 165, 165, GXHostReadEfbColor(20, 20), 2);
}

// Without a target nothing is drawn and the device is left begun: the
// picture stays and a draw after it still lands.
TEST_P(BackBufferBlurTest, ANullTargetLeavesThePictureAndTheDeviceAsTheyWere) {
    Halves(GXColor{255, 255, 255, 255}, GXColor{200, 100, 40, 255});
    CBackBufferBlur blur;
    blur.tint = Color(0, 0, 0, 180);
    blur.InitFadeIn();
    blur.Tick(0.25f);
    blur.PerformEffect(nullptr);
    ExpectColor(255, 255, 255, GXHostReadEfbColor(20, 20), 0);
    ExpectColor(200, 100, 40, GXHostReadEfbColor(480, 228), 0);
    Halves(GXColor{10, 200, 10, 255}, GXColor{10, 200, 10, 255});
    ExpectColor(10, 200, 10, GXHostReadEfbColor(20, 20), 0);
}

TEST_P(BackBufferBlurTest, AnOddTargetIsBlurredThroughTheIntegerHalf) {
    // 641 x 481 draws its half pass over 320 x 240, the whole shared copy:
    // the picture's colour reaches the copy's last texel.
    Halves(GXColor{10, 200, 10, 255}, GXColor{10, 200, 10, 255});
    BlurSizedTarget odd(backBufferTarget, 641, 481);
    CBackBufferBlur blur;
    blur.tint = Color(0, 0, 0, 0);
    blur.InitFadeIn();
    blur.Tick(1.0f);
    blur.PerformEffect(&odd);
    TextureImpl* copy = CVesk::renderTargetCopy->GetTexture()->GetImpl();
    ASSERT_EQ(320u, copy->GetWidth());
    const GXColor last = GXHostDecodeTexel(copy->GetStorage(), 320, u16(copy->GetHeight()), GX_TF_RGB565, 319,
                                           copy->GetHeight() - 1);
    ExpectColor(10, 200, 10, last, 8);
}

TEST_P(BackBufferBlurTest, TwoCopiesInAFrameShareOneTarget) {
    Halves(GXColor{250, 0, 0, 255}, GXColor{0, 0, 250, 255});
    CBackBufferDuplicator copies;
    copies.insideFrame = true;
    TextureBase<TextureImpl>* first = copies.CopyTextureObj(backBufferTarget, viewPort);
    RenderTarget* target = copies.GetCopyTarget();
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(640u, target->GetWidth());
    const u32 height = RenderDevice::Instance()->GetBackBuffer()->GetHeight();
    EXPECT_EQ(height, target->GetHeight());
    EXPECT_TRUE(copies.copyMadeThisFrame);
    TextureBase<TextureImpl>* second = copies.CopyTextureObj(backBufferTarget, viewPort);
    EXPECT_EQ(target, copies.GetCopyTarget());
    EXPECT_EQ(first, second);
    EXPECT_EQ(0u, copies.GetQueuedCount());
    // The copy holds the picture: red on the left, blue on the right.
    TextureImpl* impl = second->GetImpl();
    ExpectColor(250, 0, 0, GXHostDecodeTexel(impl->GetStorage(), 640, u16(height), GX_TF_RGBA8, 100, 200), 1);
    ExpectColor(0, 0, 250, GXHostDecodeTexel(impl->GetStorage(), 640, u16(height), GX_TF_RGBA8, 600, 10), 1);
    // The picture itself is back after the copy.
    ExpectColor(250, 0, 0, GXHostReadEfbColor(100, 200), 1);
}

TEST_P(BackBufferBlurTest, ASizeChangeInAFrameWaitsOnTheList) {
    CBackBufferDuplicator copies;
    copies.insideFrame = true;
    copies.CopyTextureObj(backBufferTarget, viewPort);
    RenderTarget* old = copies.GetCopyTarget();
    BlurSizedTarget smaller(backBufferTarget, 320, 240);
    copies.CopyTextureObj(&smaller, viewPort);
    EXPECT_NE(old, copies.GetCopyTarget());
    EXPECT_EQ(320u, copies.GetCopyTarget()->GetWidth());
    EXPECT_EQ(1u, copies.GetQueuedCount());
    // The host's next update: the listed target goes; a frame without a copy
    // lets the current one go too, at once outside a frame.
    copies.insideFrame = false;
    copies.DeleteQueuedRenderTargets();
    EXPECT_EQ(0u, copies.GetQueuedCount());
    copies.DeleteRenderTarget();
    EXPECT_EQ(nullptr, copies.GetCopyTarget());
    EXPECT_EQ(0u, copies.GetQueuedCount());
}

}  // namespace
