// Encoders and the engine texture file writer: tiling and CMPR blocks pinned
// by bytes worked out by hand, decoded pictures through the graphics
// stand-in's sampler, and files back through the texture manager's reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/image/Image.h"
#include "engine/textures/TextureEncoder.h"
#include "engine/textures/TextureManager.h"
#include "engine/textures/TextureQ5Writer.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GXHost.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

std::unique_ptr<Image> Fill(int w, int h, ColorRGBA c) {
    auto image = std::make_unique<Image>(w, h, 32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) image->SetPixelRGBA(x, y, c);
    }
    return image;
}

// Level bytes: zero except the listed offsets.
Bytes Sparse(size_t size, const std::map<size_t, u8>& set) {
    Bytes b(size, 0);
    for (const auto& [at, v] : set) b[at] = v;
    return b;
}

Bytes Block(std::initializer_list<u8> first, size_t size = 32) {
    Bytes b(first);
    b.resize(size, 0);
    return b;
}

ColorRGBA Decode(const u8* level, u32 w, u32 h, TextureFormat format, u32 x, u32 y) {
    const GXColor c = GXHostDecodeTexel(level, u16(w), u16(h), GXTexFmt(format), x, y);
    return ColorRGBA(c.r, c.g, c.b, c.a);
}

int Channel(ColorRGBA c, int k) { return int((c.value >> (24 - 8 * k)) & 0xFF); }

const TextureFormat kAllFormats[] = {TEXTURE_FORMAT_I4,     TEXTURE_FORMAT_I8,     TEXTURE_FORMAT_IA4,
                                     TEXTURE_FORMAT_IA8,    TEXTURE_FORMAT_RGB565, TEXTURE_FORMAT_RGB5A3,
                                     TEXTURE_FORMAT_RGBA8,  TEXTURE_FORMAT_CMPR};

}  // namespace

// 8 x 8, transparent black except (1, 0) white, (0, 1) red, (5, 6) blue at
// alpha 128. Intensities: white 255, red 77 (4 bits: 5), blue 29 (4 bits: 2).
TEST(TextureEncoderTest, TilingOfEveryFormat) {
    auto image = Fill(8, 8, ColorRGBA(0, 0, 0, 0));
    image->SetPixelRGBA(1, 0, ColorRGBA(255, 255, 255, 255));
    image->SetPixelRGBA(0, 1, ColorRGBA(255, 0, 0, 255));
    image->SetPixelRGBA(5, 6, ColorRGBA(0, 0, 255, 128));
    struct Case {
        TextureFormat format;
        Bytes expected;
    };
    const Case cases[] = {
        // one 8 x 8 tile, 4 bytes a row, even x in the high nibble
        {TEXTURE_FORMAT_I4, Sparse(32, {{0, 0x0F}, {4, 0x50}, {26, 0x02}})},
        // 8 x 4 tiles: rows 4-7 in the second tile
        {TEXTURE_FORMAT_I8, Sparse(64, {{1, 255}, {8, 77}, {53, 29}})},
        {TEXTURE_FORMAT_IA4, Sparse(64, {{1, 0xFF}, {8, 0xF5}, {53, 0x82}})},
        // 4 x 4 tiles, two across: (5, 6) is pixel 9 of tile 3
        {TEXTURE_FORMAT_IA8, Sparse(128, {{2, 0xFF}, {3, 0xFF}, {8, 0xFF}, {9, 77}, {114, 0x80}, {115, 29}})},
        {TEXTURE_FORMAT_RGB565, Sparse(128, {{2, 0xFF}, {3, 0xFF}, {8, 0xF8}, {115, 0x1F}})},
        // opaque: 1RRRRRGGGGGBBBBB; alpha 128: 0AAARRRRGGGGBBBB with A = 4
        {TEXTURE_FORMAT_RGB5A3, Sparse(128, {{2, 0xFF}, {3, 0xFF}, {8, 0xFC}, {114, 0x40}, {115, 0x0F}})},
        // (A, R) pairs, then (G, B) pairs 32 bytes on
        {TEXTURE_FORMAT_RGBA8, Sparse(256, {{2, 0xFF}, {3, 0xFF}, {34, 0xFF}, {35, 0xFF}, {8, 0xFF}, {9, 0xFF},
                                            {210, 0x80}, {243, 0xFF}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, TextureEncoder::EncodeLevel(*image, c.format)) << c.format;
    }
}

TEST(TextureEncoderTest, CmprBlocks) {
    const ColorRGBA red(255, 0, 0, 255), blue(0, 0, 255, 255), green(0, 255, 0, 255), white(255, 255, 255, 255);
    struct Case {
        const char* name;
        std::unique_ptr<Image> image;
        Bytes expected;
    };
    std::vector<Case> cases;
    {
        // Red left half, blue right: red is the top of the red axis, c0 > c1.
        auto image = Fill(4, 4, blue);
        for (int y = 0; y < 4; ++y) image->SetPixelRGBA(0, y, red), image->SetPixelRGBA(1, y, red);
        cases.push_back({"two colours", std::move(image), Block({0xF8, 0x00, 0x00, 0x1F, 0x05, 0x05, 0x05, 0x05})});
    }
    {
        // Grey ramp 0, 85, 170, 255: the two in-between colours are 2/3 and 1/3 of white.
        auto image = Fill(4, 4, white);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 3; ++x) image->SetPixelRGBA(x, y, ColorRGBA(u8(85 * x), u8(85 * x), u8(85 * x), 255));
        }
        cases.push_back({"ramp", std::move(image), Block({0xFF, 0xFF, 0x00, 0x00, 0x78, 0x78, 0x78, 0x78})});
    }
    {
        // A transparent pixel: c0 <= c1, index 3 for it.
        auto image = Fill(4, 4, red);
        image->SetPixelRGBA(1, 0, ColorRGBA(9, 9, 9, 0));
        image->SetPixelRGBA(2, 0, blue);
        image->SetPixelRGBA(3, 0, blue);
        cases.push_back({"transparent", std::move(image), Block({0x00, 0x1F, 0xF8, 0x00, 0x70, 0x55, 0x55, 0x55})});
    }
    {
        // Blocks of a tile: top left, top right, bottom left, bottom right.
        auto image = Fill(8, 8, white);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                image->SetPixelRGBA(x, y, red);
                image->SetPixelRGBA(x + 4, y, green);
                image->SetPixelRGBA(x, y + 4, blue);
            }
        }
        cases.push_back({"quadrants", std::move(image),
                         Bytes{0xF8, 0x00, 0xF8, 0x00, 0, 0, 0, 0, 0x07, 0xE0, 0x07, 0xE0, 0, 0, 0, 0,
                               0x00, 0x1F, 0x00, 0x1F, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}});
    }
    {
        // Tiles left to right: 12 x 4 gives two tiles; blocks wholly outside
        // the picture stay zero.
        auto image = Fill(12, 4, red);
        for (int y = 0; y < 4; ++y) {
            for (int x = 8; x < 12; ++x) image->SetPixelRGBA(x, y, blue);
        }
        Bytes expected = Block({0xF8, 0x00, 0xF8, 0x00, 0, 0, 0, 0, 0xF8, 0x00, 0xF8, 0x00}, 32);
        const Bytes second = Block({0x00, 0x1F, 0x00, 0x1F}, 32);
        expected.insert(expected.end(), second.begin(), second.end());
        cases.push_back({"two tiles", std::move(image), expected});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, TextureEncoder::EncodeLevel(*c.image, TEXTURE_FORMAT_CMPR)) << c.name;
    }
}

// Decoded by the sampler: exact where the source is already representable,
// else within the format's rounding (CMPR: a smooth picture).
TEST(TextureEncoderTest, DecodedPicturesStayClose) {
    const u32 w = 13, h = 9;  // not whole tiles in any format
    auto grey = std::make_unique<Image>(int(w), int(h), 32);
    auto colour = std::make_unique<Image>(int(w), int(h), 32);
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) {
            const u8 v = u8((x * 37 + y * 101) & 0xFF), a = u8((x * 53 + y * 29 + 7) & 0xFF);
            grey->SetPixelRGBA(int(x), int(y), ColorRGBA(v, v, v, a));
            colour->SetPixelRGBA(int(x), int(y), ColorRGBA(u8(x * 19), u8(y * 27), u8(v), a));
        }
    }
    struct Case {
        TextureFormat format;
        const Image* source;
        int colourTolerance, alphaTolerance;  // -1: alpha not stored
    };
    const Case cases[] = {
        {TEXTURE_FORMAT_I8, grey.get(), 0, -1},     {TEXTURE_FORMAT_I4, grey.get(), 8, -1},
        {TEXTURE_FORMAT_IA8, grey.get(), 0, 0},     {TEXTURE_FORMAT_IA4, grey.get(), 8, 8},
        {TEXTURE_FORMAT_RGBA8, colour.get(), 0, 0}, {TEXTURE_FORMAT_RGB565, colour.get(), 4, -1},
        // translucent texels keep 4 bits a colour and 3 of alpha
        {TEXTURE_FORMAT_RGB5A3, colour.get(), 8, 18},
    };
    for (const Case& c : cases) {
        const Bytes level = TextureEncoder::EncodeLevel(*c.source, c.format);
        ASSERT_EQ(GXGetTexBufferSize(u16(w), u16(h), c.format, GX_FALSE, 0), level.size());
        for (u32 y = 0; y < h; ++y) {
            for (u32 x = 0; x < w; ++x) {
                const ColorRGBA in = c.source->GetPixelRGBA(int(x), int(y));
                const ColorRGBA out = Decode(level.data(), w, h, c.format, x, y);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_LE(std::abs(Channel(in, k) - Channel(out, k)), c.colourTolerance)
                        << c.format << " " << x << "," << y << " channel " << k;
                }
                if (c.alphaTolerance >= 0) {
                    EXPECT_LE(std::abs(Channel(in, 3) - Channel(out, 3)), c.alphaTolerance);
                }
            }
        }
    }

    // CMPR: a diagonal ramp (colours on one line, as the endpoints assume)
    // with one cut-out texel.
    auto smooth = std::make_unique<Image>(16, 16, 32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int t = x + y;
            smooth->SetPixelRGBA(x, y, ColorRGBA(u8(t * 8), u8(t * 6), u8(128 - t * 4), (x == 5 && y == 9) ? 0 : 255));
        }
    }
    const Bytes level = TextureEncoder::EncodeLevel(*smooth, TEXTURE_FORMAT_CMPR);
    ASSERT_EQ(128u, level.size());
    for (u32 y = 0; y < 16; ++y) {
        for (u32 x = 0; x < 16; ++x) {
            const ColorRGBA in = smooth->GetPixelRGBA(int(x), int(y));
            const ColorRGBA out = Decode(level.data(), 16, 16, TEXTURE_FORMAT_CMPR, x, y);
            EXPECT_EQ(Channel(in, 3), Channel(out, 3)) << x << "," << y;
            if (Channel(in, 3) == 0) continue;
            for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(Channel(in, k) - Channel(out, k)), 16) << x << "," << y;
        }
    }
}

TEST(TextureEncoderTest, FileLayout) {
    auto image = Fill(8, 8, ColorRGBA(200, 100, 50, 255));
    for (int x = 0; x < 8; ++x) image->SetPixelRGBA(x, 0, ColorRGBA(0, 100, 50, 255));
    const Bytes file = TextureQ5Writer::Write(*image, TEXTURE_FORMAT_RGBA8, true, TextureQ5Writer::kFlagBlock);
    ASSERT_EQ(64u + 8u + 256u + 64u, file.size());
    EXPECT_EQ(0, std::memcmp(file.data(), "fitness q5 texture  ", 20));
    const Bytes header(file.begin() + 20, file.begin() + 40);
    EXPECT_EQ((Bytes{0, 0, 0, 6, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 1, 0}), header);
    EXPECT_EQ((Bytes{0, 0, 1, 0, 0, 0, 0, 64}), Bytes(file.begin() + 64, file.begin() + 72));
    // Level 1, box-filtered: its top row averages rows 0 and 1, red (0 + 200) / 2.
    const u8* level1 = file.data() + 72 + 256;
    EXPECT_EQ(255, level1[0]);
    EXPECT_EQ(100, level1[1]);
    EXPECT_EQ(200, level1[4 * 2 + 1]);  // row 1 of the tile: rows 2 and 3 of level 0

    // Mip levels only for power-of-two sides; 8 x 4 stops at 4.
    EXPECT_EQ(1u, TextureQ5Writer::Write(*Fill(12, 8, ColorRGBA::RED), TEXTURE_FORMAT_I8, true, 0)[35]);
    EXPECT_EQ(1u, TextureQ5Writer::Write(*Fill(8, 4, ColorRGBA::RED), TEXTURE_FORMAT_I8, true, 0)[35]);
    EXPECT_EQ(1u, TextureQ5Writer::Write(*Fill(8, 8, ColorRGBA::RED), TEXTURE_FORMAT_I8, false, 0)[35]);

    // Refused: formats a picture cannot make, sides beyond the reader's.
    for (TextureFormat f : {TEXTURE_FORMAT_C4, TEXTURE_FORMAT_C8, TEXTURE_FORMAT_Z24X8}) {
        EXPECT_TRUE(TextureQ5Writer::Write(*image, f, false, 0).empty()) << f;
    }
    EXPECT_TRUE(TextureQ5Writer::Write(*Fill(1025, 1, ColorRGBA::RED), TEXTURE_FORMAT_I8, false, 0).empty());
    EXPECT_FALSE(TextureQ5Writer::Write(*Fill(1024, 1, ColorRGBA::RED), TEXTURE_FORMAT_I8, false, 0).empty());
}

namespace {

class TextureQ5RoundTripTest : public devicetest::DeviceTest {
protected:
    static String SamePath(const String& path) { return path; }

    void SetUp() override {
        DeviceTest::SetUp();
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() / ("q5-writer-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root);
        DVDSetRoot(root.c_str());
        FileSystem::Instance()->Init();
        manager = TextureManager::Instance();
        manager->Init();
    }
    void TearDown() override {
        manager->SetPlatformPathCallback(nullptr);
        manager->Exit();
        FileSystem::Instance()->Exit();
        fs::remove_all(root);
        DeviceTest::TearDown();
    }
    void Write(const std::string& name, const Bytes& bytes) {
        std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           std::streamsize(bytes.size()));
    }
    // Through the reader; null when it refuses the file.
    TextureBase<TextureImpl>* Load(const std::string& name) {
        manager->SetPlatformPathCallback(&callback);
        TextureManager::Info info{TextureManager::MIPMAP_NONE, new TextureBase<TextureImpl>()};
        const bool ok = manager->LoadTextureQ5(String(("/" + name).c_str()), info);
        manager->SetPlatformPathCallback(nullptr);
        if (ok) return info.texture;
        info.texture->RemoveReference();
        return nullptr;
    }

    fs::path root;
    TextureManager* manager = nullptr;
    TextureManager::PlatformPathCallback callback{&SamePath};
};

}  // namespace

// Every format x mips x flags: the reader accepts the file and the storage
// holds exactly the encoded levels, level 0 first.
TEST_F(TextureQ5RoundTripTest, EveryFormatThroughTheReader) {
    auto image = std::make_unique<Image>(32, 16, 32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) image->SetPixelRGBA(x, y, ColorRGBA(u8(x * 8), u8(y * 16), u8(x ^ y), u8(x * y)));
    }
    for (TextureFormat format : kAllFormats) {
        for (bool mips : {false, true}) {
            for (u32 flags : {0u, TextureQ5Writer::kFlagBlock}) {
                const Bytes file = TextureQ5Writer::Write(*image, format, mips, flags);
                ASSERT_FALSE(file.empty());
                Write("t.q5", file);
                TextureBase<TextureImpl>* t = Load("t.q5");
                ASSERT_NE(nullptr, t) << format << " " << mips << " " << flags;
                const TextureImpl* impl = t->GetImpl();
                EXPECT_EQ(format, impl->GetFormat());
                EXPECT_EQ(mips ? 3u : 1u, impl->GetLevelCount());  // 32 x 16, 16 x 8, 8 x 4
                const u32 data = 64 + 4 * impl->GetLevelCount();
                ASSERT_LE(file.size() - data, impl->GetStorageBytes());
                EXPECT_EQ(0, std::memcmp(impl->GetStorage(), file.data() + data, file.size() - data))
                    << format << " " << mips << " " << flags;
                t->RemoveReference();
            }
        }
    }
}

// RGBA8 from a .q5 file equals what the image path makes of the same picture.
TEST_F(TextureQ5RoundTripTest, Rgba8MatchesTheImagePath) {
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 32, 0, 24, 0x20};
    auto image = std::make_unique<Image>(32, 32, 24);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const ColorRGBA c(u8(x * 7 + y), u8(y * 5), u8((x * y) & 0xFF), 255);
            image->SetPixelRGBA(x, y, c);
            tga.push_back(u8(c.value >> 8));
            tga.push_back(u8(c.value >> 16));
            tga.push_back(u8(c.value >> 24));
        }
    }
    Write("pic.tga", tga);
    TextureBase<TextureImpl>* fromImage = manager->LoadTexture("/pic.tga", TextureManager::MIPMAP_BUILD);
    ASSERT_NE(manager->GetMissingTexture(), fromImage);
    Write("pic.q5", TextureQ5Writer::Write(*image, TEXTURE_FORMAT_RGBA8, true, 0));
    TextureBase<TextureImpl>* fromFile = Load("pic.q5");
    ASSERT_NE(nullptr, fromFile);
    ASSERT_EQ(4u, fromFile->GetImpl()->GetLevelCount());
    ASSERT_EQ(fromImage->GetImpl()->GetLevelCount(), fromFile->GetImpl()->GetLevelCount());
    ASSERT_EQ(fromImage->GetImpl()->GetStorageBytes(), fromFile->GetImpl()->GetStorageBytes());
    EXPECT_EQ(0, std::memcmp(fromImage->GetImpl()->GetStorage(), fromFile->GetImpl()->GetStorage(),
                             fromFile->GetImpl()->GetStorageBytes()));
    fromImage->RemoveReference();
    fromFile->RemoveReference();
}
