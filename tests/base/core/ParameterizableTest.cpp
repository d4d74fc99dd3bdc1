/*
 * Tests a store of named Variant values through setting, replacing, removing and clearing.
 */
#include <gtest/gtest.h>

#include "base/core/Parameterizable.h"

TEST(ParameterizableTest, SetGetRemoveClear) {
    Parameterizable p;
    // Compares addresses: a missing name yields the shared EMPTY object itself, not just an equal
    // value.
    EXPECT_EQ(&Variant::EMPTY, &p.GetParameter("level"));
    EXPECT_FALSE(p.HasParameter("level"));

    p.SetParameter("level", Variant(9));
    // Replaces the 9, so the value read back is 6.
    p.SetParameter("level", Variant(6));
    p.SetParameter("name", Variant(String("zlib")));
    EXPECT_TRUE(p.HasParameter("level"));
    EXPECT_EQ(6, p.GetParameter("level").Get<int>());
    EXPECT_STREQ("zlib", p.GetParameter("name").Get<String>().c_str());

    p.RemoveParameter("level");
    p.RemoveParameter("level");  // absent: nothing happens
    EXPECT_FALSE(p.HasParameter("level"));
    p.ClearParameters();
    EXPECT_FALSE(p.HasParameter("name"));
    EXPECT_TRUE(p.GetValidParameters().empty());
}
