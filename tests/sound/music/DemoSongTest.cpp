// The demo songs click on the first frame of every bar at 120 BPM, and are
// quiet just before it, so a bar-locked start can be found in the output.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/songgen/DemoSong.h"

TEST(DemoSong, ClickOnEachBarOnly) {
    for (u32 variant = 0; variant < 3; ++variant) {
        const std::vector<s16> pcm = demosong::Make(5, variant);
        ASSERT_EQ(pcm.size(), size_t(5) * 32028 * 2);
        for (u32 bar = 0; bar * demosong::kBarFrames < 5 * 32028; ++bar) {
            const size_t at = size_t(bar) * demosong::kBarFrames;
            EXPECT_GT(std::abs(int(pcm[at * 2])), 20000) << variant << " bar " << bar;
            EXPECT_EQ(pcm[at * 2], pcm[at * 2 + 1]);
            if (bar == 0) continue;
            int loudest = 0;
            for (size_t f = at - 3 * demosong::kClickFrames; f < at; ++f) loudest = std::max(loudest, std::abs(int(pcm[f * 2])));
            EXPECT_LT(loudest, 4000) << variant << " bar " << bar;
        }
    }
    EXPECT_EQ(demosong::kBarFrames, 64056u);
}
