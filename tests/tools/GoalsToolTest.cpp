// halctool goals and profile book on the build's demo disc, with the
// program's start-up trace of the profile slot between them: a fresh flash
// folder, a booking, the booked slot loaded, then the slot damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ToolTestSupport.h"

namespace {

// Runs halctool on the demo disc and the program itself against one flash folder, so that each has
// to cope with what the other left there. The booking test is a chain in which the slot goes from
// empty through booked to damaged, and its steps can't be reordered. Relative names such as nand
// resolve in the test's work folder, where the checks then look for the files.
std::string Disc() { return "'" + std::string(HALC_BINARY_DIR) + "/disc'"; }

// The trace's profile line of a headless run on the flash folder.
std::string ProfileTraceLine(const std::filesystem::path& work) {
    const std::filesystem::path trace = work / "t.txt";
    const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + std::string(HALC_BINARY_DIR) +
                                "/bin/fitness --headless --frames 600 --input " + std::string(HALC_SOURCE_DIR) +
                                "/tests/data/game/skip-startup.txt --nand '" + (work / "nand").string() +
                                "' --trace '" + trace.string() + "' >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    // A failed run comes back as text, so the caller's comparison shows it in place of a profile
    // line. The number is the raw wait status, not the exit code: on Linux, exit code 1 reads
    // "exit 256".
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return "exit " + std::to_string(raw);
    const std::string text = tooltest::Slurp(trace);
    const size_t at = text.find(" profile ");
    if (at == std::string::npos) return "no profile line";
    // The match starts at the space before the word, hence at + 1. With that space at 1 and the
    // newline at 19, the count is 17, the length of "profile 0 empty 0". Without a newline the
    // count is huge and substr stops at the end of the text.
    return text.substr(at + 1, text.find('\n', at) - at - 1);
}

TEST(GoalsToolTest, TheDemoGoalsAndListsOfAFreshPlayer) {
    const std::filesystem::path work = tooltest::WorkFolder("halctool-goals");
    const tooltest::run_result result = tooltest::RunHalctool("goals " + Disc(), work);
    EXPECT_EQ(0, result.Status) << result.Err;
    // The whole output is compared, so order and spacing count. No --nand is given, so list_most
    // and list_last stay without workouts; the booking test sees them filled.
    EXPECT_EQ(
        "goal goal_fit goal_desc_goal_fit Cardio 10 100 LowerStrength 5 50 demo_class\n"
        "  workout demo_workout 0 0\n"
        "goal goal_flex goal_desc_goal_flex Flexibility 10 100 Balance 5 50 demo_class\n"
        "goal goal_power goal_desc_goal_power UpperStrength 10 100 CoreStrength 5 50 demo_class\n"
        "list list_short list_name_list_short\n"
        "  workout demo_workout 0 0\n"
        "list list_long list_name_list_long\n"
        "list list_top list_name_list_top\n"
        "list list_most list_name_list_most\n"
        "list list_last list_name_list_last\n"
        "list list_move list_name_list_move\n",
        result.Out);
    std::filesystem::remove_all(work);
}

TEST(GoalsToolTest, BookedSlotLoadsAndADamagedSlotIsKept) {
    const std::filesystem::path work = tooltest::WorkFolder("halctool-book");
    EXPECT_EQ("profile 0 empty 0", ProfileTraceLine(work));

    // The fixed date makes the booked line repeatable, and its first six digits are the "201103"
    // looked for in the dump.
    const tooltest::run_result booked =
        tooltest::RunHalctool("profile book " + Disc() + " nand demo_workout --today 20110315", work);
    EXPECT_EQ(0, booked.Status) << booked.Err;
    EXPECT_EQ("booked 0 1 demo_workout 20110315 1 12 0 0 0 0 6 goal_fit 12 6 0 0 0 -1\n", booked.Out);

    const tooltest::run_result dump = tooltest::RunHalctool("profile dump nand/PROFILE0", work);
    EXPECT_EQ(0, dump.Status) << dump.Err;
    EXPECT_NE(std::string::npos, dump.Out.find("\"201103\"")) << dump.Out;
    EXPECT_NE(std::string::npos, dump.Out.find("PlayCount: s32 1")) << dump.Out;
    EXPECT_NE(std::string::npos, dump.Out.find("SequentialNumber: u32 1")) << dump.Out;

    const tooltest::run_result goals = tooltest::RunHalctool("goals " + Disc() + " --nand nand", work);
    EXPECT_EQ(0, goals.Status) << goals.Err;
    // Both lists are matched as one string, which also proves that list_most holds this one
    // workout and nothing more.
    EXPECT_NE(std::string::npos,
              goals.Out.find("list list_most list_name_list_most\n  workout demo_workout 0 1\n"
                             "list list_last list_name_list_last\n  workout demo_workout 0 1\n"))
        << goals.Out;

    EXPECT_EQ("profile 0 loaded 1", ProfileTraceLine(work));

    std::string block = tooltest::Slurp(work / "nand/PROFILE0");
    ASSERT_EQ(65536u, block.size());
    // Flipping one bit always changes the byte and keeps the size at 65536, so the damage can't be
    // noticed by length. The size assertion above keeps index 100 in range.
    block[100] = char(block[100] ^ 0x01);
    tooltest::Spit(work / "nand/PROFILE0", block);
    EXPECT_EQ("profile 0 damaged 0", ProfileTraceLine(work));
    // The program must start normally on the damaged slot, yet neither rewrite it nor set it aside
    // under another name.
    EXPECT_EQ(block, tooltest::Slurp(work / "nand/PROFILE0"));
    EXPECT_FALSE(std::filesystem::exists(work / "nand/PROFILE0.bad"));

    // The tool refuses to book into it and leaves it as it is.
    const tooltest::run_result refused =
        tooltest::RunHalctool("profile book " + Disc() + " nand demo_workout", work);
    EXPECT_EQ(1, refused.Status);
    EXPECT_TRUE(block == tooltest::Slurp(work / "nand/PROFILE0"));
    std::filesystem::remove_all(work);
}

TEST(GoalsToolTest, BadArguments) {
    const std::filesystem::path work = tooltest::WorkFolder("halctool-goals-bad");
    EXPECT_EQ(1, tooltest::RunHalctool("goals no-such-folder", work).Status);
    EXPECT_EQ(1, tooltest::RunHalctool("profile book " + Disc() + " nand demo_workout --today 2011", work).Status);
    EXPECT_EQ(1, tooltest::RunHalctool("profile book " + Disc() + " nand demo_workout --slot 3", work).Status);
    // A disc without the goals script.
    std::filesystem::create_directories(work / "empty");
    // Unlike no-such-folder above, this folder exists, so the run gets as far as the script and
    // the message has to name it.
    const tooltest::run_result missing = tooltest::RunHalctool("goals empty", work);
    EXPECT_EQ(1, missing.Status);
    EXPECT_NE(std::string::npos, missing.Err.find("goals.lua")) << missing.Err;
    std::filesystem::remove_all(work);
}

}  // namespace
