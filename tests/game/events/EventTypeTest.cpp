// Event type ids: known answers worked out by hand from the hash's rules.
#include <gtest/gtest.h>

#include <string>

#include "game/events/EventType.h"

namespace {

TEST(EventTypeTest, HashKnownAnswers) {
    struct row {
        std::string Name;
        u32 Id;
    };
    const row rows[] = {
        {"abc", 0x024A0126u},
        {"ABC", 0x024A0126u},  // case-folded
        {"", 0u},
        // 0xE9 widens to -23: a = b = 0xFFFFFFE9, each mod 65521 = 0xCA.
        {"\xE9", 0x00CA00CAu},
        // 5553 x 'a' spans two blocks: the first reduction happens after 5552.
        {std::string(5553, 'a'), 0x6A0C3889u},
    };
    for (const row& r : rows) {
        EXPECT_EQ(EventType::CalculateHashValue(r.Name.c_str()), r.Id) << r.Name.size() << " bytes";
    }
}

TEST(EventTypeTest, TypesCompareByIdAndKeepTheirName) {
    EventType lower("pauseworkout");
    EventType mixed("PauseWorkout");
    EXPECT_TRUE(lower == mixed);
    EXPECT_STREQ(mixed.GetName().c_str(), "PauseWorkout");
    EXPECT_EQ(mixed.GetId(), EventType::CalculateHashValue("PAUSEWORKOUT"));
}

}  // namespace
