// The menus' road as a player hears it: the HOME Menu over the workout (frames
// 1500 to 1560), the pause that follows and its resume (A at 1620), read from
// the run's sound (32,028 frames a second; frame n of the picture begins at
// n x 1000 / 60 ms) against its trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/ui_menu_frames/MenuRoad.h"

namespace {

using menuroad::TheRoad;

// The picture frames of the trace lines whose text contains what.
std::vector<int> FramesOf(const menuroad::Run& run, const std::string& what) {
    std::vector<int> frames;
    for (size_t i = 0; i < run.lines.size(); ++i) {
        if (run.texts[i].find(what) != std::string::npos) frames.push_back(std::atoi(run.lines[i].c_str()));
    }
    return frames;
}

size_t SoundFrame(double ms) { return size_t(ms * 32028.0 / 1000.0); }

// The loudest value from ms to ms + length.
int Peak(const std::vector<int16_t>& left, double ms, double length) {
    int peak = 0;
    for (size_t f = SoundFrame(ms); f < SoundFrame(ms + length) && f < left.size(); ++f) {
        peak = std::max(peak, std::abs(int(left[f])));
    }
    return peak;
}

double FrameMs(int frame) { return frame * 1000.0 / 60.0; }

}  // namespace

// The menu fades the sound out and back in (5 ms each way) instead of
// cutting it in one sample: just after it opens the song is still heard,
// falling, then silence; just after it closes the song is barely back.
TEST(MenuRoadSoundTest, TheHomeMenuFadesTheSoundOutAndBackIn) {
    const menuroad::Run& run = TheRoad();
    ASSERT_EQ(run.status, 0);
    const std::vector<int> open = FramesOf(run, "hbm open"), close = FramesOf(run, "hbm close");
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(close.size(), 1u);
    const double opened = FrameMs(open[0]), closed = FrameMs(close[0]);
    const int before = Peak(run.left, opened - 5, 5);
    ASSERT_GT(before, 100) << "the song is heard when the menu opens";
    EXPECT_GT(Peak(run.left, opened, 2), before / 4) << "cut at once";
    EXPECT_EQ(Peak(run.left, opened + 6, closed - opened - 12), 0) << "heard under the menu";
    EXPECT_LT(Peak(run.left, closed, 1) * 2, Peak(run.left, closed + 2, 2)) << "back at once";
}

// Closing the menu starts no song in the pause that follows: the song the
// menu stood still plays on under the pause. The resume starts the next one
// (a resume after a pause always does), whose bar clicks then fall on the
// workout's bars: a bar's beat is traced at the first frame after it, the
// song starts up to 10 ms before it.
TEST(MenuRoadSoundTest, NoSongStartsInThePauseAndTheResumedMusicKeepsTheBeat) {
    const menuroad::Run& run = TheRoad();
    ASSERT_EQ(run.status, 0);
    const std::vector<int> open = FramesOf(run, "hbm open");
    const std::vector<int> resume = FramesOf(run, "onWorkoutPaused false");
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(resume.size(), 1u);
    std::vector<int> songs;
    for (int f : FramesOf(run, "msg_song_changed")) {
        if (f >= open[0] && f <= resume[0] + 5) songs.push_back(f);
    }
    ASSERT_EQ(songs.size(), 1u) << "songs from the menu to the resume";
    EXPECT_GE(songs[0], resume[0]);
    // The song under the pause, after the menu, at its own level.
    EXPECT_GT(Peak(run.left, FrameMs(open[0] + 60), FrameMs(resume[0]) - FrameMs(open[0] + 60)), 11000);
    const std::vector<int> beats = FramesOf(run, "msg_new_beat");
    // The new song's clicks from its second bar on (its first is in its 20 ms
    // fade-in), loud: the old song fades out beside them.
    ASSERT_FALSE(beats.empty());
    std::vector<double> clicks;
    const size_t end = std::min(run.left.size(), SoundFrame(FrameMs(beats.back())));  // the workout's last beat
    for (size_t f = SoundFrame(FrameMs(resume[0]) + 1000); f < end; ++f) {
        if (std::abs(int(run.left[f])) < 11000) continue;
        const double frame = f * 60.0 / 32028.0;
        if (clicks.empty() || frame > clicks.back() + 30) clicks.push_back(frame);
    }
    ASSERT_GE(clicks.size(), 3u);
    for (double click : clicks) {
        // The first beat traced at or after the click: the bar it belongs to.
        const auto beat = std::find_if(beats.begin(), beats.end(), [&](int b) { return double(b) >= click; });
        ASSERT_NE(beat, beats.end()) << click;
        EXPECT_GT(click, *beat - 1.0 - 0.6) << "click at frame " << click << ", beat traced at " << *beat;
    }
}
