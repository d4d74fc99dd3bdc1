// halctool scene two seconds into the demo workout: the light it reports is
// the level's model-image option, and the flock draws only where the birds
// fly: a disc copy whose bird texture is fully transparent (the same random
// draws, nothing drawn) differs from the real one in one small patch of sky.
// With the workout's sparkles untextured as well, the frames differ only
// inside the boxes --boxes reports for the live particles and the birds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/files/VectorFile.h"
#include "base/image/Image.h"
#include "base/image/PngReader.h"
#include "base/image/PngWriter.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/halctool/SceneScreenBox.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<Image> FlockReadPng(const fs::path& path) {
    std::string bytes = tooltest::Slurp(path);
    if (bytes.empty()) return nullptr;
    MemoryFile file(reinterpret_cast<unsigned char*>(bytes.data()), u32(bytes.size()), false);
    PngReader reader;
    return std::unique_ptr<Image>(reader.Read(&file));
}

// The level archive rebuilt from the build's level folder with the bird's
// texture made fully transparent.
void WriteClearBirdDisc(const fs::path& work, const fs::path& copy) {
    const fs::path build(HALC_BINARY_DIR);
    fs::copy(build / "disc", copy, fs::copy_options::recursive);
    const fs::path pack = work / "level_pack";
    fs::copy(build / "demo_src/level_pack", pack, fs::copy_options::recursive);
    const fs::path bird = pack / "wii/Environments/demo_level/Textures/bird.png";
    std::unique_ptr<Image> image = FlockReadPng(bird);
    ASSERT_TRUE(image);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) image->SetPixelRGBA(x, y, ColorRGBA(0, 0, 0, 0));
    }
    std::vector<unsigned char> bytes;
    VectorFile out(&bytes);
    PngWriter writer;
    ASSERT_TRUE(writer.Write(image.get(), &out));
    tooltest::Spit(bird, std::string(bytes.begin(), bytes.end()));
    fs::remove(copy / "datafiles/demo_level.dat");
    const tooltest::run_result packed = tooltest::RunHalctool(
        "dat create '" + pack.string() + "' '" + (copy / "datafiles/demo_level.dat").string() + "'", work);
    ASSERT_EQ(0, packed.Status) << packed.Err;
}

TEST(SceneFlockToolTest, TheBirdsDrawOnlyInTheirPatchOfSky) {
    const fs::path work = tooltest::WorkFolder("scene_flock_tool");
    const fs::path disc = fs::path(HALC_BINARY_DIR) / "disc";
    const tooltest::run_result real =
        tooltest::RunHalctool("scene '" + disc.string() + "' --workout demo_workout --time 2 --picture real.png", work);
    ASSERT_EQ(0, real.Status) << real.Err;
    // The option (-0.5, -1, -0.6) of the level's model image, normalised.
    const float length = std::sqrt(0.25f + 1.0f + 0.36f);
    char light[96];
    std::snprintf(light, sizeof light, "light %.6f %.6f %.6f\n", double(-0.5f / length), double(-1.0f / length),
                  double(-0.6f / length));
    EXPECT_NE(real.Out.find(light), std::string::npos) << real.Out;

    ASSERT_NO_FATAL_FAILURE(WriteClearBirdDisc(work, work / "clear_disc"));
    const tooltest::run_result clear = tooltest::RunHalctool(
        "scene '" + (work / "clear_disc").string() + "' --workout demo_workout --time 2 --picture clear.png", work);
    ASSERT_EQ(0, clear.Status) << clear.Err;
    EXPECT_EQ(real.Out, clear.Out);

    std::unique_ptr<Image> a = FlockReadPng(work / "real.png");
    std::unique_ptr<Image> b = FlockReadPng(work / "clear.png");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width, b->width);
    ASSERT_EQ(a->height, b->height);
    int changed = 0, left = a->width, right = -1, top = a->height, bottom = -1;
    for (int y = 0; y < a->height; ++y) {
        for (int x = 0; x < a->width; ++x) {
            if (a->GetPixelRGBA(x, y).value == b->GetPixelRGBA(x, y).value) continue;
            ++changed;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Ten birds of 20 units some 1,300 units from the camera: small, above the
    // horizon, together.
    EXPECT_GT(changed, 20);
    EXPECT_LT(changed, 4000);
    EXPECT_LT(bottom, a->height / 3) << "birds below the sky";
    EXPECT_LT((right - left) * (bottom - top), a->width * a->height / 8) << "birds spread over the frame";
    fs::remove_all(work);
}

// "particle L T R B" / "bird L T R B" lines of a scene report.
struct FlockBoxes {
    std::vector<SceneScreenBox> particles;
    std::vector<SceneScreenBox> birds;
};

FlockBoxes FlockParseBoxes(const std::string& report) {
    FlockBoxes boxes;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        SceneScreenBox box;
        if (!(words >> kind >> box.left >> box.top >> box.right >> box.bottom)) continue;
        if (kind == "particle") boxes.particles.push_back(box);
        if (kind == "bird") boxes.birds.push_back(box);
    }
    return boxes;
}

bool FlockInAny(const std::vector<SceneScreenBox>& boxes, int x, int y) {
    for (const SceneScreenBox& box : boxes) {
        if (box.Contains(x, y)) return true;
    }
    return false;
}

// The flock's clear disc with the workout state's particle element naming no
// texture: the sparkles are made and move as before but draw nothing.
void WriteClearSparklesDisc(const fs::path& work, const fs::path& copy) {
    ASSERT_NO_FATAL_FAILURE(WriteClearBirdDisc(work, copy));
    const fs::path cast = copy / "common/TestData/WorkoutState.xml";
    std::string xml = tooltest::Slurp(cast);
    const std::string named = "<V id=\"Filename\" val=\"[CP]/textures/particle_dot.png\"/>";
    const size_t at = xml.find(named);
    ASSERT_NE(at, std::string::npos) << "the sparkles name no dot texture";
    xml.erase(at, named.size());
    tooltest::Spit(cast, xml);
}

TEST(SceneFlockToolTest, TheSparklesAndTheBirdsDrawOnlyInsideTheirBoxes) {
    const fs::path work = tooltest::WorkFolder("scene_sparkles_tool");
    const fs::path disc = fs::path(HALC_BINARY_DIR) / "disc";
    const tooltest::run_result real = tooltest::RunHalctool(
        "scene '" + disc.string() + "' --workout demo_workout --time 2 --picture real.png --boxes", work);
    ASSERT_EQ(0, real.Status) << real.Err;
    ASSERT_NO_FATAL_FAILURE(WriteClearSparklesDisc(work, work / "clear_disc"));
    const tooltest::run_result clear = tooltest::RunHalctool(
        "scene '" + (work / "clear_disc").string() + "' --workout demo_workout --time 2 --picture clear.png --boxes",
        work);
    ASSERT_EQ(0, clear.Status) << clear.Err;
    // The same draws: the same particles and birds in the same places.
    EXPECT_EQ(real.Out, clear.Out);

    const FlockBoxes boxes = FlockParseBoxes(real.Out);
    // 60 a second living 2 to 3 s, beside the trainer in the shot; ten birds in the sky.
    EXPECT_GT(boxes.particles.size(), 60u) << real.Out;
    EXPECT_LE(boxes.particles.size(), 200u);
    EXPECT_GE(boxes.birds.size(), 1u) << real.Out;
    EXPECT_LE(boxes.birds.size(), 10u);

    std::unique_ptr<Image> a = FlockReadPng(work / "real.png");
    std::unique_ptr<Image> b = FlockReadPng(work / "clear.png");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width, b->width);
    ASSERT_EQ(a->height, b->height);
    int covered = 0, byParticles = 0, byBirds = 0, outside = 0;
    std::string firstOutside;
    for (int y = 0; y < a->height; ++y) {
        for (int x = 0; x < a->width; ++x) {
            const bool particle = FlockInAny(boxes.particles, x, y);
            const bool bird = FlockInAny(boxes.birds, x, y);
            covered += particle || bird ? 1 : 0;
            if (a->GetPixelRGBA(x, y).value == b->GetPixelRGBA(x, y).value) continue;
            if (particle && !bird) ++byParticles;
            if (bird && !particle) ++byBirds;
            if (particle || bird) continue;
            if (outside++ < 40) firstOutside += " " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    EXPECT_EQ(0, outside) << "changed pixels outside every box:" << firstOutside;
    // Both kinds drew something of their own (some 3,600 and 280 pixels), and
    // the boxes (some 11,000 pixels) leave most of the frame to the check.
    EXPECT_GT(byParticles, 1000);
    EXPECT_GT(byBirds, 50);
    EXPECT_LT(covered, a->width * a->height / 10);
    fs::remove_all(work);
}

}  // namespace
