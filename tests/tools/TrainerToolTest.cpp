// halctool trainer on the build's demo disc: the class's trainer posed by
// the runtime through the trainer's own loading and playing, its bones
// equal to those marrow pose samples from the same animation file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/PngTestSupport.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

// A newline at the very end adds no empty entry, while a blank line in the middle stays as an
// empty string. The exact line counts checked below rest on this.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// All tests of one process get the same folder path, so TearDown has to empty it for the next one.
// The list kept for process exit still holds the path, and removing it again there does no harm.
class TrainerTool : public testing::Test {
protected:
    void SetUp() override { dir = tooltest::WorkFolder("halctool-trainer"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    static std::string Disc() { return std::string(HALC_BINARY_DIR) + "/disc"; }
    std::filesystem::path dir;
};

TEST_F(TrainerTool, DemoTrainerMidWaveMatchesThePoseOfItsFile) {
    const tooltest::run_result run =
        tooltest::RunHalctool("trainer " + Disc() + " --class demo_class --animation wave --time 1.25", dir);
    ASSERT_EQ(0, run.Status) << run.Err;
    const std::vector<std::string> lines = LinesOf(run.Out);
    // Guards the fixed places read next: 0 to 3 are the meshes, 4 the control, 5 the box.
    ASSERT_GE(lines.size(), 6u);
    const char* meshes[] = {"mesh body ", "mesh head ", "mesh Shoe_L ", "mesh Shoe_R "};
    // rfind with position 0 can only match at the start, so this is a prefix test and the rest of
    // the line is free.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0u, lines[size_t(i)].rfind(meshes[i], 0)) << lines[size_t(i)];
    EXPECT_EQ(0u, lines[4].rfind("control 1.000000 1.000000 0 1.250000", 0)) << lines[4];
    EXPECT_EQ(0u, lines[5].rfind("box ", 0)) << lines[5];
    // The disc's world is in centimetres: the trainer stands about 190 tall.
    float box[6] = {};
    ASSERT_EQ(6, std::sscanf(lines[5].c_str(), "box %f %f %f %f %f %f", &box[0], &box[1], &box[2], &box[3], &box[4],
                             &box[5]))
        << lines[5];
    // Values 1 and 4 are the low and high ends of the same axis, so their difference is the
    // height. A trainer measured in metres would give about 1.9 and fail here.
    EXPECT_GT(box[4] - box[1], 180.0f) << lines[5];
    EXPECT_LT(box[4] - box[1], 260.0f) << lines[5];

    // The class's animation as the archive holds it, posed by marrow pose.
    const tooltest::run_result cat = tooltest::RunHalctool(
        "dat cat " + Disc() + "/datafiles/demo_class_anims.dat wii/Animations/wave.mrrz", dir);
    ASSERT_EQ(0, cat.Status) << cat.Err;
    // Output is caught and written back in binary, so the archive's bytes reach marrow pose
    // unchanged, zero bytes included.
    tooltest::Spit(dir / "wave.mrrz", cat.Out);
    const tooltest::run_result pose = tooltest::RunHalctool("marrow pose wave.mrrz --animation wave --time 1.25", dir);
    ASSERT_EQ(0, pose.Status) << pose.Err;
    const std::vector<std::string> bones = LinesOf(pose.Out);
    // The fixed count also keeps an empty pose from passing, since the loop below would then
    // compare nothing.
    ASSERT_EQ(19u, bones.size());
    ASSERT_EQ(6u + bones.size(), lines.size());
    for (size_t b = 0; b < bones.size(); ++b) EXPECT_EQ(bones[b], lines[6 + b]);
}

TEST_F(TrainerTool, RefusalsExitOneWithAMessage) {
    struct row {
        std::string Arguments;
        const char* Message;
    };
    const row rows[] = {
        {"trainer " + Disc() + " --class demo_class --animation nosuch --time 1", "nosuch"},
        {"trainer " + Disc() + " --class no_class --animation wave --time 1", "no_class"},
        {"trainer no/such/folder --class demo_class --animation wave --time 1", "no/such/folder"},
        {"trainer . --class ghost_class --animation wave --time 1", "ghost"},
    };
    // A class whose trainer has no files.
    std::filesystem::create_directories(dir / "common/Classes/G");
    // The last row's "." is this folder, because the tool runs inside it. The class must be found
    // there for the failure to come from its character.
    tooltest::Spit(dir / "common/Classes/G/cl_definition.xml",
                   "<Class classID=\"ghost_class\" priority=\"1\"><Character>ghost</Character></Class>");
    for (const row& r : rows) {
        const tooltest::run_result run = tooltest::RunHalctool(r.Arguments, dir);
        EXPECT_EQ(1, run.Status) << r.Arguments;
        EXPECT_NE(std::string::npos, run.Err.find(r.Message)) << r.Arguments << ": " << run.Err;
        EXPECT_EQ(1, tooltest::Lines(run.Err)) << run.Err;
    }
}

TEST_F(TrainerTool, PictureShowsTheTrainerAndChangesWithTime) {
    for (const char* t : {"0.25", "1.25"}) {
        const tooltest::run_result run = tooltest::RunHalctool(
            "trainer " + Disc() + " --class demo_class --animation wave --time " + t + " --picture p" + t + ".png", dir);
        ASSERT_EQ(0, run.Status) << run.Err;
        ASSERT_TRUE(std::filesystem::exists(dir / ("p" + std::string(t) + ".png")));
    }
    EXPECT_NE(tooltest::Slurp(dir / "p0.25.png"), tooltest::Slurp(dir / "p1.25.png"));
    // The whole trainer in the frame: a fair part of the picture, none of it
    // on the border (the background is 40 48 64; rows below the drawn frame
    // stay black).
    unsigned width = 0, height = 0;
    const std::vector<unsigned char> rgb = tooltest::ReadRgb(dir / "p1.25.png", width, height);
    ASSERT_EQ(640u, width);
    ASSERT_EQ(480u, height);
    size_t covered = 0, border = 0;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            // Three bytes a pixel, row after row: x 1, y 2 starts at (2 * 640 + 1) * 3 = 3843.
            const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
            if ((p[0] == 40 && p[1] == 48 && p[2] == 64) || (p[0] == 0 && p[1] == 0 && p[2] == 0)) continue;
            ++covered;
            if (x == 0 || y == 0 || x + 1 == width || y + 1 == height) ++border;
        }
    }
    // Of 307200 pixels, more than 6144 and fewer than 153600 must be covered.
    EXPECT_GT(covered, size_t(width) * height / 50) << covered;
    EXPECT_LT(covered, size_t(width) * height / 2) << covered;
    EXPECT_EQ(0u, border);
}

}  // namespace
