// The news ticker (never any news: the teaser keys, each followed by the
// content server's overlay key), the online record and the friends list by
// kind of relationship.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/nand/NAND.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileStorage.h"
#include "tests/tools/ToolTestSupport.h"
#include "tests/ui/DataProviderFixture.h"
#include "ui/DataProviderFriends.h"
#include "ui/DataProviderMoveResult.h"
#include "ui/DataProviderNews.h"
#include "ui/DataProviderOnline.h"
#include "ui/DataProviderResult.h"

namespace {

using NewsLines = std::vector<std::string>;
using ui_test::Param;

// The friends list is the online service's to fill: reached here through a
// member pointer taken in a derived class.
struct NewsProfileAccess : EProfile::CPlayerProfile {
    // A protected member may be named only through the derived class, yet the pointer formed has
    // the type of the class that declares the member. It can therefore be applied to a plain
    // CPlayerProfile, with no cast of the player to this struct.
    static constexpr EProfile::CRelationshipList EProfile::CProfileData::*kRelations =
        &NewsProfileAccess::relationshipList;
};

// Base for providers that need no player: none is made here, and one test depends on that. The
// status is handed out beside the dump because an empty answer and no data look alike as text.
class NewsOnlineFriendsTest : public ui_test::DataProviderTest {
protected:
    static NewsLines Answer(const vesk::DataProvider::DataResult& answer, int* status = nullptr) {
        if (status != nullptr) *status = answer.status;
        return vesk_test::Dump(answer.data);
    }
};

TEST_F(NewsOnlineFriendsTest, NewsGivesTheTeasersEachFollowedByTheOverlayKey) {
    auto* news = Bind(new DataProviderNews());
    NewsLines expected = {"[0] {", "  IsNews: bool false", "  Messages ["};
    // Teaser k stands at 2(k - 1) and its overlay key right behind at 2k - 1: k = 1 fills 0 and 1,
    // k = 45 fills 88 and 89. The number in the key has two digits, so the first is "01".
    for (int k = 1; k <= 45; ++k) {
        char teaser[64];
        std::snprintf(teaser, sizeof teaser, "    [%d]: string \"TeaserSentences_teaser_%02d\"", 2 * (k - 1), k);
        expected.push_back(teaser);
        expected.push_back("    [" + std::to_string(2 * k - 1) +
                           "]: string \"OverlayInfo_dataserver_not_connected_desc\"");
    }
    expected.push_back("  ]");
    expected.push_back("}");
    // 45 pairs make 90 lines; the other five are the three opening and two closing ones. This
    // checks the expectation itself before it is used.
    ASSERT_EQ(expected.size(), 90u + 5u);
    EXPECT_EQ(expected[3], "    [0]: string \"TeaserSentences_teaser_01\"");

    int status = -1;
    EXPECT_EQ(Answer(news->Request(0), &status), expected);
    EXPECT_EQ(status, 2);
    // Index and count are not read; a flag that is no boolean reads false.
    EXPECT_EQ(Answer(news->Request(7, 3)), expected);
    EXPECT_EQ(Answer(news->Request(0, 1, Params({1}))), expected);
    EXPECT_EQ(Answer(news->Request(0, 1, Params({Param::Flag(false)}))), expected);
    // The length is -1 here, not the number of elements answered.
    EXPECT_EQ(news->GetLength(), -1);
}

TEST_F(NewsOnlineFriendsTest, NewsFlagLeavesTheMessagesEmpty) {
    auto* news = Bind(new DataProviderNews());
    int status = -1;
    // A true flag empties the Messages array but keeps it in the object, and IsNews stays false.
    EXPECT_EQ(Answer(news->Request(0, 1, Params({Param::Flag(true)})), &status),
              (NewsLines{"[0] {", "  IsNews: bool false", "  Messages [", "  ]", "}"}));
    EXPECT_EQ(status, 2);
}

TEST_F(NewsOnlineFriendsTest, OnlineAnswersOneEmptyObjectForAnyRequest) {
    auto* online = Bind(new DataProviderOnline());
    EXPECT_EQ(online->GetLength(), 1);
    const NewsLines one = {"[0] {", "}"};
    // Even a count of 0 or an index past the length of 1 gives the one object, so neither is used
    // as a range.
    for (const vesk::DataProvider::DataResult& answer :
         {online->Request(0), online->Request(5), online->Request(0, 0), online->Request(9, 100),
          online->Request(0, 1, Params({})), online->Request(3, 2, Params({u"a", 1, Param::Flag(true)}))}) {
        EXPECT_EQ(answer.status, vesk::DataProvider::kData);
        EXPECT_EQ(vesk_test::Dump(answer.data), one);
    }
}

// Before the player's profile exists (start-up), the providers that read
// or write it answer no data and book nothing.
TEST_F(NewsOnlineFriendsTest, WithoutAPlayerResultsAnswerNothing) {
    // An earlier test that left its player behind would make the rest meaningless, and the booking
    // below would go into that player; hence the ASSERT.
    ASSERT_EQ(EProfile::CPlayerProfile::GetInstance(), nullptr);
    auto* result = Bind(new DataProviderResult());
    vesk::ASObject item(P());
    vesk::ASValue value(P());
    value.Set(true);
    item.SetVariable("FinishGoal", value);
    // Replace answers -1 when nothing could be booked; a booking that worked gives 0.
    EXPECT_EQ(result->Replace(0, item), -1);
    EXPECT_EQ(result->Request(0).status, vesk::DataProvider::kNoData);
    EXPECT_EQ(Bind(new DataProviderMoveResult())->Request(0).status, vesk::DataProvider::kNoData);
}

class FriendsKindsProviderTest : public NewsOnlineFriendsTest {
protected:
    // Gives the player a NAND folder of its own but does not make the player: the test first asks
    // without one and creates it afterwards.
    void SetUp() override {
        nand = tooltest::WorkFolder("friends_nand");
        NANDHostReset();
        NANDHostSetRoot(nand.c_str());
        ProfileStorage::AtExit();
    }
    // The player is released while its storage and folder are still there; the folder is removed
    // last.
    void TearDown() override {
        EProfile::CPlayerProfile::Release();
        ProfileStorage::AtExit();
        NANDHostReset();
        NANDHostSetRoot(nullptr);
        std::filesystem::remove_all(nand);
    }
    std::filesystem::path nand;
};

TEST_F(FriendsKindsProviderTest, RelationshipsOfTheKindAsked) {
    auto* friends = Bind(new DataProviderFriends());
    // No player yet: nothing to answer from.
    EXPECT_EQ(friends->Request(0, 1, Params({u"Friends"})).status, vesk::DataProvider::kNoData);

    EProfile::CPlayerProfile::CreateInstance();
    EProfile::CPlayerProfile* player = EProfile::CPlayerProfile::GetInstance();
    int status = -1;
    // Now that a player exists, an empty list is data with no elements, no longer no data.
    EXPECT_EQ(Answer(friends->Request(0, 1, Params({u"Friends"})), &status), NewsLines{});
    EXPECT_EQ(status, 2);

    // A reference to the player's own list, so what is pushed here is what the provider reads. The
    // fields are id, name, kind and online flag; friends and invitations are mixed so that
    // filtering shows.
    EProfile::CRelationshipList& list = player->*NewsProfileAccess::kRelations;
    using R = EProfile::SRelationshipData;
    list.push_back(R{7, "Ann", R::RELATION_FRIEND, true});
    list.push_back(R{8, "Bob", R::RELATION_INVITATION_SENT, false});
    list.push_back(R{9, "Cy", R::RELATION_INVITATION_RECEIVED, true});
    list.push_back(R{10, "Di", R::RELATION_FRIEND, false});
    struct Row {
        std::vector<Param> params;
        NewsLines names;
    };
    const Row rows[] = {
        {{u"Friends"}, {"Ann", "Di"}},
        {{u"InvitationSent"}, {"Bob"}},
        {{u"InvitationReceived"}, {"Cy"}},
        {{u"friends"}, {}},  // kinds are matched exactly
        {{}, {}},            // no kind reads ""
        {{1}, {}},           // nor does a number
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.names));
        vesk::ASArray params(P());
        // Texts and numbers are the kinds converted here. A flag in a row would be pushed as a
        // value never set, so a row with flags needs a line of its own.
        for (const Param& p : row.params) {
            vesk::ASValue value(P());
            if (p.kind == Param::kText) value.Set(p.text.c_str());
            if (p.kind == Param::kNumber) value.Set(p.number);
            params.Push(value);
        }
        // Index 5 and count 0 would cut everything if they were read, yet "Friends" must still
        // give both names.
        const NewsLines dump = Answer(friends->Request(5, 0, params), &status);
        EXPECT_EQ(status, 2);
        NewsLines names;
        for (const std::string& line : dump) {
            // The prefix is 16 characters long, and the closing quote makes 17 to take off: the
            // line for "Ann" has 20 characters, which leaves 3.
            if (line.rfind("  Name: string \"", 0) == 0) names.push_back(line.substr(16, line.size() - 17));
        }
        EXPECT_EQ(names, row.names);
    }
    // The friends keep the order of the list, and Bob and Cy between them leave no gap in the
    // numbering.
    EXPECT_EQ(Answer(friends->Request(0, 1, Params({u"Friends"}))),
              (NewsLines{"[0] {", "  Name: string \"Ann\"", "  PID: number 7", "  IsOnline: bool true", "}", "[1] {",
                         "  Name: string \"Di\"", "  PID: number 10", "  IsOnline: bool false", "}"}));
    // The short forms never answer.
    EXPECT_EQ(friends->Request(0).status, vesk::DataProvider::kNoData);
    EXPECT_EQ(friends->Request(0, 5).status, vesk::DataProvider::kNoData);
}

}  // namespace
