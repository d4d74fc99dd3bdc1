// Entry point of every test program. Death tests re-run the program instead of
// forking it: several libraries start worker threads (disc reads, alarms), and
// a forked child could wait forever on a lock that one of them held.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
