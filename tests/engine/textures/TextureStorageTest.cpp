/*
 * Pins how textures are laid out in memory and how their sampling settings reach the graphics
 * library's texture object. The device-backed tests build textures, change filter, wrap and lock
 * state through setters, and read the result back through the library's getters or the raw
 * storage. The utility tests need no device: they reorder plain byte vectors between linear rows
 * and tiles in place. Image conversion joins both halves, since pixels go in linear, lie tiled in
 * storage and must come out unchanged.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/image/Image.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureUtil.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

// Adds nothing to the device fixture; it gives the tests that construct textures their own suite
// name, while the pure byte-buffer tests use plain TEST.
class TextureStorageTest : public devicetest::DeviceTest {};

}  // namespace

TEST_F(TextureStorageTest, SizesPitchesWrapsAndFilters) {
    struct Case {
        u32 w, h;
        TextureFormat format;
        u32 levels, bytes, pitch;
        GXTexWrapMode wrap;
    };
    // Bytes count whole tiles: 10 x 10 in I4 (8 x 8 tiles) grows to 16 x 16 at half a byte, 128
    // bytes, while IA8 (4 x 4 tiles) grows to 12 x 12 x 2 = 288. The pitch follows the padded
    // width, so I4 gives 16 / 2 = 8. Sizes with two power-of-two sides expect repeat and the
    // others clamp; C8 expects a pitch of 0.
    const Case cases[] = {
        {32, 32, TEXTURE_FORMAT_RGBA8, 1, 4096, 128, GX_REPEAT},
        {100, 60, TEXTURE_FORMAT_RGBA8, 1, 100 * 60 * 4, 400, GX_CLAMP},
        {128, 64, TEXTURE_FORMAT_RGB565, 1, 128 * 64 * 2, 256, GX_REPEAT},
        {10, 10, TEXTURE_FORMAT_I4, 1, 16 * 16 / 2, 8, GX_CLAMP},
        {10, 10, TEXTURE_FORMAT_I8, 1, 16 * 12, 16, GX_CLAMP},
        {10, 10, TEXTURE_FORMAT_IA8, 1, 12 * 12 * 2, 24, GX_CLAMP},
        {16, 16, TEXTURE_FORMAT_CMPR, 1, 16 * 16 / 2, 8, GX_REPEAT},
        {8, 8, TEXTURE_FORMAT_C8, 1, 64, 0, GX_REPEAT},
    };
    for (const Case& c : cases) {
        TextureImpl t(c.w, c.h, c.format, c.levels, 0);
        EXPECT_EQ(c.bytes, t.GetStorageBytes()) << c.w << "x" << c.h << " " << c.format;
        EXPECT_EQ(c.pitch, t.GetPitch()) << c.format;
        EXPECT_EQ(c.wrap, GXGetTexObjWrapS(t.GetTexObj())) << c.w;
        EXPECT_EQ(c.wrap, GXGetTexObjWrapT(t.GetTexObj())) << c.w;
        // The graphics library takes texture data at 32-byte aligned addresses.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(t.GetStorage()) % 32);
        EXPECT_EQ(TEXTURE_FILTER_NONE, t.mipFilter);
    }
    TextureImpl mipped(32, 32, TEXTURE_FORMAT_RGBA8, 6, 0);
    EXPECT_EQ(TEXTURE_FILTER_LINEAR, mipped.mipFilter);
    // Level 0 takes 32 * 32 * 4 = 4096 bytes, so level 1 starts there, with a pitch of 16 * 4 =
    // 64. The locked size runs to the end of the storage, not just over level 1's own 1024 bytes.
    mipped.Lock(IRect(), TEXTURE_LOCK_READ, 1);
    EXPECT_EQ(4096, mipped.GetLockedData() - mipped.GetStorage());
    EXPECT_EQ(64u, mipped.GetLockedPitch());
    EXPECT_EQ(mipped.GetStorageBytes() - 4096, mipped.GetLockedSize());
    mipped.Unlock(1);
    EXPECT_EQ(nullptr, mipped.GetLockedData());

    // The library has one minification code for the min and mip filters together: anisotropic min
    // with the linear mip filter set at creation reads back as linear in both.
    mipped.SetFilterType(TEXTURE_FILTER_MIN, TEXTURE_FILTER_ANISOTROPIC);
    mipped.SetAnisotropicFilterType(TEXTURE_ANISOTROPY_4X);
    GXTexFilter minFilter, magFilter;
    f32 minLod, maxLod, bias;
    GXBool biasClamp, edgeLod;
    GXAnisotropy aniso;
    GXGetTexObjLODAll(mipped.GetTexObj(), &minFilter, &magFilter, &minLod, &maxLod, &bias, &biasClamp, &edgeLod,
                      &aniso);
    EXPECT_EQ(GX_LIN_MIP_LIN, minFilter);
    EXPECT_EQ(GX_TRUE, edgeLod);
    EXPECT_EQ(GX_ANISO_4, aniso);
    // Both min and mip must change to reach the near/near code; the magnification filter is
    // separate.
    mipped.SetFilterType(TEXTURE_FILTER_MIN, TEXTURE_FILTER_POINT);
    mipped.SetFilterType(TEXTURE_FILTER_MIP, TEXTURE_FILTER_POINT);
    mipped.SetFilterType(TEXTURE_FILTER_MAG, TEXTURE_FILTER_POINT);
    GXGetTexObjLODAll(mipped.GetTexObj(), &minFilter, &magFilter, &minLod, &maxLod, &bias, &biasClamp, &edgeLod,
                      &aniso);
    EXPECT_EQ(GX_NEAR_MIP_NEAR, minFilter);
    EXPECT_EQ(GX_NEAR, magFilter);

    mipped.SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_MIRROR);
    EXPECT_EQ(TEXTURE_ADDRESS_MIRROR, mipped.GetAddressMode(TEXTURE_ADDRESS_S));
    EXPECT_EQ(TEXTURE_ADDRESS_REPEAT, mipped.GetAddressMode(TEXTURE_ADDRESS_T));
    // 2 is neither S nor T; such a dimension reads as repeat, even though S is now mirror.
    EXPECT_EQ(TEXTURE_ADDRESS_REPEAT, mipped.GetAddressMode(TextureAddressDimension(2)));
}

// Each anisotropy reaches the texture object as the library's code, with edge
// LOD for 2x and 4x only; the creation flags are not kept.
TEST_F(TextureStorageTest, AnisotropyCodesAndNoFlags) {
    // 4x comes before 1x on the same texture, so edge LOD has to be switched off again, not merely
    // left at its initial value.
    const struct {
        TextureAnisotropicFilterType anisotropy;
        GXAnisotropy library;
        GXBool edgeLod;
    } cases[] = {{TEXTURE_ANISOTROPY_4X, GX_ANISO_4, GX_TRUE},
                 {TEXTURE_ANISOTROPY_1X, GX_ANISO_1, GX_FALSE},
                 {TEXTURE_ANISOTROPY_2X, GX_ANISO_2, GX_TRUE}};
    // The last argument passes nonzero creation flags, yet they read back as 0.
    TextureImpl t(64, 64, TEXTURE_FORMAT_RGBA8, 5, 1);
    EXPECT_EQ(0u, t.GetFlags());
    for (const auto& c : cases) {
        t.SetAnisotropicFilterType(c.anisotropy);
        GXTexFilter minFilter, magFilter;
        f32 minLod, maxLod, bias;
        GXBool biasClamp, edgeLod;
        GXAnisotropy aniso;
        GXGetTexObjLODAll(t.GetTexObj(), &minFilter, &magFilter, &minLod, &maxLod, &bias, &biasClamp, &edgeLod,
                          &aniso);
        EXPECT_EQ(c.library, aniso) << c.anisotropy;
        EXPECT_EQ(c.edgeLod, edgeLod) << c.anisotropy;
        EXPECT_EQ(c.anisotropy, t.anisotropy);
    }
}

TEST(TextureUtilTest, MipLevelCounts) {
    struct Case {
        u32 w, h, levels;
    };
    // The expected counts follow the smaller side: one level, plus one for each halving while it
    // is above 4. So 512 x 128 goes 128, 64, 32, 16, 8, 4 for 6 levels, and 5 x 5 still gets a
    // second.
    for (const Case& c : {Case{256, 256, 7}, Case{512, 128, 6}, Case{4, 4, 1}, Case{5, 5, 2}, Case{1024, 8, 2}}) {
        EXPECT_EQ(c.levels, TextureUtil::GetMipLevelCount(c.w, c.h)) << c.w << "x" << c.h;
    }
}

TEST(TextureUtilTest, Rgba8TileOrder) {
    // 8 x 4 pixels, linear A, R, G, B with pixel p = (p, p + 64, p + 128, p + 192) - 0.
    std::vector<u8> data(8 * 4 * 4);
    // The four channels fill separate ranges (0-31, 64-95, 128-159, 192-223), so a byte's value
    // tells both its pixel and its channel.
    for (u32 p = 0; p < 32; ++p) {
        for (u32 k = 0; k < 4; ++k) data[p * 4 + k] = u8(p + 64 * k);
    }
    TextureUtil::SwizzleTexture(data.data(), TEXTURE_FORMAT_RGBA8, 8, 4);
    // Tile 0: pixels (0..3, rows 0..3) = linear 0-3, 8-11, 16-19, 24-27; (A, R) pairs, then (G, B).
    const u8 wantTile0[8] = {0, 64, 1, 65, 2, 66, 3, 67};
    EXPECT_EQ(0, std::memcmp(wantTile0, data.data(), 8));
    EXPECT_EQ(8, data[8]);      // A of pixel (0, 1)
    EXPECT_EQ(128, data[32]);   // G of pixel (0, 0)
    EXPECT_EQ(192, data[33]);   // B of pixel (0, 0)
    EXPECT_EQ(4, data[64]);     // tile 1 starts with pixel (4, 0)
    // The last byte of the 64-byte tile: pixel (3, 3) is linear 3 * 8 + 3 = 27.
    EXPECT_EQ(27 + 192, data[63]);  // B of pixel (3, 3)
}

TEST(TextureUtilTest, GenericTileOrder) {
    // I8, 16 x 4: two 8 x 4 tiles, each its four 8-byte rows.
    std::vector<u8> data(64);
    for (u32 i = 0; i < 64; ++i) data[i] = u8(i);
    TextureUtil::SwizzleTexture(data.data(), TEXTURE_FORMAT_I8, 16, 4);
    // The second tile row comes from linear offset 16, one image row down; bytes 8-15 belong to
    // tile 1.
    const u8 want[16] = {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23};
    EXPECT_EQ(0, std::memcmp(want, data.data(), 16));
    EXPECT_EQ(8, data[32]);  // tile 1, row 0
    // Tile 1, row 3: linear 3 * 16 + 8 = 56, which lands on its own offset.
    EXPECT_EQ(56, data[56]);
}

TEST(TextureUtilTest, SwizzleRoundTripsForEveryFormat) {
    // A fixed seed repeats the same sizes and bytes on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    const TextureFormat formats[] = {TEXTURE_FORMAT_I4,     TEXTURE_FORMAT_I8,     TEXTURE_FORMAT_IA4,
                                     TEXTURE_FORMAT_IA8,    TEXTURE_FORMAT_RGB565, TEXTURE_FORMAT_RGB5A3,
                                     TEXTURE_FORMAT_RGBA8,  TEXTURE_FORMAT_C4,     TEXTURE_FORMAT_C8,
                                     TEXTURE_FORMAT_Z24X8,  TEXTURE_FORMAT_CMPR};
    for (TextureFormat format : formats) {
        for (int round = 0; round < 6; ++round) {
            const u32 w = 1 + random() % 300, h = 1 + random() % 70;
            // The size covers whole tiles, so for sides that are not tile multiples the padding
            // bytes must survive the round trip too.
            const u32 bytes = GXGetTexBufferSize(u16(w), u16(h), format, GX_FALSE, 0);
            std::vector<u8> data(bytes);
            for (u8& b : data) b = u8(random());
            const std::vector<u8> original = data;
            TextureUtil::SwizzleTexture(data.data(), format, w, h);
            TextureUtil::UnswizzleTexture(data.data(), format, w, h);
            EXPECT_EQ(original, data) << format << " " << w << "x" << h;
        }
    }
    // Wider than the old 64 KB scratch allowed.
    const u32 w = 5000, h = 8;
    // One row of tiles here is 5000 * 4 pixels * 4 bytes = 80,000 bytes, above 65,536.
    std::vector<u8> wide(TextureUtil::Rgba8RowBytes(w) * h);
    for (u32 i = 0; i < wide.size(); ++i) wide[i] = u8(i * 7);
    const std::vector<u8> original = wide;
    TextureUtil::SwizzleTexture(wide.data(), TEXTURE_FORMAT_RGBA8, w, h);
    // Without this, a swizzle and unswizzle that both did nothing would pass the round trip.
    EXPECT_NE(original, wide);
    TextureUtil::UnswizzleTexture(wide.data(), TEXTURE_FORMAT_RGBA8, w, h);
    EXPECT_EQ(original, wide);
}

TEST_F(TextureStorageTest, ImagesRoundTripThroughTextures) {
    for (int bits : {24, 32}) {
        // 5 x 3 leaves partial tiles on both sides, 16 x 16 fits exactly, and 5000 x 4 exercises
        // very wide rows.
        for (auto [w, h] : {std::pair{5, 3}, std::pair{16, 16}, std::pair{5000, 4}}) {
            Image source(w, h, bits);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) source.SetPixelRGBA(x, y, ColorRGBA(u8(x * 3), u8(y * 40), u8(x + y), u8(200 - y)));
            TextureBase<TextureImpl> texture(u32(w), u32(h), TEXTURE_FORMAT_RGBA8, 1, 0);
            texture.FromImage(&source, 0);
            // The mode of the last lock stays readable after the conversion, which shows that
            // FromImage locks for writing and ToImage for reading.
            EXPECT_EQ(u32(TEXTURE_LOCK_WRITE), texture.lockMode);
            Image* back = texture.ToImage(0);
            EXPECT_EQ(u32(TEXTURE_LOCK_READ), texture.lockMode);
            ASSERT_EQ(32, back->bitsPerPixel);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    ColorRGBA want = source.GetPixelRGBA(x, y);
                    // A 24-bit source stores no alpha, and the 32-bit image read back must be
                    // opaque.
                    if (bits == 24) want.SetAlpha(255);
                    ASSERT_EQ(want.value, back->GetPixelRGBA(x, y).value) << bits << " " << w << " " << x << "," << y;
                }
            }
            delete back;
            // The sampler of the graphics stand-in reads the same texel.
            const GXColor texel = GXHostDecodeTexel(texture.GetImpl()->GetStorage(), u16(w), u16(h), GX_TF_RGBA8, 2, 1);
            // Pixel (2, 1) was set to red 2 * 3 = 6 and green 1 * 40 = 40.
            EXPECT_EQ(6, texel.r);
            EXPECT_EQ(40, texel.g);
        }
    }
}

// An image narrower than the level would be laid out with the level's row
// pitch but tiled by its own width: the level is left as it was.
TEST_F(TextureStorageTest, AnImageNarrowerThanTheLevelWritesNothing) {
    TextureBase<TextureImpl> texture(16, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
    Image full(16, 4, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) full.SetPixelRGBA(x, y, ColorRGBA(u8(x), u8(y), 7, 255));
    // Fills the level with known texels first; their red stays below 16, so texels written from
    // the narrow images' 200, 100, 50 would show.
    texture.FromImage(&full, 0);
    const TextureImpl* impl = texture.GetImpl();
    const std::vector<u8> before(impl->GetStorage(), impl->GetStorage() + impl->GetStorageBytes());
    // Covers widths of one, two and three tiles against the level's four, once with fewer rows as
    // well. Each result is compared with the same first snapshot.
    for (auto [w, h] : {std::pair{4, 4}, std::pair{8, 2}, std::pair{12, 4}}) {
        Image narrow(w, h, 32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) narrow.SetPixelRGBA(x, y, ColorRGBA(200, 100, 50, 255));
        texture.FromImage(&narrow, 0);
        const std::vector<u8> after(impl->GetStorage(), impl->GetStorage() + impl->GetStorageBytes());
        EXPECT_EQ(before, after) << w << "x" << h;
    }
}
