// The headless game run's pictures as a person would look at them: the
// loading indicator turns in the middle of the screen from the moment the
// logos end until the main menu is on top, and the screen is black before
// and after. The trace tells when those moments are.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/PngTestSupport.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

using tooltest::ReadRgb;

// The box around every pixel brighter than the video output's black.
struct Lit {
    int count = 0;
    unsigned x0 = ~0u, y0 = ~0u, x1 = 0, y1 = 0;
};

Lit FindLit(const std::vector<unsigned char>& rgb, unsigned width, unsigned height) {
    Lit lit;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
            if (p[0] < 48 && p[1] < 48 && p[2] < 48) continue;
            ++lit.count;
            lit.x0 = std::min(lit.x0, x);
            lit.y0 = std::min(lit.y0, y);
            lit.x1 = std::max(lit.x1, x + 1);
            lit.y1 = std::max(lit.y1, y + 1);
        }
    }
    return lit;
}

// The frame number of the trace's first line with this text; -1 when none.
long TraceFrame(const std::string& trace, const std::string& text) {
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long frame = 0;
        std::string thread, rest;
        fields >> frame >> thread;
        std::getline(fields >> std::ws, rest);
        if (rest == text) return frame;
    }
    return -1;
}

}  // namespace

TEST(FitnessIndicatorTest, IndicatorIsCentredWhileTheLoaderAndMainMenuLoadAndTheScreenIsBlackOtherwise) {
    const std::filesystem::path dir = tooltest::WorkFolder("fitness_indicator");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string trace = (dir / "t.txt").string();
    // The start-up screens skipped at their first button; the main menu
    // arrives near frame 514.
    const int frames = 570;
    const std::string command = "cd " + dir.string() + " && SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome() + " " +
                                std::string(HALC_BINARY_DIR) + "/bin/fitness --headless --frames " +
                                std::to_string(frames) + " --input " + std::string(HALC_SOURCE_DIR) +
                                "/tests/data/game/skip-startup.txt --trace " + trace + " --dump-frames " +
                                (dir / "D").string() + " >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::string text = tooltest::Slurp(trace);
    // The pop of the logos is queued, with the indicator switched on, in the
    // frame before the one the trace names; the main menu's arrival switches
    // it off before that frame is drawn. Picture k is the frame the trace
    // numbers k (picture 0 is the black start-up frame).
    const long on = TraceFrame(text, "pop LogoState");
    const long off = TraceFrame(text, "startup-complete");
    ASSERT_GT(on, 0);
    ASSERT_GT(off, on);
    ASSERT_LT(off, frames);
    // The strap reminder and the logos draw pictures before, the main menu its
    // pointer soon after: the indicator from the frame that queued the pop of
    // the logos, then black until the pointer shows.
    for (long k = on - 1; k < std::min<long>(frames, off + 2); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05ld.png", k);
        unsigned width = 0, height = 0;
        const std::vector<unsigned char> rgb = ReadRgb(dir / "D" / name, width, height);
        ASSERT_FALSE(rgb.empty()) << name;
        ASSERT_EQ(640u, width);
        ASSERT_EQ(456u, height);  // NTSC
        const Lit lit = FindLit(rgb, width, height);
        if (k >= off) {
            EXPECT_EQ(0, lit.count) << name << " should be black";
            continue;
        }
        ASSERT_GT(lit.count, 200) << name << " should show the indicator";
        // Inside the 128-pixel frame around the centre, and centred in it.
        EXPECT_GE(lit.x0, 256u) << name;
        EXPECT_LE(lit.x1, 384u) << name;
        EXPECT_GE(lit.y0, 228u - 64u) << name;
        EXPECT_LE(lit.y1, 228u + 64u) << name;
        EXPECT_NEAR(320.0, (lit.x0 + lit.x1) / 2.0, 3.0) << name;
        EXPECT_NEAR(228.0, (lit.y0 + lit.y1) / 2.0, 3.0) << name;
    }
    std::filesystem::remove_all(dir);
}
