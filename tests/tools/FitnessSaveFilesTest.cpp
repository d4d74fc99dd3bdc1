// The program's save folder after headless runs: three empty profiles and
// the banner, the same on every run, only the banner following the language.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ToolTestSupport.h"

namespace {

// Starts the headless game three times on one folder, where each run depends on what the one
// before it left: the first must create the files, the second must find and keep them, and the
// third must replace the banner alone. RunFitness puts the caller's arguments after the fixed ones
// and hands back the exit status, which the test asserts before it reads any file.
int RunFitness(const std::string& args) {
    const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + std::string(HALC_BINARY_DIR) +
                                "/bin/fitness --headless --frames 600 --input " + std::string(HALC_SOURCE_DIR) +
                                "/tests/data/game/skip-startup.txt " + args + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    // system gives a wait status, not an exit code. A command that did not exit normally becomes
    // -1, which cannot pass for the expected 0.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(FitnessSaveFilesTest, FirstRunMakesTheSaveFilesLaterRunsKeepThem) {
    const std::filesystem::path work = tooltest::WorkFolder("fitness_nand");
    const std::filesystem::path nand = work / "nand";  // made by the program
    ASSERT_EQ(0, RunFitness("--nand '" + nand.string() + "'"));
    const std::string zeros(65536, '\0');
    for (const char* name : {"PROFILE0", "PROFILE1", "PROFILE2"}) {
        EXPECT_EQ(zeros, tooltest::Slurp(nand / name)) << name;
    }
    const std::string banner = tooltest::Slurp(nand / "banner.bin");
    EXPECT_EQ(29344u, banner.size());
    // Three profiles and one banner make four entries, so a stray extra file fails here.
    EXPECT_EQ(4, std::distance(std::filesystem::directory_iterator(nand), std::filesystem::directory_iterator()));

    ASSERT_EQ(0, RunFitness("--nand '" + nand.string() + "'"));
    EXPECT_EQ(banner, tooltest::Slurp(nand / "banner.bin"));
    EXPECT_EQ(zeros, tooltest::Slurp(nand / "PROFILE0"));

    ASSERT_EQ(0, RunFitness("--nand '" + nand.string() + "' --language 2"));
    const std::string german = tooltest::Slurp(nand / "banner.bin");
    EXPECT_EQ(29344u, german.size());
    EXPECT_NE(banner, german);
    for (const char* name : {"PROFILE0", "PROFILE1", "PROFILE2"}) EXPECT_EQ(zeros, tooltest::Slurp(nand / name));

    const tooltest::run_result dump = tooltest::RunHalctool("profile dump nand/PROFILE0", work);
    EXPECT_EQ(0, dump.Status);
    EXPECT_EQ("block 0x00000000 0x00000000 0x00000000 0x7CD807F1 empty\n", dump.Out);
    std::filesystem::remove_all(work);
}

}  // namespace
