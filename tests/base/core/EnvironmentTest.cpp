/*
 * Checks that the shared Environment lists seven fixed facts first and names its platform, and
 * that added arguments keep their order.
 */
#include <gtest/gtest.h>

#include "base/core/Environment.h"

TEST(EnvironmentTest, BaseFrameworkFactsComeFirstInOrder) {
    const char* expected[] = {
        "Q5Base/Configuration/Master", "Q5Base/Version/1.0.0",        "Q5Base/Time/15:11:56",
        "Q5Base/Date/Feb 28 2011",     "Q5Base/Defines/Q5_ASSERT/0", "Q5Base/Defines/Q5_LOGGING/0",
        "Q5Base/Defines/Q5_PROFILING/0",
    };
    const auto& facts = Environment::Instance()->libraryFacts;
    // ASSERT ends the test on a shorter list, so the loop cannot index past its end; more facts
    // may follow.
    ASSERT_GE(facts.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_STREQ(expected[i], facts[i].c_str());
    }
    EXPECT_STREQ("Wii", Environment::Instance()->platform.c_str());
}

TEST(EnvironmentTest, ArgumentsKeepTheirOrder) {
    // A local instance keeps these arguments out of the shared one.
    Environment environment;
    environment.AddArgument("fitness");
    environment.AddArgument("--headless");
    ASSERT_EQ(2u, environment.arguments.size());
    EXPECT_STREQ("fitness", environment.arguments[0].c_str());
    EXPECT_STREQ("--headless", environment.arguments[1].c_str());
}
