// halctool scene two seconds into the demo workout: the light it reports is
// the level's model-image option, and the flock draws only where the birds
// fly: a disc copy whose bird texture is fully transparent (the same random
// draws, nothing drawn) differs from the real one in one small patch of sky.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/files/VectorFile.h"
#include "base/image/Image.h"
#include "base/image/PngReader.h"
#include "base/image/PngWriter.h"
#include "tests/tools/ToolTestSupport.h"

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

}  // namespace
