// scripts/play on a fresh copy of the sources builds only what it runs: the
// program, the libraries it links and the demo disc (with the content tools
// that write it), never the tests or benchmarks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The source tree without its build folders and repository data: what a
// fresh clone holds.
void CopySources(const fs::path& from, const fs::path& to) {
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == "build" || name == ".git" || name.rfind("build-", 0) == 0) continue;
        fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
}

}  // namespace

TEST(PlayScriptTest, FreshCloneBuildsOnlyTheProgram) {
    const fs::path work = tooltest::WorkFolder("play-fresh");
    fs::remove_all(work);
    fs::create_directories(work);
    CopySources(HALC_SOURCE_DIR, work);
    ASSERT_FALSE(fs::exists(work / "build"));

    // The dry run configures the release preset and prints every build step
    // (ninja -n) that `scripts/play` would take.
    const fs::path out = work / "play-out.txt";
    const std::string command = "cd '" + work.string() + "' && HALC_PLAY_DRY_RUN=1 bash scripts/play --headless --frames 3 >'" +
                                out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string printed = tooltest::Slurp(out);
    ASSERT_EQ(0, status) << printed;

    EXPECT_NE(std::string::npos, printed.find("bin/fitness")) << printed;
    EXPECT_NE(std::string::npos, printed.find("libengine.a")) << printed;
    EXPECT_NE(std::string::npos, printed.find("disc/wii/textures/checker.q5")) << printed;
    for (const char* other : {"bin/test_", "bin/bench_", "test_registration_lib", "tests/CMakeFiles"}) {
        EXPECT_EQ(std::string::npos, printed.find(other)) << other;
    }
    fs::remove_all(work);
}
