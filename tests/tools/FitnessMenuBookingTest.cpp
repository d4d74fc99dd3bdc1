// The menus' road on a flash folder of its own: the results screen books the
// workout that ran through the game's result provider, and the slot the
// program saved shows it finished and played once.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

TEST(FitnessMenuBookingTest, TheResultsScreenBooksTheWorkoutThatRan) {
    const std::filesystem::path dir = tooltest::WorkFolder("fitness_menu_booking");
    const std::string nand = (dir / "nand").string();
    const std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                std::string(HALC_BINARY_DIR) + "/bin/fitness --headless --frames 3600 --input " +
                                std::string(HALC_SOURCE_DIR) + "/tests/data/ui/menu.txt --nand '" + nand +
                                "' >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    ASSERT_EQ(0, WEXITSTATUS(raw));

    const tooltest::run_result dump = tooltest::RunHalctool("profile dump nand/PROFILE0", dir);
    ASSERT_EQ(0, dump.Status) << dump.Err;
    EXPECT_NE(std::string::npos, dump.Out.find("WorkoutID: string \"demo_workout\"")) << dump.Out;
    EXPECT_NE(std::string::npos, dump.Out.find("Finished: bool true")) << dump.Out;
    EXPECT_EQ(std::string::npos, dump.Out.find("Finished: bool false")) << dump.Out;
    EXPECT_NE(std::string::npos, dump.Out.find("PlayCount: s32 1")) << dump.Out;
    std::filesystem::remove_all(dir);
}

}  // namespace
