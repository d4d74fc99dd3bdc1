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
    // The calendar entry of the workout, finished; its record played once.
    const std::string entry = "              WorkoutId: string \"demo_workout\"\n"
                              "              Finished: bool true\n";
    EXPECT_NE(std::string::npos, dump.Out.find(entry)) << dump.Out;
    EXPECT_EQ(std::string::npos, dump.Out.find("Finished: bool false")) << dump.Out;
    const std::string record = "        PlayCount: s32 1\n"
                               "        WorkoutId: string \"demo_workout\"\n";
    EXPECT_NE(std::string::npos, dump.Out.find(record)) << dump.Out;
    std::filesystem::remove_all(dir);
}

}  // namespace
