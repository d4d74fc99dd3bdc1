// Weight history and its chart, the player's settings, the friends list and
// the statistics holder, on a set "today".
#include <gtest/gtest.h>

#include <vector>

#include "profile/PlayerProfile.h"
#include "tests/profile/ProfileTestSupport.h"

using namespace EProfile;

namespace {

// Runs with the console clock at noon on 10 March 2010, the date SetProfile stamps on weighings
// and goals. The profile member is constructed before SetUp, so it is built before the clock is
// set.
class WeightTest : public testing::Test {
protected:
    void SetUp() override { profiletest::SetToday(2010, 3, 10); }
    void TearDown() override { OSSetVirtualTime(false); }
    CPlayerProfile profile;
};

// A date has one entry at most: the third call changes the weight of the first entry, which keeps
// its place ahead of 11 March.
TEST_F(WeightTest, SecondWeighingOfADayReplacesTheFirst) {
    profile.AddToWeightHistory(SDate(2010, 3, 10), 80.0f);
    profile.AddToWeightHistory(SDate(2010, 3, 11), 79.0f);
    profile.AddToWeightHistory(SDate(2010, 3, 10), 78.5f);
    const CWeightHistory history = profile.GetWeightHistory();
    ASSERT_EQ(2u, history.size());
    EXPECT_STREQ("20100310", history[0].date.c_str());
    EXPECT_FLOAT_EQ(78.5f, history[0].weight);
    EXPECT_EQ(unsigned(SUBMIT_WEIGHT_HISTORY), profile.GetSubmitFlags());
}

TEST_F(WeightTest, TheThousandAndFirstEntryDropsTheEarliestAppended) {
    profile.AddToWeightHistory(SDate(2020, 1, 1), 90.0f);  // appended first, dated last
    // Months of 28 days make 336 valid dates a year, all different: i = 0 is 2000-01-01, i = 28 is
    // 2000-02-01, i = 336 is 2001-01-01 and i = 998 is 2002-12-19. A repeated date would replace
    // an entry and the count would stay below 1000.
    for (int i = 0; i < 999; ++i) profile.AddToWeightHistory(SDate(2000 + i / 336, 1 + (i / 28) % 12, 1 + i % 28), 70.0f);
    ASSERT_EQ(1000u, profile.GetWeightHistory().size());
    profile.AddToWeightHistory(SDate(2019, 5, 5), 71.0f);
    const CWeightHistory history = profile.GetWeightHistory();
    ASSERT_EQ(1000u, history.size());
    // The entry of 2020 is gone although its date is the latest, so the limit goes by the order of
    // adding and not by date.
    EXPECT_STREQ("20000101", history.front().date.c_str());
    EXPECT_STREQ("20190505", history.back().date.c_str());
}

TEST_F(WeightTest, MonthChartCarriesTheLastEarlierWeight) {
    using Entries = std::vector<std::pair<const char*, float>>;
    using Points = std::vector<std::pair<SDate, float>>;
    // An earlier weight is carried to the 1st only if the month has a weighing of its own and none
    // on the 1st. March 2010 gets 80 on the 1st and 78 on the 10th, even with the history out of
    // date order. February has no weighing and stays empty, and January has nothing earlier to
    // carry. A weighing on 1 May takes the carried point's place. May 2011 does not count for May
    // 2010, so the year matters too.
    const struct {
        Entries history;
        SDate month;
        Points expected;
    } cases[] = {
        {{{"20100310", 78.0f}, {"20100115", 80.0f}}, SDate(2010, 3, 20),
         {{SDate(2010, 3, 1), 80.0f}, {SDate(2010, 3, 10), 78.0f}}},
        {{{"20100115", 80.0f}, {"20100310", 78.0f}}, SDate(2010, 2, 1), {}},
        {{{"20100115", 80.0f}, {"20100310", 78.0f}}, SDate(2010, 1, 31), {{SDate(2010, 1, 15), 80.0f}}},
        {{{"20100420", 80.0f}, {"20100501", 75.0f}}, SDate(2010, 5, 1), {{SDate(2010, 5, 1), 75.0f}}},
        {{{"20100420", 80.0f}, {"20110510", 70.0f}}, SDate(2010, 5, 1), {}},
        {{}, SDate(2010, 5, 1), {}},
    };
    for (const auto& c : cases) {
        CWeightHistory history;
        for (auto [date, weight] : c.history) history.push_back(SWeightEntry{date, weight});
        std::vector<SChartPoint> points;
        history.ToObjectStatisticDetail(points, c.month);
        ASSERT_EQ(c.expected.size(), points.size()) << c.month.ToString().c_str();
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(c.expected[i].first, points[i].date) << c.month.ToString().c_str();
            EXPECT_FLOAT_EQ(c.expected[i].second, points[i].value);
        }
    }
}

TEST_F(WeightTest, SetProfileChangesTheMaskedFieldsAndTheirFlags) {
    // The mask picks the fields: 0x1 female, 0x2 age, 0x4 body size, 0x8 weight. Fields outside
    // the mask keep the new player's values of 25, male, 180 and 75. Age raises no submit flag,
    // and weight also adds a weighing and so raises two.
    const struct {
        unsigned mask;
        unsigned flags;
        int age;
        bool female;
        float bodySize, weight;
        size_t weighings;
    } cases[] = {
        {0x2, 0, 33, false, 180.0f, 75.0f, 0},
        {0x1, SUBMIT_FEMALE, 25, true, 180.0f, 75.0f, 0},
        {0x4, SUBMIT_BODY_SIZE, 25, false, 166.0f, 75.0f, 0},
        {0x8, SUBMIT_WEIGHT | SUBMIT_WEIGHT_HISTORY, 25, false, 180.0f, 61.5f, 1},
    };
    for (const auto& c : cases) {
        CPlayerProfile player;
        // The arguments are the same in all cases, so the differences come from the mask alone.
        player.SetProfile(true, 33, 166.0f, 61.5f, "", c.mask);
        EXPECT_EQ(c.flags, player.GetSubmitFlags()) << c.mask;
        EXPECT_EQ(c.age, player.GetAge()) << c.mask;
        EXPECT_EQ(c.female, player.IsFemale()) << c.mask;
        EXPECT_FLOAT_EQ(c.bodySize, player.GetBodySize()) << c.mask;
        EXPECT_FLOAT_EQ(c.weight, player.GetWeight()) << c.mask;
        const CWeightHistory history = player.GetWeightHistory();
        ASSERT_EQ(c.weighings, history.size()) << c.mask;
        if (!history.empty()) {
            EXPECT_STREQ("20100310", history[0].date.c_str());
        }
    }
}

TEST_F(WeightTest, SetProfileKeepsARunningGoalOfASavedProfile) {
    // Derives from the player to reach its inner profile data, which here means the base class's
    // member and not the fixture's player of the same name.
    struct Player : CPlayerProfile {
        void Running(bool isNew, bool success) {
            profile.isNew = isNew;
            profile.goal.id = "goal_a";
            profile.goal.start = "20100101";
            profile.goal.success = success;
        }
    };
    // A goal keeps its start date only if the profile is not new, the goal has not succeeded and
    // the id is unchanged. If one of these fails, the start moves to today and the goal is flagged
    // for submission.
    const struct {
        bool isNew, success;
        const char* id;
        bool restarted;
    } cases[] = {{false, false, "goal_a", false}, {false, false, "goal_b", true}, {false, true, "goal_a", true},
                 {true, false, "goal_a", true}};
    for (const auto& c : cases) {
        Player player;
        player.Running(c.isNew, c.success);
        // Mask 0x10 selects the goal alone, so the zeros for age, size and weight are not taken
        // over.
        player.SetProfile(false, 0, 0.0f, 0.0f, c.id, 0x10);
        const SGoal goal = player.GetGoal();
        EXPECT_STREQ(c.id, goal.id.c_str());
        EXPECT_STREQ(c.restarted ? "20100310" : "20100101", goal.start.c_str()) << c.id;
        EXPECT_EQ(c.restarted ? unsigned(SUBMIT_GOAL) : 0u, player.GetSubmitFlags()) << c.id;
    }
}

TEST(FriendsTest, RowsOfOneRelationKind) {
    CRelationshipList list;
    // An empty list must give no rows for known and unknown kinds alike.
    EXPECT_EQ(0, [&] {
        std::vector<CRelationshipList::SRow> rows;
        for (const char* kind : {"Friends", "InvitationReceived", "InvitationSent", "Other"}) list.ToObject(rows, kind);
        return int(rows.size());
    }());
    list.push_back(SRelationshipData{7, "Ann", SRelationshipData::RELATION_FRIEND, true});
    list.push_back(SRelationshipData{8, "Bo", SRelationshipData::RELATION_INVITATION_RECEIVED, false});
    list.push_back(SRelationshipData{9, "Cy", SRelationshipData::RELATION_FRIEND, false});
    list.push_back(SRelationshipData{10, "Di", SRelationshipData::RELATION_NONE, false});
    // Kind names are case-sensitive, and a name that is not known selects the entries with
    // RELATION_NONE: "friends" finds player 10 and not the friends 7 and 9. Rows keep the order of
    // the list.
    const struct {
        const char* kind;
        std::vector<unsigned> ids;
    } cases[] = {{"Friends", {7, 9}}, {"InvitationReceived", {8}}, {"InvitationSent", {}}, {"friends", {10}}};
    for (const auto& c : cases) {
        std::vector<CRelationshipList::SRow> rows;
        list.ToObject(rows, c.kind);
        std::vector<unsigned> ids;
        for (const auto& row : rows) ids.push_back(row.playerId);
        EXPECT_EQ(c.ids, ids) << c.kind;
    }
    std::vector<CRelationshipList::SRow> rows;
    list.ToObject(rows, "Friends");
    EXPECT_STREQ("Ann", rows[0].name.c_str());
    EXPECT_TRUE(rows[0].online);
}

TEST(ProfileStatisticTest, NothingIsEverReceived) {
    CProfileStatistic::Initialize(40);
    EXPECT_EQ(40, CProfileStatistic::GetSetting());
    CProfileStatistic* statistic = CProfileStatistic::Instance();
    EXPECT_FALSE(statistic->GetReceivedMostPlayedWorkouts());
    EXPECT_FALSE(statistic->GetReceivedHighestRatedWorkouts());
    CWorkoutVector out;
    // The old entry shows that the getter empties the vector; with an empty one, a getter that did
    // nothing would pass as well.
    out.push_back(SWorkoutEntry{1, 1, "stale"});
    statistic->GetMostPlayedWorkouts(out);
    EXPECT_TRUE(out.empty());
    out.push_back(SWorkoutEntry{1, 1, "stale"});
    statistic->GetHighestRatedWorkouts(out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
