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
    // Stored format 6 is printed by the name q5 write takes for it.
    EXPECT_EQ("rgba8 8 8 1 0x100 256\n", info.Out);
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
        good + std::string(1, '\0'),             // a byte after the last level
        good + good,                              // two files end to end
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

namespace {

// An uncompressed 32-bit TGA, rows from the top, pixel (x, y) from f.
template <class F>
std::string Tga32(int w, int h, F f) {
    std::string b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(w), char(w >> 8), char(h), char(h >> 8), 32, 0x28};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const u_int32_t rgba = f(x, y);
            b += std::string{char(rgba >> 8), char(rgba >> 16), char(rgba >> 24), char(rgba)};
        }
    }
    return b;
}

}  // namespace

TEST(Q5ToolTest, WriteThenReadGivesThePicture) {
    const auto dir = tooltest::WorkFolder("q5_tool_write");
    tooltest::Spit(dir / "p.tga", Tga32(16, 8, [](int x, int y) {
        return u_int32_t(x * 16) << 24 | u_int32_t(y * 32) << 16 | u_int32_t(x ^ y) << 8 | u_int32_t(255 - x);
    }));
    // The same picture through the same TGA writer, for a byte comparison.
    ASSERT_EQ(0, tooltest::RunHalctool("image convert p.tga p2.tga", dir).Status);
    for (const char* options : {" --mips", " --mips --block", "", " --format rgba8 --block"}) {
        tooltest::run_result write = tooltest::RunHalctool(std::string("q5 write p.tga t.q5") + options, dir);
        ASSERT_EQ(0, write.Status) << options << write.Err;
        tooltest::run_result read = tooltest::RunHalctool("q5 read t.q5 b.tga", dir);
        ASSERT_EQ(0, read.Status) << options << read.Err;
        EXPECT_EQ(tooltest::Slurp(dir / "p2.tga"), tooltest::Slurp(dir / "b.tga")) << options;
    }
    // 16 x 8 with --mips: 16 x 8 and 8 x 4.
    ASSERT_EQ(0, tooltest::RunHalctool("q5 write p.tga t.q5 --mips --block", dir).Status);
    EXPECT_EQ("rgba8 16 8 2 0x100 512 128\n", tooltest::RunHalctool("q5 info t.q5", dir).Out);
    EXPECT_EQ(0, tooltest::RunHalctool("q5 read t.q5 b1.tga --level 1", dir).Status);

    const char* formats[][2] = {{"cmpr", "cmpr 16 8 1 0x0 64\n"},  {"i4", "i4 16 8 1 0x0 64\n"},
                                {"i8", "i8 16 8 1 0x0 128\n"},      {"ia4", "ia4 16 8 1 0x0 128\n"},
                                {"ia8", "ia8 16 8 1 0x0 256\n"},    {"rgb565", "rgb565 16 8 1 0x0 256\n"},
                                {"rgb5a3", "rgb5a3 16 8 1 0x0 256\n"}};
    for (const auto& f : formats) {
        tooltest::run_result write = tooltest::RunHalctool(std::string("q5 write p.tga t.q5 --format ") + f[0], dir);
        ASSERT_EQ(0, write.Status) << f[0] << write.Err;
        EXPECT_EQ(f[1], tooltest::RunHalctool("q5 info t.q5", dir).Out) << f[0];
        EXPECT_EQ(0, tooltest::RunHalctool("q5 read t.q5 b.png", dir).Status) << f[0];
    }
    std::filesystem::remove_all(dir);
}

TEST(Q5ToolTest, WriteRefusals) {
    const auto dir = tooltest::WorkFolder("q5_tool_write_bad");
    tooltest::Spit(dir / "p.tga", Tga32(4, 4, [](int, int) { return 0xFF0000FFu; }));
    tooltest::Spit(dir / "wide.tga", Tga32(1025, 1, [](int, int) { return 0xFF0000FFu; }));
    tooltest::Spit(dir / "junk.tga", "not a picture");
    struct Case {
        const char* command;
        int status;
    };
    const Case cases[] = {
        {"q5 write p.tga t.q5 --format c4", 1},    // no palette loads
        {"q5 write p.tga t.q5 --format c8", 1},
        {"q5 write p.tga t.q5 --format z24x8", 1},  // a copy format
        {"q5 write missing.tga t.q5", 1},
        {"q5 write junk.tga t.q5", 1},
        {"q5 write wide.tga t.q5", 1},              // beyond the reader's largest side
        {"q5 write p.tga t.q5 --format rgb888", 2},
        {"q5 write p.tga t.q5 --format", 2},
        {"q5 write p.tga t.q5 --mip", 2},
        {"q5 write p.tga", 2},
    };
    for (const Case& c : cases) {
        tooltest::run_result r = tooltest::RunHalctool(c.command, dir);
        EXPECT_EQ(c.status, r.Status) << c.command << r.Err;
        EXPECT_NE(std::string::npos, r.Err.find(c.status == 1 ? "halctool: " : "usage")) << c.command << r.Err;
        EXPECT_EQ(std::string::npos, r.Err.find("Sanitizer")) << r.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "t.q5"));
    std::filesystem::remove_all(dir);
}
