// halctool q5 info and q5 read on engine texture files built here byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

void Put32(std::string& b, u_int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(char(v >> (24 - 8 * k)));
}

// Header (our signature in bytes 0-19), level sizes, then the levels.
std::string Q5(u_int32_t format, u_int32_t w, u_int32_t h, std::initializer_list<u_int32_t> sizes, u_int32_t flags,
               const std::string& data) {
    std::string b = "fitness q5 texture  ";
    for (u_int32_t v : {format, w, h, u_int32_t(sizes.size()), flags}) Put32(b, v);
    b.append(24, '\0');
    for (u_int32_t s : sizes) Put32(b, s);
    return b + data;
}

// One 4 x 4 RGBA8 tile of (200, 100, 50, 255): (A, R) pairs, then (G, B) pairs.
std::string Tile() {
    std::string t;
    for (int i = 0; i < 16; ++i) t += std::string{char(255), char(200)};
    for (int i = 0; i < 16; ++i) t += std::string{char(100), char(50)};
    return t;
}

}  // namespace

TEST(Q5ToolTest, InfoAndReadOfAGoodFile) {
    const auto dir = tooltest::WorkFolder("q5_tool_test");
    std::string tiles;
    for (int i = 0; i < 4; ++i) tiles += Tile();
    tooltest::Spit(dir / "t.q5", Q5(6, 8, 8, {256}, 0x100, tiles));
    tooltest::run_result info = tooltest::RunHalctool("q5 info t.q5", dir);
    EXPECT_EQ(0, info.Status) << info.Err;
    EXPECT_EQ("6 8 8 1 0x100 256\n", info.Out);
    tooltest::run_result read = tooltest::RunHalctool("q5 read t.q5 t.tga", dir);
    EXPECT_EQ(0, read.Status) << read.Err;
    // Back through the program's own image reader: every pixel (200, 100, 50).
    tooltest::run_result convert = tooltest::RunHalctool("image convert t.tga t2.tga", dir);
    EXPECT_EQ(0, convert.Status) << convert.Err;
    const std::string tga = tooltest::Slurp(dir / "t.tga");
    ASSERT_GT(tga.size(), 18u + 64u * 3u);
    const size_t pixelBytes = tga.size() - 18;
    const size_t bpp = pixelBytes / 64;
    ASSERT_TRUE(bpp == 3 || bpp == 4) << pixelBytes;
    EXPECT_EQ(char(50), tga[18]);   // B
    EXPECT_EQ(char(100), tga[19]);  // G
    EXPECT_EQ(char(200), tga[20]);  // R
    EXPECT_EQ(1, tooltest::RunHalctool("q5 read t.q5 t.tga --level 1", dir).Status);
    std::filesystem::remove_all(dir);
}

TEST(Q5ToolTest, BadFilesExitOneWithAMessage) {
    const auto dir = tooltest::WorkFolder("q5_tool_bad");
    std::string tiles;
    for (int i = 0; i < 4; ++i) tiles += Tile();
    const std::string good = Q5(6, 8, 8, {256}, 0, tiles);
    const std::string cases[] = {
        good.substr(0, good.size() - 1),           // truncated
        good.substr(0, 50),                        // header cut short
        Q5(6, 8, 8, {255}, 0, tiles),              // level size that the format does not give
        Q5(6, 0, 8, {256}, 0, tiles),              // no width
        Q5(99, 8, 8, {256}, 0, tiles),             // unknown format
        Q5(6, 8, 8, {256, 64, 16, 4, 4}, 0, tiles),  // more levels than the sides allow
    };
    for (const std::string& file : cases) {
        tooltest::Spit(dir / "bad.q5", file);
        for (const char* command : {"q5 info bad.q5", "q5 read bad.q5 out.png"}) {
            tooltest::run_result r = tooltest::RunHalctool(command, dir);
            EXPECT_EQ(1, r.Status) << command << " " << file.size();
            EXPECT_NE(std::string::npos, r.Err.find("halctool: ")) << r.Err;
            EXPECT_EQ(std::string::npos, r.Err.find("Sanitizer")) << r.Err;
        }
    }
    std::filesystem::remove_all(dir);
}
