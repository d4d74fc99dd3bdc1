// Entry point of every test program. Death tests re-run the program instead of
// forking it: several libraries start worker threads (disc reads, alarms), and
// a forked child could wait forever on a lock that one of them held.
//
// A death test's child dies without its destructors or TearDown, so whatever it
// made in the temporary folder would stay: children get a temporary folder of
// their parent's ("death-PID" inside it), which the parent removes at its end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::filesystem::path ChildrensFolder(pid_t parent) {
    std::error_code failed;
    const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
    return (failed ? std::filesystem::path("/tmp") : base) / ("death-" + std::to_string(parent));
}

}  // namespace

int main(int argc, char** argv) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
        const std::filesystem::path own = ChildrensFolder(getppid());
        std::error_code ignored;
        std::filesystem::create_directories(own, ignored);
        setenv("TMPDIR", own.c_str(), 1);
        return RUN_ALL_TESTS();
    }
    const std::filesystem::path children = ChildrensFolder(getpid());
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(children, ignored);
    return result;
}
