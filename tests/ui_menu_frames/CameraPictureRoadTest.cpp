// The player's camera picture in the workout (tests/data/ui/camera_picture.txt,
// one headless run): the synthetic USB camera plugged in before start-up, the
// camera option as a new profile has it (on), the demo workout chosen from
// the list, the camera pulled out in the workout. The workout's overlay shows
// the camera's picture in its lower right corner while the camera runs, and
// nothing there once it is gone. Read from the trace and the dumped frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui_menu_frames/MenuRoad.h"

// Named: the test files share one unity source.
namespace camerapicture {

using menuroad::Frame;
using menuroad::Rgb;

constexpr int kFrames = 850;
// The frames read after the picture has opened and after the camera is lost.
constexpr int kAfterOpen[] = {0, 1, 2, 3, 20, 40};
constexpr int kAfterLost[] = {2, 15};

// The overlay's picture on the 854 x 480 stage (data/menus/pause.xml).
constexpr double kLeft = 646, kTop = 320, kWidth = 192, kHeight = 144;

struct Line {
    int frame = 0;
    std::string text;
};

struct CameraRun {
    int status = -1;
    std::vector<Line> lines;
    std::map<int, Frame> frames;
};

// The frame of the first line at or after `from` whose text starts with `start`; -1 when none.
int FrameOfLine(const std::vector<Line>& lines, const std::string& start, int from = 0) {
    for (const Line& line : lines) {
        if (line.frame >= from && line.text.rfind(start, 0) == 0) return line.frame;
    }
    return -1;
}

const CameraRun& TheCameraRoad() {
    static const CameraRun run = [] {
        const MemoryHint secondBank(1, 0);
        CameraRun r;
        const std::filesystem::path dir = tooltest::WorkFolder("camera_picture_road");
        const std::filesystem::path frames = dir / "frames";
        std::filesystem::create_directories(frames);
        const std::string trace = (dir / "t.txt").string();
        const std::string input = std::string(HALC_SOURCE_DIR) + "/tests/data/ui/camera_picture.txt";
        r.status = menuroad::RunFitness(dir, "--frames " + std::to_string(kFrames) + " --input " + input +
                                        " --trace " + trace +
                                        " --dump-frames '" + frames.string() + "' --nand '" +
                                        (dir / "nand").string() + "'");
        std::istringstream in(tooltest::Slurp(trace));
        for (std::string text; std::getline(in, text);) {
            r.lines.push_back(Line{std::atoi(text.c_str()), menuroad::TextOf(text)});
        }
        std::vector<int> wanted;
        const int open = FrameOfLine(r.lines, "camera open");
        const int lost = FrameOfLine(r.lines, "camera lost");
        for (int after : kAfterOpen) {
            if (open >= 0) wanted.push_back(open + after);
        }
        for (int after : kAfterLost) {
            if (lost >= 0) wanted.push_back(lost + after);
        }
        for (int frame : wanted) {
            const std::filesystem::path file = menuroad::FramePath(frames, frame);
            if (!std::filesystem::exists(file)) continue;
            r.frames[frame] = menuroad::ReadFrame(file);
        }
        std::filesystem::remove_all(dir);
        return r;
    }();
    return run;
}

// A pure bar's pixel: one channel 200 or more, the others 40 or less.
bool Pure(const Rgb& c, int channel) {
    return c[channel] >= 200 && c[(channel + 1) % 3] <= 40 && c[(channel + 2) % 3] <= 40;
}

// What the overlay's corner shows of the camera's colour bars: the pixels of
// each pure bar.
struct Bars {
    int area = 0;
    int count[3] = {0, 0, 0};  // red, green, blue
};

// The pure bars across the corner's middle row, left to right, a letter for
// each ("R", "G", "B").
std::string BarOrder(const Frame& f) {
    std::string order;
    const unsigned y = menuroad::PictureY(kTop + kHeight / 2);
    for (unsigned x = menuroad::PictureX(kLeft) + 3; x + 3 < menuroad::PictureX(kLeft + kWidth); ++x) {
        for (int channel = 0; channel < 3; ++channel) {
            const char letter = "RGB"[channel];
            if (Pure(f.At(x, y), channel) && (order.empty() || order.back() != letter)) order += letter;
        }
    }
    return order;
}

Bars BarsIn(const Frame& f) {
    Bars bars;
    // A few pixels in from the rectangle's edges, away from its filtered rim.
    for (unsigned y = menuroad::PictureY(kTop) + 3; y + 3 < menuroad::PictureY(kTop + kHeight); ++y) {
        for (unsigned x = menuroad::PictureX(kLeft) + 3; x + 3 < menuroad::PictureX(kLeft + kWidth); ++x) {
            ++bars.area;
            const Rgb c = f.At(x, y);
            for (int channel = 0; channel < 3; ++channel) bars.count[channel] += Pure(c, channel) ? 1 : 0;
        }
    }
    return bars;
}

class CameraPictureRoadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, TheCameraRoad().status); }
    static const std::vector<Line>& Lines() { return TheCameraRoad().lines; }
    static const Frame* At(int frame) {
        const auto& frames = TheCameraRoad().frames;
        const auto it = frames.find(frame);
        return it != frames.end() && !it->second.pixels.empty() ? &it->second : nullptr;
    }
};

// The colours in the overlay's corner, up to 16.
int ColoursIn(const Frame& f) {
    std::vector<Rgb> seen;
    for (unsigned y = menuroad::PictureY(kTop) + 3; y + 3 < menuroad::PictureY(kTop + kHeight); y += 2) {
        for (unsigned x = menuroad::PictureX(kLeft) + 3; x + 3 < menuroad::PictureX(kLeft + kWidth); x += 2) {
            const Rgb c = f.At(x, y);
            bool known = false;
            for (const Rgb& s : seen) known = known || s == c;
            if (!known) seen.push_back(c);
            if (seen.size() >= 16) return 16;
        }
    }
    return int(seen.size());
}

// With the camera found and the option on, the workout's frames show the
// camera's picture in the corner as the camera code draws it: mirrored, so
// the synthetic camera's bars (which scroll sideways) follow each other as
// blue, green, red, blue from left to right.
TEST_F(CameraPictureRoadTest, TheWorkoutShowsTheCameraPictureWhileTheCameraRuns) {
    const int ready = FrameOfLine(Lines(), "ready WorkoutState");
    const int open = FrameOfLine(Lines(), "camera open");
    ASSERT_GE(ready, 0);
    ASSERT_GE(open, ready) << "the workout turns the camera's picture on";
    for (int after : kAfterOpen) {
        const Frame* f = At(open + after);
        ASSERT_NE(nullptr, f) << "frame " << open + after;
        // Until the camera's first frame has arrived the scene shows there:
        // never the unwritten picture, one flat colour.
        EXPECT_GE(ColoursIn(*f), 6) << "frame " << open + after;
        if (after < 20) continue;
        const Bars bars = BarsIn(*f);
        for (int channel = 0; channel < 3; ++channel) {
            // Each bar is an eighth of the picture.
            EXPECT_GT(bars.count[channel] * 20, bars.area) << "frame " << open + after << " bar " << channel;
        }
        const std::string order = BarOrder(*f);
        EXPECT_GE(order.size(), 2u) << "frame " << open + after;
        for (size_t i = 1; i < order.size(); ++i) {
            const char next = order[i - 1] == 'B' ? 'G' : order[i - 1] == 'G' ? 'R' : 'B';
            EXPECT_EQ(next, order[i]) << "frame " << open + after << " bars " << order;
        }
    }
}

// Pulled out, the camera is lost and its picture goes from the corner: the
// scene shows there, without a bar.
TEST_F(CameraPictureRoadTest, UnpluggedThePictureGoes) {
    const int lost = FrameOfLine(Lines(), "camera lost");
    ASSERT_GE(lost, FrameOfLine(Lines(), "ready WorkoutState"));
    for (int after : kAfterLost) {
        const Frame* f = At(lost + after);
        ASSERT_NE(nullptr, f) << "frame " << lost + after;
        const Bars bars = BarsIn(*f);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(0, bars.count[channel]) << "frame " << lost + after << " bar " << channel;
        }
        // Not a black hole either: the scene's ground.
        const Rgb middle = f->At(menuroad::PictureX(kLeft + kWidth / 2), menuroad::PictureY(kTop + kHeight / 2));
        EXPECT_GT(menuroad::Luma(middle), 40.0) << "frame " << lost + after;
    }
}

}  // namespace camerapicture
