// bin/fitness --dump-frames writes one PNG per presented frame: the black
// start-up frame, then one per frame of the loop (the first of them shows what
// was drawn before any frame ran: nothing), then the bring-up scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <png.h>

#include "tests/tools/ToolTestSupport.h"

namespace {

// Width and height from the PNG header.
std::pair<unsigned, unsigned> PngSize(const std::filesystem::path& p) {
    FILE* f = std::fopen(p.string().c_str(), "rb");
    unsigned char h[24] = {};
    const size_t n = f ? std::fread(h, 1, sizeof h, f) : 0;
    if (f) std::fclose(f);
    if (n != sizeof h) return {0, 0};
    auto be = [&](int o) { return (unsigned(h[o]) << 24) | (unsigned(h[o + 1]) << 16) | (unsigned(h[o + 2]) << 8) | h[o + 3]; };
    return {be(16), be(20)};
}

struct Rgb {
    int r, g, b;
};

// The picture as 8-bit RGB rows; empty when it cannot be read.
std::vector<unsigned char> ReadRgb(const std::filesystem::path& p, unsigned& width, unsigned& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> pixels;
    if (!png_image_begin_read_from_file(&image, p.string().c_str())) return pixels;
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    width = image.width;
    height = image.height;
    return pixels;
}

// Pixels of the bottom rows (only the floor is there) within a few steps of
// the colour: the video output's YUV round trip moves colours a little.
int CountNear(const std::vector<unsigned char>& rgb, unsigned width, unsigned height, unsigned rows, Rgb c) {
    int n = 0;
    for (unsigned y = height - rows; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
            if (std::abs(p[0] - c.r) <= 24 && std::abs(p[1] - c.g) <= 24 && std::abs(p[2] - c.b) <= 24) ++n;
        }
    }
    return n;
}

// The colours bringuptexgen puts in the bring-up picture, and the missing texture's.
constexpr Rgb kCoral{230, 90, 40}, kTeal{30, 160, 150}, kMagenta{255, 0, 255};

}  // namespace

TEST(DumpFramesTest, PicturesHaveTheTvFormatsSize) {
    struct Case {
        const char* tv;
        unsigned height;
    };
    for (const Case& c : {Case{"pal", 542}, Case{"ntsc", 456}, Case{"eurgb60", 456}}) {
        const std::filesystem::path dir = tooltest::WorkFolder(std::string("fitness_dump_size_") + c.tv);
        std::filesystem::remove_all(dir);
        const std::string cmd = "SDL_VIDEODRIVER=dummy XDG_DATA_HOME=/tmp " + std::string(HALC_BINARY_DIR) +
                                "/bin/fitness --headless --frames 5 --tv " + c.tv + " --dump-frames " + dir.string() +
                                " >/dev/null 2>&1";
        ASSERT_EQ(0, std::system(cmd.c_str())) << c.tv;
        for (int i = 0; i <= 5; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%05d.png", i);
            EXPECT_EQ(std::make_pair(640u, c.height), PngSize(dir / name)) << c.tv << " " << name;
        }
        // Black at start-up, the scene afterwards.
        EXPECT_LT(std::filesystem::file_size(dir / "frame_00000.png"), 4000u);
        EXPECT_GT(std::filesystem::file_size(dir / "frame_00005.png"), 4000u);
        std::filesystem::remove_all(dir);
    }
}

TEST(DumpFramesTest, HeadlessRunWritesOnePicturePerPresent) {
    const std::filesystem::path dir = tooltest::WorkFolder("fitness_dump_frames_test");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string cmd = "SDL_VIDEODRIVER=dummy XDG_DATA_HOME=/tmp " + std::string(HALC_BINARY_DIR) +
                            "/bin/fitness --headless --frames 3 --dump-frames " + dir.string() + " >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    for (const char* name : {"frame_00002.png", "frame_00003.png"}) {
        const std::filesystem::path p = dir / name;
        ASSERT_TRUE(std::filesystem::exists(p)) << p;
        // A picture of the scene, not an empty frame: PNG signature and real content.
        EXPECT_GT(std::filesystem::file_size(p), 4000u) << p;
        FILE* f = std::fopen(p.string().c_str(), "rb");
        ASSERT_NE(nullptr, f);
        unsigned char sig[4] = {};
        EXPECT_EQ(4u, std::fread(sig, 1, 4, f));
        std::fclose(f);
        EXPECT_EQ(0x89, sig[0]);
        EXPECT_EQ('P', sig[1]);
        EXPECT_EQ('N', sig[2]);
        EXPECT_EQ('G', sig[3]);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "frame_00000.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "frame_00001.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "frame_00004.png"));
    std::filesystem::remove_all(dir);
}

// The floor is drawn with the picture the build writes onto its disc (a .q5
// loaded by the texture manager); on a disc without it, with the missing texture.
TEST(DumpFramesTest, FloorShowsTheBuildsPictureOrTheMissingTexture) {
    const std::filesystem::path empty = tooltest::WorkFolder("fitness_dump_empty_disc");
    std::filesystem::remove_all(empty);
    std::filesystem::create_directories(empty);
    struct Case {
        const char* name;
        std::string data;  // "" for the default disc
        bool picture;
    };
    for (const Case& c : {Case{"default", "", true}, Case{"empty", empty.string(), false}}) {
        const std::filesystem::path dir = tooltest::WorkFolder(std::string("fitness_dump_floor_") + c.name);
        std::filesystem::remove_all(dir);
        const std::string cmd = "SDL_VIDEODRIVER=dummy XDG_DATA_HOME=/tmp " + std::string(HALC_BINARY_DIR) +
                                "/bin/fitness --headless --frames 3 --dump-frames " + dir.string() +
                                (c.data.empty() ? "" : " --data " + c.data) + " >/dev/null 2>&1";
        ASSERT_EQ(0, std::system(cmd.c_str())) << c.name;
        unsigned width = 0, height = 0;
        const std::vector<unsigned char> rgb = ReadRgb(dir / "frame_00003.png", width, height);
        ASSERT_FALSE(rgb.empty()) << c.name;
        ASSERT_GE(height, 60u);
        const int area = int(width) * 60;
        const int coral = CountNear(rgb, width, height, 60, kCoral);
        const int teal = CountNear(rgb, width, height, 60, kTeal);
        const int magenta = CountNear(rgb, width, height, 60, kMagenta);
        if (c.picture) {
            EXPECT_GT(coral, area / 4) << c.name;
            EXPECT_GT(teal, area / 4) << c.name;
            EXPECT_EQ(0, magenta) << c.name;
        } else {
            EXPECT_EQ(0, coral) << c.name;
            EXPECT_EQ(0, teal) << c.name;
            EXPECT_GT(magenta, area / 4) << c.name;
        }
        std::filesystem::remove_all(dir);
    }
    std::filesystem::remove_all(empty);
}
