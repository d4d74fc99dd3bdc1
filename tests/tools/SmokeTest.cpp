#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The built programs start and answer --help.
TEST(ProgramsTest, HalcToolAnswersHelp) {
    std::string cmd = std::string(HALC_BINARY_DIR) + "/bin/halctool --help > /dev/null";
    EXPECT_EQ(0, std::system(cmd.c_str()));
}
