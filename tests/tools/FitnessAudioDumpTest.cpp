// fitness --dump-audio from outside: the WAV's header worked out by hand,
// its length from the frames presented, the start-up chime and the music in it. (The
// start-up runs on its own thread, so the chime's frame may differ between
// runs; byte-equal runs are the sound system's own test, with its calls at
// fixed frames.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tools/ToolTestSupport.h"

namespace {

std::vector<unsigned char> RunAndRead(const std::string& args, const std::string& wav) {
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + tooltest::OwnDataHome() + " " +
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

// 1,020 frames of 1/60 s: 17 s, 544,476 frames of 4 bytes. The start-up
// screens are skipped at their first button (the logo's video plays its two
// seconds); the main menu comes near frame 514 (8.6 s) with the chime.
TEST(FitnessAudioDumpTest, HeadlessDumpHoldsTheFramesPresentedAndTheChime) {
    const std::string wav = (tooltest::WorkFolder("fitness_audio_dump") / "fitness_dump.wav").string();
    const std::vector<unsigned char> a = RunAndRead(
        "--headless --frames 1020 --input " + std::string(HALC_SOURCE_DIR) + "/tests/data/game/skip-startup.txt", wav);
    ASSERT_EQ(a.size(), 44u + 544476u * 4);
    EXPECT_EQ(std::string(a.begin(), a.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(a, 4), 544476u * 4 + 36);
    EXPECT_EQ(Le32(a, 24), 32028u);
    EXPECT_EQ(Le32(a, 40), 544476u * 4);
    // The chime first, then the menu music to the end: a song of the demo
    // disc, whose bar clicks (loudest frames after the chime) come every 2 s.
    const size_t frameCount = (a.size() - 44) / 4;
    auto left = [&](size_t f) { return int(int16_t(a[44 + 4 * f] | a[45 + 4 * f] << 8)); };
    // Before them, the logo video's two-second tone from its first frame
    // (frame 154, 2.6 s), then silence.
    size_t tone = frameCount, toneEnd = 0;
    for (size_t f = 0; f < 5u * 32028; ++f) {
        if (left(f) == 0) continue;
        if (tone == frameCount) tone = f;
        toneEnd = f;
    }
    ASSERT_GT(tone, 2u * 32028);
    ASSERT_LT(tone, 3u * 32028);
    EXPECT_NEAR(double(toneEnd - tone), 2.0 * 32028, 0.1 * 32028);
    size_t first = frameCount, last = 0;
    int loud = 0;
    for (size_t f = 5u * 32028; f < frameCount; ++f) {
        if (left(f) == 0) continue;
        if (first == frameCount) first = f;
        last = f;
        if (f < first + 32028) loud = std::max(loud, std::abs(left(f)));
    }
    ASSERT_GT(first, 8u * 32028);
    ASSERT_LT(first, 10u * 32028);
    EXPECT_GT(loud, 10000);
    EXPECT_GT(last, frameCount - 3203);
    std::vector<size_t> clicks;
    for (size_t f = first + 32028; f < frameCount; ++f) {
        if (std::abs(left(f)) > 15000 && (clicks.empty() || f > clicks.back() + 32028)) clicks.push_back(f);
    }
    ASSERT_GE(clicks.size(), 3u);
    for (size_t i = 1; i < clicks.size(); ++i) EXPECT_NEAR(double(clicks[i] - clicks[i - 1]), 64056.0, 3.0) << i;
    std::remove(wav.c_str());
}

// A disc error in the main menu, frames 700 to 850 (120 frames of no disc,
// 30 of spinning up): silence while its screen shows, then the song the error
// stood still fades out beside the next one fading in over 100 ms. Neither
// comes back in one sample (the next song used to start at full level
// straight out of the silence, 0 to 18,212): no step there is half as large
// as the steps of the menu music's own bar clicks before the error.
TEST(FitnessAudioDumpTest, AfterADiscErrorInTheMenusTheMusicComesBackWithoutAClick) {
    const std::filesystem::path dir = tooltest::WorkFolder("fitness_disc_error_sound");
    const std::string input = (dir / "input.txt").string();
    {
        std::ofstream out(input);
        for (int frame = 30; frame <= 510; frame += 30) out << frame << " 0 a\n" << frame + 1 << " 0 none\n";
        out << "700 disc nodisk 120\n";
    }
    const std::string wav = (dir / "disc.wav").string();
    const std::vector<unsigned char> a = RunAndRead("--headless --frames 920 --input " + input, wav);
    auto left = [&](size_t f) { return int(int16_t(a[44 + 4 * f] | a[45 + 4 * f] << 8)); };
    auto at = [](double ms) { return size_t(ms * 32.028); };
    ASSERT_GT(a.size(), 44 + at(15000.0) * 4);  // 920 frames: 15.3 s
    auto largestStep = [&](double from, double to) {
        int step = 0;
        for (size_t f = at(from) + 1; f < at(to); ++f) step = std::max(step, std::abs(left(f) - left(f - 1)));
        return step;
    };
    const int clicks = largestStep(9500.0, 11600.0);  // the menu song's bars before the error
    ASSERT_GT(clicks, 8000);
    for (size_t f = at(11700.0); f < at(14160.0); ++f) ASSERT_EQ(left(f), 0) << "frame " << f;
    EXPECT_LT(largestStep(14160.0, 14400.0), clicks / 2);
    int back = 0;
    for (size_t f = at(14200.0); f < at(14400.0); ++f) back = std::max(back, std::abs(left(f)));
    EXPECT_GT(back, 500) << "the music is back";
    std::remove(wav.c_str());
}

TEST(FitnessAudioDumpTest, AnUncreatableDumpIsAnError) {
    const std::string cmd = "SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome() + " " + std::string(HALC_BINARY_DIR) +
                            "/bin/fitness --headless --frames 1 --dump-audio /nonexistent-dir/x.wav >/dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    EXPECT_EQ(1, WEXITSTATUS(raw));
}
