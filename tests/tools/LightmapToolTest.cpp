// halctool lightmap: one light over a ramp linear in s prints the texels
// worked by hand from the indirect matrix (as the effects test works them),
// writes the 64 x 64 picture, and refuses bad runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A 64 x 4 24-bit TGA whose texel x is grey 4x (rows from the top).
std::string LinearRampTga() {
    std::string b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 4, 0, 24, 0x20};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 64; ++x) b.append(3, char(4 * x));
    }
    return b;
}

struct LightmapTexel {
    int x, y, grey, tolerance;
};

// Light (0.6, 0, 0.8): ramp coordinates 50.72, 38.38, < 0, 12.78 and 0 texels
// (see DynamicLightmapTest), bilinear, kept in six bits.
TEST(LightmapToolTest, ALinearRampGivesTheTexelsWorkedByHand) {
    const fs::path work = tooltest::WorkFolder("lightmap_tool");
    tooltest::Spit(work / "linear.tga", LinearRampTga());
    const tooltest::run_result r =
        tooltest::RunHalctool("lightmap linear.tga --light 0.6 0 0.8 --picture map.png", work);
    ASSERT_EQ(0, r.Status) << r.Err;
    const LightmapTexel want[] = {{32, 32, 203, 4}, {0, 32, 152, 4}, {63, 32, 0, 2}, {32, 0, 48, 4}, {32, 63, 0, 2}};
    std::istringstream lines(r.Out);
    for (const LightmapTexel& t : want) {
        std::string word;
        int x = -1, y = -1, red = -1, green = -1, blue = -1, alpha = -1;
        ASSERT_TRUE(lines >> word >> x >> y >> red >> green >> blue >> alpha) << r.Out;
        EXPECT_EQ("texel", word);
        EXPECT_EQ(t.x, x);
        EXPECT_EQ(t.y, y);
        for (int c : {red, green, blue}) EXPECT_NEAR(t.grey, c, t.tolerance) << x << "," << y;
        EXPECT_EQ(255, alpha) << x << "," << y;
    }
    EXPECT_TRUE(fs::file_size(work / "map.png") > 0);

    // With the ambient (1, 0.5, 0): the clear word read as RGBA6 (255, 125, 0, 0)
    // under the light; at (63, 32) the light adds nothing.
    const tooltest::run_result lit =
        tooltest::RunHalctool("lightmap linear.tga --light 0.6 0 0.8 --ambient 1 0.5 0 --picture map.png", work);
    ASSERT_EQ(0, lit.Status) << lit.Err;
    EXPECT_NE(std::string::npos, lit.Out.find("texel 63 32 255 125 0 255\n")) << lit.Out;
    fs::remove_all(work);
}

TEST(LightmapToolTest, BadRunsAreRefused) {
    const fs::path work = tooltest::WorkFolder("lightmap_tool_refused");
    tooltest::Spit(work / "linear.tga", LinearRampTga());
    struct Row {
        std::string arguments;
        int status;
    };
    const Row rows[] = {
        {"lightmap absent.tga --light 0 0 1 --picture m.png", 1},
        {"lightmap linear.tga --light 0 0 --picture m.png", 1},  // "--picture" is no number
        {"lightmap linear.tga --light 0 0 1", 2},
        {"lightmap linear.tga --picture m.png", 2},
        {"lightmap linear.tga --light 0 x 1 --picture m.png", 1},
        {"lightmap linear.tga --light 0 0 1 --shine 1 --picture m.png", 2},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.status, tooltest::RunHalctool(row.arguments, work).Status) << row.arguments;
        EXPECT_FALSE(fs::exists(work / "m.png")) << row.arguments;
    }
    fs::remove_all(work);
}

}  // namespace
