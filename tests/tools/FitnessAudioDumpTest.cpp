// fitness --dump-audio from outside: the WAV's header worked out by hand,
// its length from the frames presented, and the start-up chime in it. (The
// start-up runs on its own thread, so the chime's frame may differ between
// runs; byte-equal runs are the sound system's own test, with its calls at
// fixed frames.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// 600 frames of 1/60 s: 10 s, 320,280 frames of 4 bytes.
TEST(FitnessAudioDumpTest, HeadlessDumpHoldsTheFramesPresentedAndTheChime) {
    const std::string wav = ::testing::TempDir() + "fitness_dump.wav";
    const std::vector<unsigned char> a = RunAndRead("--headless --frames 600", wav);
    ASSERT_EQ(a.size(), 44u + 320280u * 4);
    EXPECT_EQ(std::string(a.begin(), a.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(a, 4), 320280u * 4 + 36);
    EXPECT_EQ(Le32(a, 24), 32028u);
    EXPECT_EQ(Le32(a, 40), 320280u * 4);
    // The chime: 0.6 s of sound somewhere after the start, silence around it.
    size_t first = 0, last = 0, loud = 0;
    for (size_t at = 44; at + 1 < a.size(); at += 2) {
        const int v = int16_t(a[at] | a[at + 1] << 8);
        if (v == 0) continue;
        if (first == 0) first = at;
        last = at;
        loud = std::max<size_t>(loud, size_t(v < 0 ? -v : v));
    }
    ASSERT_NE(first, 0u);
    EXPECT_GT(loud, 10000u);
    const size_t frames = (last - first) / 4;
    EXPECT_GT(frames, 32028u / 2);
    EXPECT_LT(frames, 32028u);
    std::remove(wav.c_str());
}

TEST(FitnessAudioDumpTest, AnUncreatableDumpIsAnError) {
    const std::string cmd = "SDL_VIDEODRIVER=dummy XDG_DATA_HOME=/tmp " + std::string(HALC_BINARY_DIR) +
                            "/bin/fitness --headless --frames 1 --dump-audio /nonexistent-dir/x.wav >/dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    EXPECT_EQ(1, WEXITSTATUS(raw));
}
