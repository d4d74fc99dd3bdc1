// The workout's pause as a player meets it (tests/data/ui/pause.txt, one
// headless run with the synthetic camera plugged in): the HOME Menu closed by
// A over the main menu's Profile, a disc error in the workout's play, the
// pause it leaves with the music going on under it, the resume with the
// camera's picture and the beat back, and the HOME Menu closed by A in the
// workout. Read from the trace, the dumped frames and the recorded sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui_menu_frames/MenuRoad.h"

// Named: the test files share one unity source.
namespace pauseroad {

using menuroad::Frame;
using menuroad::Rgb;

struct Line {
    int frame = 0;
    std::string text;
};

constexpr int kFrames = 885;
constexpr int kSampleRate = 32028;

// The frames the checks read: the main menu after the HOME Menu, the workout
// before the disc error, the pause some frames after each of its openings
// (the disc error's and the HOME Menu's, found in the trace).
constexpr int kMainAfterHomeFrame = 575;
constexpr int kWorkoutFrame = 680;
constexpr int kAfterOpen = 15;

struct PauseRun {
    int status = -1;
    std::vector<Line> lines;
    std::map<int, Frame> frames;
    std::vector<int16_t> sound;  // interleaved stereo
};

// The first line at or after `from` whose text starts with `start`; -1 when none.
int Find(const std::vector<Line>& lines, const std::string& start, int from = 0) {
    for (size_t i = size_t(from); i < lines.size(); ++i) {
        if (lines[i].text.rfind(start, 0) == 0) return int(i);
    }
    return -1;
}

// The 16-bit samples of a WAV written by the program (the "data" chunk).
std::vector<int16_t> ReadWavSamples(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = uint32_t(uint8_t(bytes[at + 4])) | uint32_t(uint8_t(bytes[at + 5])) << 8 |
                              uint32_t(uint8_t(bytes[at + 6])) << 16 | uint32_t(uint8_t(bytes[at + 7])) << 24;
        if (bytes.compare(at, 4, "data") == 0) {
            const size_t end = std::min(bytes.size(), at + 8 + size_t(size));
            for (size_t i = at + 8; i + 1 < end; i += 2) {
                samples.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
            }
            break;
        }
        at += 8 + size_t(size) + (size & 1u);
    }
    return samples;
}

const PauseRun& ThePauseRoad() {
    static const PauseRun run = [] {
        // The run's pictures and sound are kept for the whole program: the
        // second bank holds them, leaving the default heap to the tests.
        const MemoryHint secondBank(1, 0);
        PauseRun r;
        const std::filesystem::path dir = tooltest::WorkFolder("pause_road");
        const std::filesystem::path frames = dir / "frames";
        std::filesystem::create_directories(frames);
        const std::string trace = (dir / "t.txt").string();
        const std::string input = std::string(HALC_SOURCE_DIR) + "/tests/data/ui/pause.txt";
        r.status = menuroad::RunFitness(dir, "--frames " + std::to_string(kFrames) + " --input " + input +
                                        " --trace " + trace +
                                        " --dump-audio '" + (dir / "a.wav").string() + "'" +
                                        " --dump-frames '" + frames.string() + "' --nand '" +
                                        (dir / "nand").string() + "'");
        std::istringstream in(tooltest::Slurp(trace));
        for (std::string text; std::getline(in, text);) {
            Line line;
            line.frame = std::atoi(text.c_str());
            line.text = menuroad::TextOf(text);
            r.lines.push_back(line);
        }
        std::vector<int> wanted = {kMainAfterHomeFrame, kWorkoutFrame};
        for (const char* cause : {"bridge 3 send onPauseMenu \"disc\"", "bridge 3 send onPauseMenu \"home\""}) {
            const int at = Find(r.lines, cause);
            if (at >= 0) wanted.push_back(r.lines[size_t(at)].frame + kAfterOpen);
        }
        // Without a pause, the pictures where it should have been.
        const int resolved = Find(r.lines, "dvd-resolved");
        if (resolved >= 0) wanted.push_back(r.lines[size_t(resolved)].frame + kAfterOpen);
        const int closed = Find(r.lines, "hbm close", Find(r.lines, "create WorkoutState") + 1);
        if (closed >= 0) wanted.push_back(r.lines[size_t(closed)].frame + kAfterOpen);
        // The screens' changes: the first menu frame with the pointer on, the
        // HOME Menu's close in the workout and the frame after, the disc
        // error's end.
        const int firstUpdate = Find(r.lines, "script update");
        if (firstUpdate >= 0) wanted.push_back(r.lines[size_t(firstUpdate)].frame + 1);
        if (closed >= 0) {
            wanted.push_back(r.lines[size_t(closed)].frame);
            wanted.push_back(r.lines[size_t(closed)].frame + 1);
        }
        if (resolved >= 0) wanted.push_back(r.lines[size_t(resolved)].frame);
        for (int frame : wanted) {
            const std::filesystem::path file = menuroad::FramePath(frames, frame);
            if (!std::filesystem::exists(file)) continue;
            r.frames[frame] = menuroad::ReadFrame(file);
        }
        r.sound = ReadWavSamples(dir / "a.wav");
        std::filesystem::remove_all(dir);
        return r;
    }();
    return run;
}

void ExpectNear(const Rgb& want, const Rgb& got, int tolerance, const std::string& what) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(want[c], got[c], tolerance) << what << " channel " << c;
}

class PauseRoadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, ThePauseRoad().status); }
    static const std::vector<Line>& Lines() { return ThePauseRoad().lines; }
    static int FrameOf(int index) { return Lines().at(size_t(index)).frame; }
    static const Frame& At(int frame) {
        const auto& frames = ThePauseRoad().frames;
        const auto it = frames.find(frame);
        EXPECT_NE(frames.end(), it) << "frame " << frame << " was not dumped";
        static const Frame none;
        return it != frames.end() ? it->second : none;
    }
    static Rgb Point(const Frame& f, double x, double y) {
        if (f.pixels.empty()) return {-1, -1, -1};
        return f.At(menuroad::PictureX(x), menuroad::PictureY(y));
    }
    // The pause's box, its Resume button and that button's label on a frame.
    static bool PauseShown(const Frame& f) {
        if (f.pixels.empty()) return false;
        const Rgb box = Point(f, 260, 230);
        const Rgb resume = Point(f, 340, 300);
        const auto near = [](const Rgb& a, const Rgb& b, int tolerance) {
            for (int c = 0; c < 3; ++c) {
                if (std::abs(a[c] - b[c]) > tolerance) return false;
            }
            return true;
        };
        return near({32, 40, 48}, box, 6) && near({48, 160, 64}, resume, 4) && f.GlyphsIn(335, 268, 519, 292) > 10;
    }
    // The sound's loudness (RMS over both channels) between two frames.
    static double Loudness(int from, int to) {
        const std::vector<int16_t>& s = ThePauseRoad().sound;
        const size_t a = size_t(int64_t(from) * kSampleRate / 60) * 2;
        const size_t b = std::min(s.size(), size_t(int64_t(to) * kSampleRate / 60) * 2);
        double sum = 0.0;
        for (size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
        return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
    }
};

// Pixels of a picture rectangle (picture coordinates, end exclusive) that pass a test.
template <class Test>
int CountPixels(const Frame& f, unsigned x0, unsigned y0, unsigned x1, unsigned y1, Test test) {
    int n = 0;
    for (unsigned y = y0; y < y1 && y < f.height; ++y) {
        for (unsigned x = x0; x < x1 && x < f.width; ++x) n += test(f.At(x, y)) ? 1 : 0;
    }
    return n;
}

// The first menu frame the script has turned the pointer on for: the cursor
// stands where the remote aims (the road gives no aim yet: the centre), not
// in the top-left corner where the pointer starts.
TEST_F(PauseRoadTest, TheFirstMenuFrameDrawsThePointerWhereTheRemoteAims) {
    const int firstUpdate = Find(Lines(), "script update");
    ASSERT_GE(firstUpdate, 0);
    const Frame& f = At(FrameOf(firstUpdate) + 1);
    ASSERT_FALSE(f.pixels.empty());
    const auto white = [](const Rgb& c) { return menuroad::Luma(c) > 170; };
    EXPECT_EQ(0, CountPixels(f, 0, 0, 48, 48, white)) << "no cursor in the corner";
    EXPECT_GT(CountPixels(f, 310, 218, 350, 258, white), 20) << "the cursor at the centre";
}

// The frame in which the HOME Menu closes over the workout, and the one in
// which a disc error's screen ends, show the workout's scene under the game's
// layers (the pause), not a black picture.
TEST_F(PauseRoadTest, TheSceneShowsInTheFrameTheHomeMenuClosesAndTheOneADiscErrorEnds) {
    const int workout = Find(Lines(), "create WorkoutState");
    const int closed = Find(Lines(), "hbm close", workout + 1);
    const int resolved = Find(Lines(), "dvd-resolved");
    ASSERT_GE(closed, 0);
    ASSERT_GE(resolved, 0);
    for (int frame : {FrameOf(closed), FrameOf(resolved)}) {
        const Frame& f = At(frame);
        ASSERT_FALSE(f.pixels.empty());
        // The picture's band (rows 60 to 395): the scene fills it, the pause's
        // box covers less than a fifth.
        const int band = int(f.width) * (395 - 60);
        const int lit = CountPixels(f, 0, 60, f.width, 395, [](const Rgb& c) { return menuroad::Luma(c) > 12; });
        EXPECT_GT(lit, band * 9 / 10) << "frame " << frame;
    }
}

// The pause's body is a plain dark fill from the first frame it shows (after
// the HOME Menu closed by A and after a disc error), never a texture left over
// from the text drawn before it.
TEST_F(PauseRoadTest, ThePausePanelsBodyIsAPlainFillFromItsFirstFrame) {
    const int workout = Find(Lines(), "create WorkoutState");
    const int closed = Find(Lines(), "hbm close", workout + 1);
    const int resolved = Find(Lines(), "dvd-resolved");
    ASSERT_GE(closed, 0);
    ASSERT_GE(resolved, 0);
    for (int frame : {FrameOf(closed) + 1, FrameOf(resolved)}) {
        const Frame& f = At(frame);
        ASSERT_FALSE(f.pixels.empty());
        EXPECT_TRUE(PauseShown(f)) << "frame " << frame;
        // The body beside the Resume button, left and right (menu coordinates).
        for (const auto& [x0, x1] : {std::pair{255.0, 320.0}, std::pair{535.0, 600.0}}) {
            const unsigned px0 = menuroad::PictureX(x0), px1 = menuroad::PictureX(x1);
            const unsigned py0 = menuroad::PictureY(210), py1 = menuroad::PictureY(335);
            const int area = int((px1 - px0) * (py1 - py0));
            const int fill = CountPixels(f, px0, py0, px1, py1, [](const Rgb& c) {
                return std::abs(c[0] - 32) <= 6 && std::abs(c[1] - 40) <= 6 && std::abs(c[2] - 48) <= 6;
            });
            EXPECT_EQ(area, fill) << "frame " << frame << " body from x " << x0;
        }
    }
}

// The A that closes the HOME Menu is the menu's: the main menu under it does
// not take it for Profile, and it stays on screen.
TEST_F(PauseRoadTest, TheAThatClosesTheHomeMenuDoesNotReachTheMainMenu) {
    const int open = Find(Lines(), "hbm open");
    const int close = Find(Lines(), "hbm close");
    ASSERT_GE(open, 0);
    ASSERT_GE(close, 0);
    EXPECT_LT(FrameOf(close), kMainAfterHomeFrame);
    EXPECT_EQ(-1, Find(Lines(), "bridge 1 send onMainMenuSelect \"profile\""));
    EXPECT_EQ(-1, Find(Lines(), "panel create 2 0 \"[ZKVesk]/menus/profile.zwk\""));
    // Later presses still work: the workouts come next.
    EXPECT_GT(Find(Lines(), "bridge 1 send onMainMenuSelect \"workouts\"", close), close);
    const Frame& main = At(kMainAfterHomeFrame);
    ExpectNear({48, 160, 64}, Point(main, 75, 200), 3, "workouts button");
    ExpectNear({48, 96, 192}, Point(main, 75, 290), 3, "profile button");
    ExpectNear({224, 128, 32}, Point(main, 75, 380), 3, "options button");
}

// After a disc error in the workout's play the pause shows and the workout
// stays paused (no beat) with the music going on under it; Resume lets the
// workout go on with its beat and turns the camera's picture on again.
TEST_F(PauseRoadTest, ADiscErrorInTheWorkoutLeavesItPausedUntilResume) {
    const int workout = Find(Lines(), "ready WorkoutState");
    ASSERT_GE(workout, 0);
    const int error = Find(Lines(), "dvd-error 3", workout);
    ASSERT_GE(error, 0);
    EXPECT_GT(Find(Lines(), "panel send 3 \"notify\" \"msg_new_beat\"", workout), workout);
    EXPECT_LT(Find(Lines(), "panel send 3 \"notify\" \"msg_new_beat\"", workout), error) << "the beat ran before";
    const int resolved = Find(Lines(), "dvd-resolved", error);
    ASSERT_GE(resolved, 0);
    const int off = Find(Lines(), "camera close", error);
    EXPECT_TRUE(off > error && off < resolved) << "the disc error turns the camera's picture off";

    // The pause opens on the game's word and pauses the workout.
    EXPECT_FALSE(PauseShown(At(kWorkoutFrame))) << "the pause is hidden while the workout runs";
    EXPECT_TRUE(PauseShown(At(FrameOf(resolved) + kAfterOpen))) << "the pause shows after the disc error";
    const int opened = Find(Lines(), "bridge 3 send onPauseMenu \"disc\"", resolved);
    ASSERT_GE(opened, 0) << "no pause after the disc error";
    EXPECT_LE(FrameOf(opened), FrameOf(resolved) + 1);
    const int paused = Find(Lines(), "script onWorkoutPaused true", opened);
    ASSERT_GE(paused, 0);

    // Paused until the player's A: no beat, the camera's picture stays off.
    const int resumed = Find(Lines(), "bridge 3 send onResume \"workout\"", paused);
    ASSERT_GE(resumed, 0);
    for (int i = resolved; i < resumed; ++i) {
        EXPECT_NE(0u, Lines()[size_t(i)].text.rfind("panel send 3 \"notify\" \"msg_new_beat\"", 0)) << FrameOf(i);
        EXPECT_NE("camera open", Lines()[size_t(i)].text) << FrameOf(i);
    }
    // Silent while the error shows; the music goes on under the pause.
    EXPECT_LT(Loudness(FrameOf(error) + 2, FrameOf(resolved) - 2), 1.0);
    EXPECT_GT(Loudness(FrameOf(resolved) + 5, FrameOf(resumed)), 100.0);

    // Resume: the workout runs, its beat within a bar, the camera's picture on.
    const int running = Find(Lines(), "script onWorkoutPaused false", resumed);
    ASSERT_GE(running, 0);
    const int camera = Find(Lines(), "camera open", resumed);
    ASSERT_GE(camera, 0) << "the camera's picture stays off after the resume";
    EXPECT_LE(FrameOf(camera), FrameOf(resumed) + 2);
    const int beat = Find(Lines(), "panel send 3 \"notify\" \"msg_new_beat\"", resumed);
    ASSERT_GE(beat, 0) << "no beat after the resume";
    EXPECT_LE(FrameOf(beat), FrameOf(resumed) + 2 * 30);
}

// The HOME Menu in the workout, closed by A on "back to the game": the pause
// opens and stays until the player's next A, which turns the camera's
// picture, off since the HOME Menu opened, on again.
TEST_F(PauseRoadTest, AfterTheHomeMenuInTheWorkoutTheResumeTurnsTheCameraOn) {
    const int workout = Find(Lines(), "ready WorkoutState");
    ASSERT_GE(workout, 0);
    const int open = Find(Lines(), "hbm open", workout);
    ASSERT_GE(open, 0);
    const int close = Find(Lines(), "hbm close", open);
    ASSERT_GE(close, 0);
    const int off = Find(Lines(), "camera close", open);
    EXPECT_TRUE(off > open && off < close) << "the HOME Menu turns the camera's picture off";
    const int opened = Find(Lines(), "bridge 3 send onPauseMenu \"home\"", close);
    ASSERT_GE(opened, 0);
    const int resumed = Find(Lines(), "bridge 3 send onResume \"workout\"", opened);
    ASSERT_GE(resumed, 0);
    EXPECT_GT(FrameOf(resumed), FrameOf(opened) + kAfterOpen) << "resumed by the A that closed the HOME Menu";
    EXPECT_TRUE(PauseShown(At(FrameOf(opened) + kAfterOpen)));
    const int camera = Find(Lines(), "camera open", close);
    ASSERT_GE(camera, 0) << "the camera's picture stays off after the resume";
    EXPECT_GT(camera, resumed) << "the picture stays off until the resume";
    EXPECT_LE(FrameOf(camera), FrameOf(resumed) + 2);
}

}  // namespace pauseroad
