// The game's data providers through halctool vesk run --disc, as a user runs
// it: a flash folder from a headless start of the program, the providers
// movie against its golden (written by hand from the providers' tables), the
// booking it made read back from the saved slot; and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

using tooltest::run_result;

std::string ProvidersDisc() { return "'" + std::string(HALC_BINARY_DIR) + "/disc'"; }
std::string ProvidersData(const std::string& name) {
    return std::string(HALC_SOURCE_DIR) + "/tests/data/ui/" + name;
}

TEST(ProvidersRunTest, TheProvidersMovieAnswersAsItsGoldenAndBooksIntoTheNewestSlot) {
    const std::filesystem::path work = tooltest::WorkFolder("providers_run");
    const std::string nand = (work / "nand").string();
    const std::string start = "cd '" + work.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                              std::string(HALC_BINARY_DIR) + "/bin/fitness --headless --frames 300 --nand '" + nand +
                              "' >/dev/null 2>&1";
    const int raw = std::system(start.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    ASSERT_EQ(0, WEXITSTATUS(raw));

    const run_result built = tooltest::RunHalctool("zwk build '" + ProvidersData("providers.xml") + "' p.zwk", work);
    ASSERT_EQ(0, built.Status) << built.Err;
    const run_result run = tooltest::RunHalctool(
        "vesk run p.zwk --frames 10 --disc " + ProvidersDisc() + " --nand nand --today 20110315", work);
    ASSERT_EQ(0, run.Status) << run.Err;
    EXPECT_EQ(tooltest::Slurp(ProvidersData("providers.run10.txt")), run.Out);

    // The booking as saved: today's calendar entry for the workout, not
    // finished (no workout ran); the rating with one play; the edited age.
    const run_result dump = tooltest::RunHalctool("profile dump nand/PROFILE0", work);
    ASSERT_EQ(0, dump.Status) << dump.Err;
    const std::string entry = "              Date: string \"20110315\"\n"
                              "              WorkoutId: string \"demo_workout\"\n"
                              "              Finished: bool false\n";
    EXPECT_NE(std::string::npos, dump.Out.find(entry)) << dump.Out;
    const std::string record = "        Rating: s32 4\n"
                               "        PlayCount: s32 1\n"
                               "        WorkoutId: string \"demo_workout\"\n";
    EXPECT_NE(std::string::npos, dump.Out.find(record)) << dump.Out;
    EXPECT_NE(std::string::npos, dump.Out.find("\n    Age: s32 30\n")) << dump.Out;
    std::filesystem::remove_all(work);
}

TEST(ProvidersRunTest, WithoutAFlashFolderTheRunLeavesNoFolderBehind) {
    // Start-up's steps on a temporary flash folder, gone again at the end; the
    // date provider's answer for a day of the month.
    const std::filesystem::path work = tooltest::WorkFolder("providers_plain");
    const auto temporaryFolders = [] {
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
            count += entry.path().filename().string().rfind("halctool-vesk-", 0) == 0;
        }
        return count;
    };
    const int before = temporaryFolders();
    tooltest::Spit(work / "m.xml",
                   "<movie name=\"m\" width=\"32\" height=\"24\" fps=\"30\"><script><![CDATA["
                   "var d = new vesk.utils.DataProvider(\"DateDataProvider\"); d.request(0, 1, [2011, 1, 1]);"
                   "]]></script></movie>");
    ASSERT_EQ(0, tooltest::RunHalctool("zwk build m.xml m.zwk", work).Status);
    const run_result run = tooltest::RunHalctool("vesk run m.zwk --frames 1 --disc " + ProvidersDisc(), work);
    ASSERT_EQ(0, run.Status) << run.Err;
    // 1 January 2011 was a Saturday.
    EXPECT_EQ("load 0\n"
              "interval 33000\n"
              "provider \"DateDataProvider\" make\n"
              "provider \"DateDataProvider\" request 0 1 [2011, 1, 1] -> status 2 length 1\n"
              "  [0] {\n"
              "    DayOfWeek: number 6\n"
              "  }\n"
              "frame 1 tick 0 render 0\n"
              "provider \"DateDataProvider\" delete\n"
              "memory pages 0 heap 0\n",
              run.Out);
    EXPECT_EQ(before, temporaryFolders());
    std::filesystem::remove_all(work);
}

TEST(ProvidersRunTest, ADiscThatIsNoFolderExitsWithOneLine) {
    const std::filesystem::path work = tooltest::WorkFolder("providers_nodisc");
    tooltest::Spit(work / "m.xml", "<movie name=\"m\" width=\"32\" height=\"24\" fps=\"30\"/>");
    ASSERT_EQ(0, tooltest::RunHalctool("zwk build m.xml m.zwk", work).Status);
    const run_result run = tooltest::RunHalctool("vesk run m.zwk --frames 1 --disc no_such_folder", work);
    EXPECT_EQ(1, run.Status);
    EXPECT_EQ(1, tooltest::Lines(run.Err)) << run.Err;
    EXPECT_NE(std::string::npos, run.Err.find("no_such_folder")) << run.Err;
    EXPECT_EQ("", run.Out);
    // --nand and --today belong to --disc.
    EXPECT_EQ(2, tooltest::RunHalctool("vesk run m.zwk --frames 1 --nand n", work).Status);
    EXPECT_EQ(1, tooltest::RunHalctool("vesk run m.zwk --frames 1 --disc " + ProvidersDisc() + " --today 2011",
                                       work).Status);
    std::filesystem::remove_all(work);
}

}  // namespace
