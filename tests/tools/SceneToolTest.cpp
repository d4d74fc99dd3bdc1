// halctool scene on the demo disc the build writes: the materials and light
// it reports, the frame it draws one second in with the chosen shaders and
// plain, and the runs it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/PngReader.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string Disc() { return (fs::path(HALC_BINARY_DIR) / "disc").string(); }

std::unique_ptr<Image> ReadPng(const fs::path& path) {
    std::string bytes = tooltest::Slurp(path);
    if (bytes.empty()) return nullptr;
    MemoryFile file(reinterpret_cast<unsigned char*>(bytes.data()), u32(bytes.size()), false);
    PngReader reader;
    return std::unique_ptr<Image>(reader.Read(&file));
}

struct Rgb {
    int r, g, b;
};

Rgb Pixel(const Image& image, int x, int y) {
    const u32 v = image.GetPixelRGBA(x, y).value;
    return {int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF)};
}

bool Has(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

// The light in the level's file ("Color", "AmbientColor") and the hedge's
// three faces (front, right side, top).
constexpr float kAmbient[3] = {0.35f, 0.38f, 0.45f};
constexpr float kColour[3] = {1.0f, 0.96f, 0.88f};
constexpr float kHedgeNormals[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};

TEST(SceneToolTest, TheDemoSceneLightsOnlyTheHedge) {
    const fs::path work = tooltest::WorkFolder("scene_tool");
    const tooltest::run_result real =
        tooltest::RunHalctool("scene '" + Disc() + "' --workout demo_workout --time 1 --picture real.png", work);
    ASSERT_EQ(0, real.Status) << real.Err;
    const tooltest::run_result plain = tooltest::RunHalctool(
        "scene '" + Disc() + "' --workout demo_workout --time 1 --picture plain.png --plain", work);
    ASSERT_EQ(0, plain.Status) << plain.Err;

    // The choice printed is the loader's, plain or not.
    EXPECT_EQ(real.Out, plain.Out);
    EXPECT_TRUE(Has(real.Out, "material DemoLevel|hedge|Hedge DirectionalLightShader")) << real.Out;
    EXPECT_TRUE(Has(real.Out, "material DemoLevel|ground|Ground TextureShader")) << real.Out;
    EXPECT_TRUE(Has(real.Out, "frames 60")) << real.Out;
    // The level's user direction (-0.5, -1, -0.6), normalised.
    const float length = std::sqrt(0.25f + 1.0f + 0.36f);
    char light[96];
    std::snprintf(light, sizeof light, "light %.6f %.6f %.6f", double(-0.5f / length), double(-1.0f / length),
                  double(-0.6f / length));
    EXPECT_TRUE(Has(real.Out, light)) << real.Out;

    std::unique_ptr<Image> lit = ReadPng(work / "real.png");
    std::unique_ptr<Image> flat = ReadPng(work / "plain.png");
    ASSERT_TRUE(lit && flat);
    ASSERT_EQ(640, lit->width);
    ASSERT_EQ(480, lit->height);
    ASSERT_EQ(640, flat->width);
    ASSERT_EQ(480, flat->height);

    // Each face's factor per channel: ambient + max(0, n . -d) x colour.
    const float toLight[3] = {0.5f / length, 1.0f / length, 0.6f / length};
    float factor[3][3];
    for (int f = 0; f < 3; ++f) {
        const float* n = kHedgeNormals[f];
        const float facing = std::max(0.0f, n[0] * toLight[0] + n[1] * toLight[1] + n[2] * toLight[2]);
        for (int c = 0; c < 3; ++c) factor[f][c] = kAmbient[c] + facing * kColour[c];
    }
    // A pixel that differs must be a hedge pixel lit by the formula: no other
    // surface changes with the shader choice.
    int changed = 0, unexplained = 0;
    int left = 640, right = -1, top = 480, bottom = -1;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const Rgb a = Pixel(*lit, x, y), b = Pixel(*flat, x, y);
            if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
            ++changed;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            bool explained = false;
            for (int f = 0; f < 3 && !explained; ++f) {
                const float want[3] = {b.r * std::min(1.0f, factor[f][0]), b.g * std::min(1.0f, factor[f][1]),
                                       b.b * std::min(1.0f, factor[f][2])};
                explained = std::fabs(float(a.r) - want[0]) <= 2.0f && std::fabs(float(a.g) - want[1]) <= 2.0f &&
                            std::fabs(float(a.b) - want[2]) <= 2.0f;
            }
            if (!explained) ++unexplained;
        }
    }
    // The hedge is in view: behind the pool, right of the trainer.
    EXPECT_GT(changed, 500);
    EXPECT_LT((right - left + 1) * (bottom - top + 1), 640 * 480 / 10) << left << " " << top << " " << right << " "
                                                                          << bottom;
#if __has_include("effects/DirectionalLightShader.h")
    EXPECT_EQ(0, unexplained) << "of " << changed << " changed pixels";
#else
    // The lit shader's stand-in draws its own way: the region only.
    (void)unexplained;
#endif
    fs::remove(work / "real.png");
    fs::remove(work / "plain.png");
}

TEST(SceneToolTest, RunsWithoutAScenePrintAReason) {
    const fs::path work = tooltest::WorkFolder("scene_tool_refused");
    // The disc without the level's archive.
    const fs::path noLevel = work / "no_level_disc";
    fs::copy(Disc(), noLevel, fs::copy_options::recursive);
    fs::remove(noLevel / "datafiles" / "demo_level.dat");
    struct Row {
        std::string arguments;
        const char* message;
    };
    const Row rows[] = {
        {"scene '" + (work / "absent").string() + "' --workout demo_workout --time 1 --picture s.png", "no folder"},
        {"scene '" + Disc() + "' --workout no_such_workout --time 1 --picture s.png", "no workout 'no_such_workout'"},
        {"scene '" + noLevel.string() + "' --workout demo_workout --time 1 --picture s.png", "has no level"},
        {"scene '" + Disc() + "' --workout demo_workout --time soon --picture s.png", "not a time"},
    };
    for (const Row& row : rows) {
        const tooltest::run_result r = tooltest::RunHalctool(row.arguments, work);
        EXPECT_EQ(1, r.Status) << row.arguments << "\n" << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find(row.message)) << r.Err;
        EXPECT_FALSE(fs::exists(work / "s.png")) << row.arguments;
    }
    EXPECT_EQ(2, tooltest::RunHalctool("scene '" + Disc() + "' --time 1 --picture s.png", work).Status);
    fs::remove_all(noLevel);
}

}  // namespace
