// A hash table keyed by String: equal texts find one another whatever their
// buffers, and Clear frees every slot for reuse.
#include <gtest/gtest.h>

#include "base/core/Cheats.h"
#include "base/core/String.h"
#include "base/memory/HashTable.h"
#include "base/memory/StringCalcHash.h"

namespace {

using Table = HashTable<String, int, StringCalcHash, unsigned short>;

TEST(StringHashTableTest, KeysCompareByTextNotByBuffer) {
    Table table(8);
    String built;
    // Formatting makes the text at run time in a String of its own, so the lookups below can't
    // succeed by comparing buffer addresses with the literal's key.
    built.Format("%s%d", "wave", 1);
    table.Add(String("wave1"), 10);
    table.Add(String("Wave1"), 20);  // case matters
    EXPECT_TRUE(table.Contains(built));
    EXPECT_EQ(10, table[built]);
    EXPECT_EQ(20, table[String("Wave1")]);
    EXPECT_FALSE(table.Contains(String("wave")));
    // Equal texts must hash alike, or a lookup could start from another place than the one Add
    // used.
    EXPECT_EQ(StringCalcHash()(built), StringCalcHash()(String("wave1")));
}

TEST(StringHashTableTest, ClearEmptiesEverySlotAndTheTableFillsAgain) {
    Table table(4);
    // The second round refills what Clear emptied. Its values are one higher, so k3 must give 3,
    // then 4; a stale entry would still give 3.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) table.Add(String::Create("k%d", i), i + round);
        EXPECT_TRUE(table.IsFull());
        EXPECT_EQ(4u, table.GetNumEntries());
        EXPECT_EQ(3 + round, table[String("k3")]);
        table.Clear();
        EXPECT_EQ(0u, table.GetNumEntries());
        EXPECT_FALSE(table.IsFull());
        EXPECT_FALSE(table.Contains(String("k0")));
        // Iteration must agree with the count: an emptied table has nothing to visit.
        EXPECT_TRUE(table.Begin() == table.End());
    }
}

TEST(CheatsTest, EverySwitchIsOff) {
    for (const char* name : {"Face animation", "Eye motion", "Blinking", ""}) {
        // The streamed name tells which switch failed, as the loop goes on after a failure.
        EXPECT_FALSE(Cheats::Instance()->IsEnabled(name)) << name;
    }
}

}  // namespace
