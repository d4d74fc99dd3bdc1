// bin/fitness --dump-frames writes one PNG per presented frame of the bring-up scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/tools/ToolTestSupport.h"

TEST(DumpFramesTest, HeadlessRunWritesThreePictures) {
    const std::filesystem::path dir = tooltest::WorkFolder("fitness_dump_frames_test");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string cmd = "SDL_VIDEODRIVER=dummy XDG_DATA_HOME=/tmp " + std::string(HALC_BINARY_DIR) +
                            "/bin/fitness --headless --frames 3 --dump-frames " + dir.string() + " >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    for (const char* name : {"frame_00000.png", "frame_00001.png", "frame_00002.png"}) {
        const std::filesystem::path p = dir / name;
        ASSERT_TRUE(std::filesystem::exists(p)) << p;
        // A picture of the scene, not an empty frame: PNG signature and real content.
        EXPECT_GT(std::filesystem::file_size(p), 4000u) << p;
        FILE* f = std::fopen(p.string().c_str(), "rb");
        ASSERT_NE(nullptr, f);
        unsigned char sig[4] = {};
        EXPECT_EQ(4u, std::fread(sig, 1, 4, f));
        std::fclose(f);
        EXPECT_EQ(0x89, sig[0]);
        EXPECT_EQ('P', sig[1]);
        EXPECT_EQ('N', sig[2]);
        EXPECT_EQ('G', sig[3]);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "frame_00003.png"));
    std::filesystem::remove_all(dir);
}
