// halctool vrn, run as a user would: a video built from a folder of
// pictures and dumped back (a header worked out by hand, the mean colours of
// flat frames), sound resampled from a WAV, refused input, and the demo
// disc's logo video.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/ToolTestSupport.h"

namespace {

using tooltest::run_result;
using tooltest::Spit;

std::filesystem::path Dir() { return tooltest::WorkFolder("vrn_tool_test"); }

run_result Halc(const std::string& arguments) { return tooltest::RunHalctool(arguments, Dir()); }

std::string Le(uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
}

// An uncompressed 24-bit TGA of one colour.
std::string FlatTga(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    std::string s = std::string("\0\0\2", 3) + std::string(9, '\0') + Le(uint32_t(w), 2) + Le(uint32_t(h), 2) +
                    char(24) + char(0x20);
    for (int i = 0; i < w * h; ++i) s += std::string{char(b), char(g), char(r)};
    return s;
}

std::string Wav(uint32_t rate, uint32_t channels, uint32_t frames) {
    const std::string data(size_t(frames) * channels * 2, '\x10');
    return "RIFF" + Le(uint32_t(36 + data.size()), 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(channels, 2) +
           Le(rate, 4) + Le(rate * channels * 2, 4) + Le(channels * 2, 2) + Le(16, 2) + "data" +
           Le(uint32_t(data.size()), 4) + data;
}

TEST(VrnToolTest, BuildsAndDumpsTwoFlatFrames) {
    std::filesystem::create_directories(Dir() / "two");
    Spit(Dir() / "two" / "b.tga", FlatTga(16, 16, 0, 0, 255));  // by name: a before b
    Spit(Dir() / "two" / "a.tga", FlatTga(16, 16, 255, 0, 0));
    ASSERT_EQ(0, Halc("vrn build two two.vrn --fps 25").Status);
    const run_result r = Halc("vrn dump two.vrn");
    ASSERT_EQ(0, r.Status) << r.Err;
    std::istringstream lines(r.Out);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    ASSERT_EQ(5u, all.size()) << r.Out;
    EXPECT_EQ("video 16 16 2 25/1 25", all[0]);
    EXPECT_EQ("audio none", all[1]);
    EXPECT_EQ("keys 0", all[2]);
    // Frame 0 right after 32 + 2 x 8 + 4 bytes of tables; red and blue are
    // (76, 85, 255) and (29, 255, 107) as planes, one step short in colour.
    EXPECT_EQ(0u, all[3].find("frame 0 52 ")) << all[3];
    EXPECT_EQ("FE0000", all[3].substr(all[3].size() - 6));
    EXPECT_EQ(0u, all[4].find("frame 1 ")) << all[4];
    EXPECT_EQ("0000FE", all[4].substr(all[4].size() - 6));
}

TEST(VrnToolTest, SoundIsResampledAndKeysFollowTheInterval) {
    std::filesystem::create_directories(Dir() / "five");
    for (int i = 0; i < 5; ++i) Spit(Dir() / "five" / ("f" + std::to_string(i) + ".tga"), FlatTga(8, 8, 9, 9, 9));
    Spit(Dir() / "mono.wav", Wav(16014, 1, 16014));
    ASSERT_EQ(0, Halc("vrn build five five.vrn --fps 30000/1001 --key-every 2 --wav mono.wav").Status);
    const run_result r = Halc("vrn dump five.vrn");
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(0u, r.Out.find("video 8 8 5 30000/1001 29\naudio 32028\nkeys 0 2 4\n")) << r.Out;
}

TEST(VrnToolTest, RefusesWhatItCannotUse) {
    std::filesystem::create_directories(Dir() / "mixed");
    Spit(Dir() / "mixed" / "a.tga", FlatTga(16, 16, 1, 2, 3));
    Spit(Dir() / "mixed" / "b.tga", FlatTga(16, 8, 1, 2, 3));
    EXPECT_EQ(1, Halc("vrn build mixed m.vrn --fps 25").Status);
    EXPECT_FALSE(std::filesystem::exists(Dir() / "m.vrn"));
    std::filesystem::create_directories(Dir() / "wide");
    Spit(Dir() / "wide" / "a.tga", FlatTga(1025, 1, 1, 2, 3));
    EXPECT_EQ(1, Halc("vrn build wide w.vrn --fps 25").Status);
    EXPECT_EQ(2, Halc("vrn build mixed m.vrn").Status);
    EXPECT_EQ(2, Halc("vrn build mixed m.vrn --fps 0").Status);
    EXPECT_EQ(2, Halc("vrn build mixed m.vrn --fps 25/").Status);
    EXPECT_EQ(2, Halc("vrn").Status);
    Spit(Dir() / "junk.vrn", "VRN1 but nothing more");
    const run_result r = Halc("vrn dump junk.vrn");
    EXPECT_EQ(1, r.Status);
    EXPECT_FALSE(r.Err.empty());
    EXPECT_EQ(1, Halc("vrn dump nothing-here.vrn").Status);
}

// Index entries naming the same picture are fine; entries naming part of
// another picture are refused before any is decoded (a picture named under
// many lengths was decoded once per length).
TEST(VrnToolTest, FramesSharingBytesMustBeTheSamePicture) {
    std::filesystem::create_directories(Dir() / "pair");
    Spit(Dir() / "pair" / "a.tga", FlatTga(8, 8, 200, 10, 10));
    Spit(Dir() / "pair" / "b.tga", FlatTga(8, 8, 10, 10, 200));
    ASSERT_EQ(0, Halc("vrn build pair pair.vrn --fps 25").Status);
    const std::string video = tooltest::Slurp(Dir() / "pair.vrn");
    ASSERT_GT(video.size(), 52u);
    // The index: frame 0 at bytes 32-39, frame 1 at 40-47 (offset, size).
    const std::string frame0 = video.substr(32, 8), frame1 = video.substr(40, 8);
    const uint32_t offset0 = uint32_t(uint8_t(frame0[0])) | uint32_t(uint8_t(frame0[1])) << 8;
    const uint32_t size0 = uint32_t(uint8_t(frame0[4])) | uint32_t(uint8_t(frame0[5])) << 8;
    struct Case {
        std::string entry1;  // frame 1's index entry
        int status;
    } cases[] = {
        {frame1, 0},
        {frame0, 0},                                  // the same picture again
        {Le(offset0, 4) + Le(size0 + 1, 4), 1},       // frame 0's picture under another length
        {Le(offset0 + 1, 4) + Le(size0 - 1, 4), 1},   // inside frame 0's picture
        {Le(offset0 + size0 - 1, 4) + frame1.substr(4), 1},  // one byte into it
    };
    for (const Case& c : cases) {
        std::string changed = video;
        changed.replace(40, 8, c.entry1);
        Spit(Dir() / "changed.vrn", changed);
        const run_result r = Halc("vrn dump changed.vrn");
        EXPECT_EQ(c.status, r.Status) << r.Err;
        if (c.status == 1) {
            EXPECT_NE(r.Err.find("frames 0 and 1 share bytes"), std::string::npos) << r.Err;
        }
    }
}

TEST(VrnToolTest, TheDemoDiscsLogoVideo) {
    const std::string path = std::string(HALC_BINARY_DIR) + "/disc/wii/Videos/Logo_Mendrel_NTSC_SD.vrn";
    const run_result r = Halc("vrn dump '" + path + "'");
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(0u, r.Out.find("video 160 120 50 25/1 25\naudio 64056\nkeys 0 10 20 30 40\n")) << r.Out;
    EXPECT_EQ(53, tooltest::Lines(r.Out));
}

}  // namespace
