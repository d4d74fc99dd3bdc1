// UI textures: the font rewrite, the camera picture, which names go through
// the streamer, withdrawn and taken requests, and the gradient texture.
#include "ui/CVeskTexture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>
#include <string>

#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "platform/os/OSTime.h"
#include "tests/support/SmallDefaultHeap.h"
#include "tests/ui/UiSceneFixture.h"
#include "ui/CVeskGradient.h"
#include "ui/Utils.h"
#include "ui_middleware/GradientInfo.h"

namespace {

using CVesk::CVeskTexture;

TEST(VeskTextureNameTest, FontNamesFillThePathFormatAsAnArgument) {
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"fonts/franklin_gothic_demi.png", "[PP]/Wii/UI/Fonts/Franklin_Gothic_demi.png"},
        {"x/FRANKLIN_GOTHIC_Book_0.tga", "[PP]/Wii/UI/Fonts/Franklin_Gothic_Book_0.tga"},
        // The rest is text, never a format of its own.
        {"Franklin_Gothic_%s%n%d.png", "[PP]/Wii/UI/Fonts/Franklin_Gothic_%s%n%d.png"},
        {"menus/icons/star.png", "menus/icons/star.png"},
        {"Franklin_Gothic.png", "Franklin_Gothic.png"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.path, CVeskTexture::RemapName(c.name).c_str()) << c.name;
}

TEST(VeskTextureNameTest, TheJapaneseRegionTakesTheJapaneseFontFix) {
    CVeskTexture::japaneseRegion = [] { return true; };
    const char* name = "fonts/Franklin_Gothic_demi.vfd";
    EXPECT_STREQ(CVesk::Utils::FixJapaneseFont(String(name)).c_str(), CVeskTexture::RemapName(name).c_str());
    CVeskTexture::japaneseRegion = nullptr;
}

TEST(VeskTextureNameTest, StreamedPrefixesAreCaseSensitive) {
    for (const char* name : {"a_intro.png", "wo_icon_x.png", "cl_icon.tga"}) {
        EXPECT_TRUE(CVeskTexture::IsStreamedName(String(name))) << name;
    }
    for (const char* name : {"A_intro.png", "WO_ICON_X.png", "Cl_icon.tga", "ba_intro.png", "icon.png"}) {
        EXPECT_FALSE(CVeskTexture::IsStreamedName(String(name))) << name;
    }
}

class VeskTextureTest : public uiscene::UiSceneTest {
protected:
    void TearDown() override {
        CVeskTexture::cameraPictureSource = nullptr;
        TextureManager::Instance()->SetPlatformPathCallback(nullptr);
        UiSceneTest::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Workers, VeskTextureTest, ::testing::Values(1u), uidraw::WorkerName);

TextureBase<TextureImpl>* texCameraFeed = nullptr;

TEST_P(VeskTextureTest, TheCameraPictureShowsTheLiveFeedWhileTheCameraRuns) {
    TextureBase<TextureImpl>* file = uiscene::MakeFlat(GXColor{1, 2, 3, 255});
    uiscene::Cache(file, "menus/camera_image.png");
    texCameraFeed = uiscene::MakeFlat(GXColor{9, 9, 9, 255});
    for (const char* name : {"menus/CAMERA_IMAGE.png", "menus/camera_image.png", "menus/Camera_Image.PNG"}) {
        CVeskTexture texture;
        EXPECT_EQ(0, int(texture.Load(name))) << name;
        EXPECT_TRUE(texture.IsCameraPicture()) << name;
        // No camera found (the USB camera was never started): the file.
        EXPECT_EQ(file, texture.GetTexture()) << name;
        CVeskTexture::cameraPictureSource = [] { return texCameraFeed; };
        EXPECT_EQ(texCameraFeed, texture.GetTexture()) << name;
        CVeskTexture::cameraPictureSource = [] { return static_cast<TextureBase<TextureImpl>*>(nullptr); };
        EXPECT_EQ(file, texture.GetTexture()) << name;
        CVeskTexture::cameraPictureSource = nullptr;
    }
    CVeskTexture other;
    other.Load("menus/camera_image2.png");
    EXPECT_FALSE(other.IsCameraPicture());
    texCameraFeed->RemoveReference();
}

TEST_P(VeskTextureTest, StreamedNamesLoadLaterCapitalsAtOnce) {
    uiscene::Cache(uiscene::MakeFlat(GXColor{5, 5, 5, 255}), "menus/wo_icon_x.png");
    CVeskTexture* streamed = CVesk::CMain::Instance()->MakeTexture();
    EXPECT_EQ(7, int(streamed->Load("menus/wo_icon_x.png")));
    ASSERT_TRUE(uiscene::WaitStreamer());
    EXPECT_EQ(3u, streamed->GetLoadingState());
    EXPECT_TRUE(streamed->HasAsyncLoadCompleted());
    unsigned long w = 0, h = 0;
    EXPECT_EQ(0, int(streamed->GetSize(w, h)));
    EXPECT_EQ(4u, w);
    EXPECT_EQ(4u, h);

    CVeskTexture* direct = CVesk::CMain::Instance()->MakeTexture();
    EXPECT_EQ(0, int(direct->Load("menus/WO_ICON_X.png")));
    EXPECT_EQ(3u, direct->GetLoadingState());
    CVesk::CMain::Instance()->DeleteTexture(streamed);
    CVesk::CMain::Instance()->DeleteTexture(direct);
}

TEST_P(VeskTextureTest, AQueuedRequestWithdrawnFailsTheLoad) {
    CVesk::CVeskTextureStreamer::Instance()->Exit();  // nothing takes requests
    auto* texture = new CVeskTexture();
    EXPECT_EQ(7, int(texture->Load("menus/a_banner.png")));
    EXPECT_EQ(2u, texture->GetLoadingState());
    EXPECT_TRUE(texture->IsStreaming());
    EXPECT_EQ(1u, CVesk::CVeskTextureStreamer::Instance()->GetQueuedCount());
    texture->MarkForDelete();
    EXPECT_EQ(4u, texture->GetLoadingState());
    EXPECT_TRUE(texture->HasAsyncLoadFailed());
    EXPECT_EQ(0u, CVesk::CVeskTextureStreamer::Instance()->GetQueuedCount());
    EXPECT_FALSE(CVesk::CVeskTextureStreamer::Instance()->Abort(texture));
    EXPECT_EQ(nullptr, texture->GetTexture());
    delete texture;
}

// The worker has the request when the texture is marked: the withdrawal
// fails, the state stays 2, and the worker's report drops the loaded texture.
std::atomic<int> texTakenStage{0};

TEST_P(VeskTextureTest, ATakenRequestEndsFailedWithItsTextureDropped) {
    OSSetVirtualTime(false);  // the worker really waits below
    TextureBase<TextureImpl>* missing = TextureManager::Instance()->GetMissingTexture();
    const s32 references = missing->GetReferenceCount();
    // A cached path asks no file; this one is not cached, so the manager asks
    // whether the file exists, and the callback holds the worker there.
    TextureManager::PlatformPathCallback hold([](const String& path) {
        texTakenStage = 1;
        while (texTakenStage.load() != 2) std::this_thread::yield();
        return path;
    });
    TextureManager::Instance()->SetPlatformPathCallback(&hold);
    auto* texture = new CVeskTexture();
    texTakenStage = 0;
    EXPECT_EQ(7, int(texture->Load("menus/a_missing.png")));
    while (texTakenStage.load() != 1) std::this_thread::yield();
    texture->MarkForDelete();
    EXPECT_EQ(2u, texture->GetLoadingState());
    EXPECT_TRUE(texture->IsMarkedForDelete());
    texTakenStage = 2;
    ASSERT_TRUE(uiscene::WaitStreamer());
    EXPECT_EQ(4u, texture->GetLoadingState());
    EXPECT_EQ(nullptr, texture->GetTexture());
    // The (missing) texture it was handed went back: no reference is left over.
    EXPECT_EQ(references, missing->GetReferenceCount());
    TextureManager::Instance()->SetPlatformPathCallback(nullptr);
    delete texture;
    OSSetVirtualTime(true);
}

// A two-stop gradient black to white, 32 x 1 (the size it suggests): the
// texels read back as a rising ramp from black to white.
TEST_P(VeskTextureTest, ATwoStopGradientReadsBackAsItsRamp) {
    vesk::GradientInfo info;
    info.stopCount = 2;
    info.ratio[0] = 0;
    info.ratio[1] = 255;
    for (int c = 0; c < 3; ++c) info.colour[1][c] = 255;
    info.colour[0][3] = info.colour[1][3] = 255;
    CVesk::CVeskGradient gradient;
    ASSERT_EQ(0, int(gradient.Build(info)));
    TextureBase<TextureImpl>* texture = gradient.GetTexture();
    ASSERT_NE(nullptr, texture);
    TextureImpl* impl = texture->GetImpl();
    ASSERT_EQ(32u, impl->GetWidth());
    ASSERT_EQ(1u, impl->GetHeight());
    EXPECT_EQ(TEXTURE_FORMAT_RGBA8, impl->GetFormat());
    EXPECT_EQ(TEXTURE_ADDRESS_CLAMP, impl->GetAddressMode(TEXTURE_ADDRESS_S));
    EXPECT_EQ(TEXTURE_ADDRESS_CLAMP, impl->GetAddressMode(TEXTURE_ADDRESS_T));
    int previous = -1;
    for (u32 x = 0; x < 32; ++x) {
        const GXColor texel = GXHostDecodeTexel(impl->GetStorage(), 32, 1, GX_TF_RGBA8, x, 0);
        const int expected = int(x * 255 / 31);
        EXPECT_NEAR(expected, texel.r, 9) << x;
        EXPECT_EQ(texel.r, texel.g) << x;
        EXPECT_EQ(texel.r, texel.b) << x;
        EXPECT_EQ(255, texel.a) << x;
        EXPECT_GE(int(texel.r), previous) << x;
        previous = texel.r;
    }
    EXPECT_LE(GXHostDecodeTexel(impl->GetStorage(), 32, 1, GX_TF_RGBA8, 0, 0).r, 8);
    EXPECT_GE(GXHostDecodeTexel(impl->GetStorage(), 32, 1, GX_TF_RGBA8, 31, 0).r, 247);
}

// A radial gradient from black to the shade over the first step ratios: it
// asks for 2048 / step texels a side, doubled, at most 1024 (step 1: 1024 x
// 1024, 4 MB; step 8: 512 x 512, 1 MB).
vesk::GradientInfo SteepRadial(unsigned step, std::uint8_t shade) {
    vesk::GradientInfo info;
    info.mode = 1;
    info.stopCount = 2;
    info.ratio[1] = std::uint8_t(step);
    for (int c = 0; c < 3; ++c) info.colour[1][c] = shade;
    info.colour[0][3] = info.colour[1][3] = 255;
    return info;
}

// The live gradient textures together stay within their total: the third
// 4 MB texture is refused (failed, no texture) until one of the others dies,
// and each gives its bytes back when it dies or is built again.
TEST_P(VeskTextureTest, GradientTexturesShareTheirTotal) {
    ASSERT_EQ(0u, CVesk::CVeskGradient::GetLiveBytes());
    constexpr std::uint64_t k4MB = 4u << 20;
    static_assert(CVesk::CVeskGradient::kMaxLiveBytes == 2 * k4MB);
    {
        auto first = std::make_unique<CVesk::CVeskGradient>();
        CVesk::CVeskGradient second, third;
        ASSERT_EQ(0, int(first->Build(SteepRadial(1, 200))));
        ASSERT_EQ(1024u, first->GetTexture()->GetImpl()->GetWidth());
        ASSERT_EQ(0, int(second.Build(SteepRadial(1, 100))));
        EXPECT_EQ(2 * k4MB, CVesk::CVeskGradient::GetLiveBytes());
        EXPECT_EQ(vesk::Result::kFailed, int(third.Build(SteepRadial(1, 50))));
        EXPECT_EQ(nullptr, third.GetTexture());
        // A small one neither: the total is spent.
        EXPECT_EQ(vesk::Result::kFailed, int(third.Build(SteepRadial(8, 50))));
        first.reset();
        EXPECT_EQ(k4MB, CVesk::CVeskGradient::GetLiveBytes());
        // Built again smaller: the old texture's bytes go back.
        ASSERT_EQ(0, int(second.Build(SteepRadial(8, 100))));
        EXPECT_EQ(1u << 20, CVesk::CVeskGradient::GetLiveBytes());
        ASSERT_EQ(0, int(third.Build(SteepRadial(1, 50))));
        ASSERT_NE(nullptr, third.GetTexture());
        EXPECT_EQ(k4MB + (1u << 20), CVesk::CVeskGradient::GetLiveBytes());
    }
    EXPECT_EQ(0u, CVesk::CVeskGradient::GetLiveBytes());
}

// Each texture is taken where its heap keeps its reserve (an eighth of it)
// beside it: "MEM2", else the default heap, else refused without ending the
// program, and nothing is left of a refused one.
TEST_P(VeskTextureTest, AGradientTextureTheHeapsCannotSpareIsRefused) {
    const int width = 512;  // 1 MB, step 8
    // The manager's list of made textures grows before the small heaps come.
    std::vector<TextureBase<TextureImpl>*> room;
    for (int i = 0; i < 4; ++i) room.push_back(TextureManager::Instance()->CreateTexture(1, 1, TEXTURE_FORMAT_RGBA8, 1));
    for (TextureBase<TextureImpl>* texture : room) texture->RemoveReference();
    SmallDefaultHeap mem2(3u << 20, 1);
    SmallDefaultHeap mem1(3u << 19, 0);
    if (!mem2.Installed() || !mem1.Installed()) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
    for (unsigned type : {0u, 1u}) {  // each heap lays out its block on first use
        MemoryHint hint(type, type);
        MemoryAllocation::Free(MemoryAllocation::TryAlloc(32, 32), false);
    }
    const u32 mem1Before = mem1.Get().GetUsedTreeBytes(), mem2Before = mem2.Get().GetUsedTreeBytes();
    {
        CVesk::CVeskGradient a, b, c, d;
        ASSERT_EQ(0, int(a.Build(SteepRadial(8, 10))));
        ASSERT_EQ(u32(width), a.GetTexture()->GetImpl()->GetWidth());
        EXPECT_TRUE(mem2.Get().Owns(a.GetTexture()->GetImpl()->GetStorage()));
        ASSERT_EQ(0, int(b.Build(SteepRadial(8, 20))));
        EXPECT_TRUE(mem2.Get().Owns(b.GetTexture()->GetImpl()->GetStorage()));
        // "MEM2" would keep less than its reserve: the default heap.
        ASSERT_EQ(0, int(c.Build(SteepRadial(8, 30))));
        EXPECT_TRUE(mem1.Get().Owns(c.GetTexture()->GetImpl()->GetStorage()));
        const u32 mem1Used = mem1.Get().GetUsedTreeBytes(), mem2Used = mem2.Get().GetUsedTreeBytes();
        EXPECT_EQ(vesk::Result::kFailed, int(d.Build(SteepRadial(8, 40))));
        EXPECT_EQ(nullptr, d.GetTexture());
        EXPECT_EQ(mem1Used, mem1.Get().GetUsedTreeBytes());
        EXPECT_EQ(mem2Used, mem2.Get().GetUsedTreeBytes());
        EXPECT_EQ(3u << 20, CVesk::CVeskGradient::GetLiveBytes());
    }
    EXPECT_EQ(mem1Before, mem1.Get().GetUsedTreeBytes());
    EXPECT_EQ(mem2Before, mem2.Get().GetUsedTreeBytes());
    EXPECT_EQ(0u, CVesk::CVeskGradient::GetLiveBytes());
}

}  // namespace
