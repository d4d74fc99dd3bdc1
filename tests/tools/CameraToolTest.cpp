// The synthetic USB camera seen from outside: halctool camera's picture of
// frame 0 (mirrored colour bars) and its refusals, and a headless game run
// with the camera plugged in before start-up and pulled out in the workout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/PngTestSupport.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

TEST(CameraToolTest, FrameZeroIsDrawnMirrored) {
    const std::filesystem::path dir = tooltest::WorkFolder("camera_tool");
    const tooltest::run_result r = tooltest::RunHalctool("camera c.png", dir);
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("found 0\nread 1\n", r.Out);
    unsigned w = 0, h = 0;
    const std::vector<unsigned char> rgb = tooltest::ReadRgb(dir / "c.png", w, h);
    ASSERT_EQ(320u, w);
    ASSERT_EQ(240u, h);
    for (unsigned y : {1u, 120u, 238u}) {
        // The frame's last bar (blue) at the left, its first (white) at the right.
        for (unsigned x = 2; x <= 37; ++x) {
            const unsigned char* p = &rgb[(y * w + x) * 3];
            EXPECT_EQ((std::vector<int>{0, 0, 255}), (std::vector<int>{p[0], p[1], p[2]})) << x << ", " << y;
        }
        for (unsigned x = 282; x <= 317; ++x) {
            const unsigned char* p = &rgb[(y * w + x) * 3];
            EXPECT_EQ((std::vector<int>{255, 255, 255}), (std::vector<int>{p[0], p[1], p[2]})) << x << ", " << y;
        }
    }
    std::filesystem::remove(dir / "c.png");
}

TEST(CameraToolTest, PortsAndRefusals) {
    const std::filesystem::path dir = tooltest::WorkFolder("camera_ports");
    tooltest::run_result r = tooltest::RunHalctool("camera none.png --port none", dir);
    EXPECT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ("found none\n", r.Out);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
    r = tooltest::RunHalctool("camera one.png --port 1 --frames 5", dir);
    EXPECT_EQ(0, r.Status) << r.Err;
    // Updates 1/60 s apart, frames due 1/30 s apart: frames 0, 1, 2.
    EXPECT_EQ("found 1\nread 3\n", r.Out);
    std::filesystem::remove(dir / "one.png");
    for (const char* bad : {"camera", "camera c.png --port 2", "camera c.png --frames 0", "camera c.png --frames",
                            "camera c.png --colour 1"}) {
        r = tooltest::RunHalctool(bad, dir);
        EXPECT_EQ(2, r.Status) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "c.png"));
}

TEST(CameraRunTest, PluggedBeforeStartUpAndPulledOutInTheWorkout) {
    const std::filesystem::path dir = tooltest::WorkFolder("camera_run");
    const std::string trace = (dir / "t.txt").string();
    const std::string command = "cd " + dir.string() + " && SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome() + " " +
                                std::string(HALC_BINARY_DIR) + "/bin/fitness --headless --frames 2400 --input " +
                                std::string(HALC_SOURCE_DIR) + "/tests/data/game/camera.txt --trace " + trace +
                                " >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    std::istringstream in(tooltest::Slurp(trace));
    std::vector<std::string> camera;  // "FRAME TEXT" of the camera's lines
    unsigned long workoutAt = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        unsigned long frame = 0;
        std::string thread, text;
        fields >> frame >> thread;
        std::getline(fields >> std::ws, text);
        if (text.rfind("camera ", 0) == 0) camera.push_back(text == "camera lost" ? std::to_string(frame) + " " + text : text);
        if (text == "create WorkoutState" && workoutAt == 0) workoutAt = frame;
    }
    ASSERT_FALSE(camera.empty());
    EXPECT_EQ("camera found 0", camera.front());
    // The state machine turns the picture on when its workout is ready.
    ASSERT_GE(camera.size(), 3u);
    EXPECT_EQ("camera open", camera[1]);
    EXPECT_EQ("2000 camera lost", camera.back());
    EXPECT_GT(workoutAt, 0u) << "the state machine's workout started";
    EXPECT_LT(workoutAt, 2000u);
    std::filesystem::remove(trace);
}

}  // namespace
