// The save banner's layout, written by hand from the banner's table.
#include <gtest/gtest.h>

#include <vector>

#include "game/services/SaveBannerUtil.h"

namespace {

// Reads a 16-bit field with the high byte first, whatever the host's own byte order: bytes 00 30
// at offset 8 give 0x0030.
u16 Word(const std::vector<u8>& b, size_t at) { return u16(b[at] << 8 | b[at + 1]); }

TEST(SaveBannerUtilTest, SizesAndPlaces) {
    // A 160-byte head, a 192 x 64 picture and eight 48 x 48 icons at two bytes a pixel: 160 +
    // 24576 + 8 * 4608 = 61600. With one icon it is 24736 + 4608 = 29344.
    EXPECT_EQ(61600u, SaveBannerUtil::GetBannerSize());
    EXPECT_EQ(24736u, SaveBannerUtil::GetBannerSize(0));
    EXPECT_EQ(29344u, SaveBannerUtil::GetBannerSize(1));
    std::vector<u8> banner(61600);
    EXPECT_EQ(banner.data() + 0xA0, SaveBannerUtil::GetBannerTexturePtr(banner.data()));
    EXPECT_EQ(banner.data() + 0x60A0 + 3 * 0x1200, SaveBannerUtil::GetIconTexturePtr(banner.data(), 3));
}

TEST(SaveBannerUtilTest, IconSpeedsKeepTheOtherIcons) {
    std::vector<u8> banner(61600, 0);
    // Each icon has two bits in the word at offset 8, icon 0 lowest. Icon 2 sits at bits 4 and 5,
    // so fast (1) gives 0x0010 and slow (3) gives 0x0030.
    SaveBannerUtil::SetIconSpeed(banner.data(), 2, SaveBannerUtil::BANNER_ICON_SPEED_FAST);
    EXPECT_EQ(0x0010, Word(banner, 8));
    SaveBannerUtil::SetIconSpeed(banner.data(), 2, SaveBannerUtil::BANNER_ICON_SPEED_SLOW);
    EXPECT_EQ(0x0030, Word(banner, 8));
    // A value that is no speed counts as normal (2), for icon 7 2 << 14 = 0x8000; icon 2 keeps its
    // 0x0030.
    SaveBannerUtil::SetIconSpeed(banner.data(), 7, SaveBannerUtil::BannerIconSpeed(9));  // normal
    EXPECT_EQ(0x8030, Word(banner, 8));
    // Only icons 0 to 7 have bits, so index 8 must leave the word alone.
    SaveBannerUtil::SetIconSpeed(banner.data(), 8, SaveBannerUtil::BANNER_ICON_SPEED_FAST);
    EXPECT_EQ(0x8030, Word(banner, 8));
}

TEST(SaveBannerUtilTest, InitClearsAndWritesTheLines) {
    // The filler is not zero, so that a byte InitBanner leaves uncleared shows up.
    std::vector<u8> banner(61600, 0xAB);
    const String longTitle("0123456789abcdefghijklmnopqrstuvWXYZ");  // 36: cut to 32
    SaveBannerUtil::InitBanner(banner.data(), String("Hello"), longTitle);
    EXPECT_EQ(0x0002, Word(banner, 8));  // icon 0 normal
    const char* hello = "Hello";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(u16(hello[i]), Word(banner, 32 + 2 * i));
    // Each line holds 32 characters of two bytes: the first fills 32 to 95, the second 96 to 159.
    // What a short title leaves over is zero.
    for (int i = 5; i < 32; ++i) EXPECT_EQ(0, Word(banner, 32 + 2 * i)) << i;
    EXPECT_EQ(u16('0'), Word(banner, 96));
    // Ten digits and then a to v make 32 characters, so 'v' is the last that fits. A 33rd would
    // land at 160, in the picture.
    EXPECT_EQ(u16('v'), Word(banner, 96 + 2 * 31));
    for (size_t i = 160; i < banner.size(); ++i) ASSERT_EQ(0, banner[i]) << i;
}

TEST(SaveBannerUtilTest, PicturesCopyOnlyAtTheirSize) {
    std::vector<u8> banner(61600, 0);
    TextureBase<TextureImpl>* picture = new TextureBase<TextureImpl>(192, 64, TEXTURE_FORMAT_RGB5A3, 1, 0);
    TextureBase<TextureImpl>* icon = new TextureBase<TextureImpl>(48, 48, TEXTURE_FORMAT_RGB5A3, 1, 0);
    TextureBase<TextureImpl>* wrong = new TextureBase<TextureImpl>(64, 64, TEXTURE_FORMAT_RGB5A3, 1, 0);
    for (u32 i = 0; i < picture->GetImpl()->GetStorageBytes(); ++i) picture->GetImpl()->GetStorage()[i] = u8(i + 1);
    for (u32 i = 0; i < icon->GetImpl()->GetStorageBytes(); ++i) icon->GetImpl()->GetStorage()[i] = 0x5A;
    for (u32 i = 0; i < wrong->GetImpl()->GetStorageBytes(); ++i) wrong->GetImpl()->GetStorage()[i] = 0x77;
    SaveBannerUtil::SetBannerTexture(banner.data(), picture);
    SaveBannerUtil::SetIconTexture(banner.data(), 0, icon);
    SaveBannerUtil::SetIconTexture(banner.data(), 1, wrong);
    SaveBannerUtil::SetIconTexture(banner.data(), 2, nullptr);
    EXPECT_EQ(1, banner[160]);
    EXPECT_EQ(u8(24576), banner[160 + 24575]);
    EXPECT_EQ(0x5A, banner[24736]);
    EXPECT_EQ(0x5A, banner[24736 + 4607]);
    // Icon 1 was offered a 64 x 64 texture and icon 2 none at all; both must leave their places
    // zero.
    for (size_t i = 24736 + 4608; i < banner.size(); ++i) ASSERT_EQ(0, banner[i]) << i;
    picture->RemoveReference();
    icon->RemoveReference();
    wrong->RemoveReference();
}

}  // namespace
