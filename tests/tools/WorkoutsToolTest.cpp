// halctool workouts on the build's demo disc and on a disc the test writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

// Runs halctool's workouts command on disc folders and compares its whole listing: classes first,
// then workouts, then cameras, one line for each. SetUp names the work folder, Write fills it with
// a small disc, the tool runs inside it, and TearDown deletes the folder with all it holds. Exit
// status 0 means a listing, 1 a disc argument that cannot be used and 2 a wrong number of
// arguments.
class WorkoutsTool : public testing::Test {
protected:
    void SetUp() override { dir = tooltest::WorkFolder("halctool-workouts"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Makes the parent folders first, so a test can name a file several folders deep without
    // preparing the disc.
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((dir / name).parent_path());
        tooltest::Spit(dir / name, text);
    }
    std::filesystem::path dir;
};

TEST_F(WorkoutsTool, DemoDisc) {
    // The quotes keep a build folder with spaces in its path a single argument.
    const tooltest::run_result result =
        tooltest::RunHalctool("workouts '" + std::string(HALC_BINARY_DIR) + "/disc'", dir);
    EXPECT_EQ(0, result.Status) << result.Err;
    EXPECT_EQ(
        "class demo_class 1 demo_trainer demo_level [WO_CLASS]/DemoClass/\n"
        "workout demo_workout demo_class -1 120 3 5 1 [WOP]/DemoWorkout/\n"
        "camera move_cams demo_shot 1\n",
        result.Out);
}

TEST_F(WorkoutsTool, RelativeDiscWithEmptyTextsFitnessTestsAndCameras) {
    // B is written before A and Z before Y, while the listing expects a and y first, so the order
    // cannot come from creation.
    Write("disc/common/Classes/B/cl_definition.xml", "<C classID=\"b\" priority=\"-2\"/>");
    Write("disc/common/Classes/A/cl_definition.xml", "<C classID=\"a\" priority=\"7\"><Character>c</Character></C>");
    Write("disc/common/Workouts/Z/wo_meta.xml", "<M classID=\"\" workoutID=\"z\"/>");
    Write("disc/common/Workouts/Z/wo_fitnesstest.xml",
          "<F category=\"LowerStrength\" object_name_key=\"k\" result_screen=\"Default\"/>");
    Write("disc/common/Workouts/Y/wo_meta.xml", "<M classID=\"a\" workoutID=\"y\"/>");
    // Two sequences holding 2 + 1 animations and two cameras give the "2 3 2" that ends this
    // workout's figures.
    Write("disc/common/Workouts/Y/wo_definition.xml",
          "<W workoutID=\"y\" baseBPM=\"97.25\"><Sequence><Animation>a</Animation><Animation>b</Animation>"
          "</Sequence><Sequence><Animation>c</Animation></Sequence><Camera/><Camera/></W>");
    Write("disc/wii/Cameras/still_cams/s1.mrw", "x");
    Write("disc/common/Cameras/intro_cams/i1.mrw", "x");
    const tooltest::run_result result = tooltest::RunHalctool("workouts disc", dir);
    EXPECT_EQ(0, result.Status) << result.Err;
    // Workout z has no wo_definition.xml, so four dashes stand for its tempo and counts. Empty or
    // absent texts print as "" to keep the columns in place.
    EXPECT_EQ(
        "class a 7 c \"\" [WO_CLASS]/A/\n"
        "class b -2 \"\" \"\" [WO_CLASS]/B/\n"
        "workout y a -1 97.25 2 3 2 [WOP]/Y/\n"
        "workout z \"\" 5 - - - - [WOP]/Z/\n"
        "camera intro_cams i1 1\n"
        "camera still_cams s1 0\n",
        result.Out);
}

TEST_F(WorkoutsTool, BadInput) {
    tooltest::Spit(dir / "file.txt", "x");
    const tooltest::run_result notFolder = tooltest::RunHalctool("workouts file.txt", dir);
    EXPECT_EQ(1, notFolder.Status);
    EXPECT_EQ(1, tooltest::Lines(notFolder.Err)) << notFolder.Err;
    EXPECT_EQ("", notFolder.Out);
    EXPECT_EQ(1, tooltest::RunHalctool("workouts missing", dir).Status);
    EXPECT_EQ(2, tooltest::RunHalctool("workouts", dir).Status);
    EXPECT_EQ(2, tooltest::RunHalctool("workouts a b", dir).Status);
    // An empty disc lists nothing.
    std::filesystem::create_directories(dir / "empty");
    const tooltest::run_result empty = tooltest::RunHalctool("workouts empty", dir);
    EXPECT_EQ(0, empty.Status);
    EXPECT_EQ("", empty.Out);
}

}  // namespace
