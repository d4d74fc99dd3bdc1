// fitness --dump-audio from outside: the WAV's header worked out by hand,
// its length from the frames presented, the same bytes on a second run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> RunAndRead(const std::string& args, const std::string& wav) {
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME=/tmp " +
                            std::string(HALC_BINARY_DIR) + "/bin/fitness " + args + " --dump-audio " + wav +
                            " >/dev/null 2>&1";
    EXPECT_EQ(0, std::system(cmd.c_str())) << cmd;
    std::ifstream in(wav, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

unsigned Le32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | unsigned(b[at + 3]) << 24;
}

}  // namespace

// 120 frames of 1/60 s: 2 s, 64,056 frames of 4 bytes.
TEST(FitnessAudioDumpTest, HeadlessDumpHoldsTheFramesPresentedAndRepeatsByteForByte) {
    const std::string dir = ::testing::TempDir();
    const std::vector<unsigned char> a = RunAndRead("--headless --frames 120", dir + "fitness_a.wav");
    const std::vector<unsigned char> b = RunAndRead("--headless --frames 120", dir + "fitness_b.wav");
    ASSERT_EQ(a.size(), 44u + 64056u * 4);
    EXPECT_EQ(std::string(a.begin(), a.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(a, 4), 64056u * 4 + 36);
    EXPECT_EQ(Le32(a, 24), 32028u);
    EXPECT_EQ(Le32(a, 40), 64056u * 4);
    EXPECT_TRUE(a == b);
    std::remove((dir + "fitness_a.wav").c_str());
    std::remove((dir + "fitness_b.wav").c_str());
}

TEST(FitnessAudioDumpTest, AnUncreatableDumpIsAnError) {
    const std::string cmd = "SDL_VIDEODRIVER=dummy XDG_DATA_HOME=/tmp " + std::string(HALC_BINARY_DIR) +
                            "/bin/fitness --headless --frames 1 --dump-audio /nonexistent-dir/x.wav >/dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    EXPECT_EQ(1, WEXITSTATUS(raw));
}
