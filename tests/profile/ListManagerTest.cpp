// The list manager: the six filters over a catalogue of the test's own, and
// the lists script's contract.
#include "profile/ListManager.h"

#include <gtest/gtest.h>

#include "base/scripting/Script.h"
#include "base/scripting/ScriptManager.h"
#include "profile/GoalManager.h"

#include "profile/ScriptDiscFixture.h"

namespace {

// Each list id names the filter it runs.
const char kIdentityLists[] = R"(
function initLists() return { "CFilterShorties", "CFilterMostPlayed" } end
function getListNameKey(id) return "name_" .. id end
function getFilter(id) return id end
)";

// In the script used by default getFilter returns the id it is given, so a test can run a filter
// by using its name as a list id.
class ListManagerTest : public profiletest::ScriptDiscFixture {
protected:
    // The base fixture comes first because it prepares the disc that the script is written to, and
    // the script must be there before Init loads it. A test that needs another script has to
    // replace this one.
    void SetUp() override {
        ScriptDiscFixture::SetUp();
        WriteLists(kIdentityLists);
        ListManager::Init();
    }
    // A new vector for each run shows one filter's result alone. Tests of appending and replacing
    // call the manager directly with a vector they keep.
    static EProfile::CWorkoutVector Run(const char* filter) {
        EProfile::CWorkoutVector out;
        ListManager::Instance()->GetValidWorkoutsForList(out, String(filter));
        return out;
    }
    // The order of these calls is the catalogue order, which the filters fall back on for ties.
    void Workout(const std::string& id, int timeframe, bool test = false, bool move = false) {
        EProfile::SCatalogueWorkout& w = AddWorkout(id);
        w.timeframe = timeframe;
        w.fitnessTest = test;
        w.moveSupport = move;
    }
    // Bookings fall on consecutive days from 1 March 2011, so three of them cover 1 to 3 March.
    // Each call starts at the first again. Fixed dates keep the results independent of the clock.
    static void Book(const char* id, int times) {
        for (int i = 0; i < times; ++i) {
            Player()->FinishWorkout(String(id), EProfile::SDate(2011, 3, 1 + i), 1.0f, true, false);
        }
    }
};

TEST_F(ListManagerTest, SixFiltersExistBeforeInit) {
    const auto& filters = ListManager::Instance()->filters;
    std::vector<std::string> names;
    for (const auto& [name, filter] : filters) {
        names.push_back(name.c_str());
        EXPECT_NE(nullptr, filter);
    }
    // One comparison covers the names, their number and their alphabetical order, so an added
    // filter fails it too.
    EXPECT_EQ((std::vector<std::string>{"CFilterHighestRanking", "CFilterLastPlayed", "CFilterLongies",
                                        "CFilterMostPlayed", "CFilterMoveSupport", "CFilterShorties"}),
              names);
}

// Both limits are exclusive: 479 counts as short and 480 does not, 901 counts as long and 900 does
// not. The fitness test of length 1 would lead the short list if tests were not left out.
TEST_F(ListManagerTest, ShortAndLongBoundsAndOrder) {
    Workout("w901", 901);
    Workout("w480", 480);
    Workout("w479", 479);
    Workout("w900", 900);
    Workout("w10", 10);
    Workout("t1", 1, true);
    Workout("w2000", 2000);
    Workout("w11", 10);  // the same length as w10: catalogue order kept
    EXPECT_EQ((std::vector<std::string>{"w10", "w11", "w479"}), Ids(Run("CFilterShorties")));
    // The long list runs the other way, from the longest down.
    EXPECT_EQ((std::vector<std::string>{"w2000", "w901"}), Ids(Run("CFilterLongies")));
}

TEST_F(ListManagerTest, FiftyShortWorkoutsGiveTheFortyShortest) {
    // The lengths fall from 400 to 351, so the shortest workout is added last. The forty shortest
    // are "w49" with 351 to "w10" with 390. Cutting before sorting would have kept "w0" to "w39"
    // instead.
    for (int i = 0; i < 50; ++i) Workout("w" + std::to_string(i), 400 - i);
    const EProfile::CWorkoutVector out = Run("CFilterShorties");
    ASSERT_EQ(40u, out.size());
    EXPECT_STREQ("w49", out.front().workoutId.c_str());
    EXPECT_STREQ("w10", out.back().workoutId.c_str());
}

TEST_F(ListManagerTest, SortingFiltersAppendMostPlayedReplaces) {
    Workout("a", 100);
    Workout("b", 200);
    Book("b", 3);
    EProfile::CWorkoutVector out;
    ListManager::Instance()->GetValidWorkoutsForList(out, String("CFilterShorties"));
    // The second run adds the same two workouts again: existing entries are neither cleared nor
    // checked for duplicates.
    ListManager::Instance()->GetValidWorkoutsForList(out, String("CFilterShorties"));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "a", "b"}), Ids(out));
    EXPECT_EQ(3, out[1].playCount);
    // This filter discards the four entries already there. "a" has no booking and no rating, so
    // only "b" remains, and a second run does not double it.
    ListManager::Instance()->GetValidWorkoutsForList(out, String("CFilterMostPlayed"));
    ListManager::Instance()->GetValidWorkoutsForList(out, String("CFilterMostPlayed"));
    EXPECT_EQ((std::vector<std::string>{"b"}), Ids(out));
}

TEST_F(ListManagerTest, MostPlayedListsRatedOnlyLastAndTestsToo) {
    Workout("rated", 100);
    Workout("test", 100, true);
    Workout("twice", 100);
    Workout("once", 100);
    // A rating without a booking is enough for a record. It has no plays, which puts it behind the
    // played workouts.
    Player()->RateWorkout(String("rated"), 5);
    Book("once", 1);
    Book("test", 1);
    Book("twice", 2);
    // Three bookings in all would put the fitness test first, yet it is not in the result.
    Book("test", 2);
    // A record of a workout the catalogue no longer knows is dropped.
    Player()->RateWorkout(String("gone"), 3);
    const EProfile::CWorkoutVector out = Run("CFilterMostPlayed");
    EXPECT_EQ((std::vector<std::string>{"twice", "once", "rated"}), Ids(out));
}

TEST_F(ListManagerTest, MostPlayedCountsFitnessTestRecords) {
    Workout("test", 100, true);
    Workout("w", 100);
    // This time the fitness test has a rating and no booking, and it is listed. The filter does
    // not leave tests out by their flag, unlike the ones for short and long workouts. With no
    // plays it comes after "w".
    Player()->RateWorkout(String("test"), 2);
    Book("w", 1);
    EXPECT_EQ((std::vector<std::string>{"w", "test"}), Ids(Run("CFilterMostPlayed")));
}

TEST_F(ListManagerTest, HighestRankingReadsTheProfileWhenRun) {
    Workout("three", 100);
    Workout("four", 100);
    Workout("five", 100);
    Workout("test", 100, true);
    Player()->RateWorkout(String("three"), 3);
    // A rating of 3 is below the limit of 4. The same filter run again later finds the new
    // ratings, so nothing is kept from this run.
    EXPECT_TRUE(Run("CFilterHighestRanking").empty());
    Player()->RateWorkout(String("four"), 4);
    Player()->RateWorkout(String("five"), 5);
    Player()->RateWorkout(String("test"), 5);
    const EProfile::CWorkoutVector out = Run("CFilterHighestRanking");
    // "five" comes first by its rating although it was added after "four". The fitness test is
    // left out in spite of its 5.
    EXPECT_EQ((std::vector<std::string>{"five", "four"}), Ids(out));
    EXPECT_EQ(5, out[0].rating);
    // Received rankings are used only when received: none are here.
    ListManager::Instance()->useReceivedStatistics = true;
    EXPECT_EQ(2u, Run("CFilterHighestRanking").size());
    // The most played filter does not fall back on the player's own records when received
    // statistics are asked for. Without the setting the rated workouts would be listed here.
    EXPECT_TRUE(Run("CFilterMostPlayed").empty());
}

// Equal ratings keep catalogue order whatever order they were rated in;
// unrated workouts and ratings below 4 stay out.
TEST_F(ListManagerTest, HighestRankingTiesKeepCatalogueOrder) {
    const char* const ids[] = {"a4", "b5", "unrated", "c4", "d3", "e5", "f4"};
    for (const char* id : ids) Workout(id, 100);
    const struct {
        const char* id;
        int rating;
    } ratings[] = {{"f4", 4}, {"e5", 5}, {"d3", 3}, {"c4", 4}, {"b5", 5}, {"a4", 4}, {"gone", 5}};
    // The ratings are given in the reverse of catalogue order, so keeping the order of rating
    // would list "e5" before "b5". "gone" has a 5 but no catalogue entry, and is dropped.
    for (const auto& r : ratings) Player()->RateWorkout(String(r.id), r.rating);
    // Plays are reported but do not break ties: with two bookings "c4" still comes after "a4".
    Book("c4", 2);
    const EProfile::CWorkoutVector out = Run("CFilterHighestRanking");
    EXPECT_EQ((std::vector<std::string>{"b5", "e5", "a4", "c4", "f4"}), Ids(out));
    EXPECT_EQ(4, out[3].rating);
    EXPECT_EQ(2, out[3].playCount);
}

TEST_F(ListManagerTest, MoveSupportHasNoLimitAndIdOrder) {
    // Workouts are added from "m199" down to "m100", so a result in catalogue order would fail.
    // Starting the numbers at 100 gives each three digits, which makes text order and number order
    // agree.
    for (int i = 99; i >= 0; --i) Workout("m" + std::to_string(100 + i), 100, false, true);
    Workout("still", 100, false, false);
    Workout("mtest", 100, true, true);
    const EProfile::CWorkoutVector out = Run("CFilterMoveSupport");
    // All hundred are returned, well past the forty that the short list stops at.
    ASSERT_EQ(100u, out.size());
    EXPECT_STREQ("m100", out.front().workoutId.c_str());
    EXPECT_STREQ("m199", out.back().workoutId.c_str());
}

TEST_F(ListManagerTest, LastPlayedFromTheCalendar) {
    Workout("a", 100);
    Workout("b", 100);
    Workout("test", 100, true);
    Book("a", 2);
    Player()->FinishWorkout(String("b"), EProfile::SDate(2011, 4, 1), 1.0f, true, false);
    Player()->FinishWorkout(String("test"), EProfile::SDate(2011, 4, 2), 1.0f, true, false);
    // The latest date comes first. "a" was played on two days but appears once, and the fitness
    // test is left out although its date is the latest.
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), Ids(Run("CFilterLastPlayed")));
}

TEST_F(ListManagerTest, ScriptContract) {
    ListManager* lists = ListManager::Instance();
    ASSERT_EQ(2u, lists->lists.size());
    EXPECT_STREQ("CFilterShorties", lists->lists[0].c_str());
    EXPECT_STREQ("name_CFilterMostPlayed", lists->GetListNameKey(String("CFilterMostPlayed")).c_str());
    // The script would have answered "name_", so the empty text shows that it was not asked.
    EXPECT_STREQ("", lists->GetListNameKey(String()).c_str());
    // This workout is short enough for a real filter to find, so the empty results below come from
    // the filter name.
    Workout("a", 100);
    EXPECT_TRUE(Run("NoSuchFilter").empty());
    EXPECT_TRUE(Run("").empty());
}

TEST_F(ListManagerTest, ScriptSeesTheFilterTable) {
    // SetUp has already loaded the default script, so it is released before another one is written
    // and loaded.
    ListManager::Exit();
    WriteLists(R"(
function initLists()
  local names = {}
  for key, value in pairs(ListManager) do
    if key == value then names[#names + 1] = value end
  end
  table.sort(names)
  return names
end
function getListNameKey(id) error("broken") end
)");
    ListManager::Init();
    // The script keeps only the table entries whose key equals their value. Six ids mean that each
    // filter name is in the ListManager table under itself.
    EXPECT_EQ(6u, ListManager::Instance()->lists.size());
    EXPECT_STREQ("", ListManager::Instance()->GetListNameKey(String("x")).c_str());
    EXPECT_TRUE(Run("CFilterShorties").empty());  // "getFilter" missing
}

TEST_F(ListManagerTest, AMissingScriptIsAFatalErrorNamingIt) {
    ListManager::Exit();
    // SetUp wrote this file, so it has to be removed for Init to miss it.
    std::filesystem::remove(root / "wii/Scripts/lists.lua");
    ListManager::Init();
    EXPECT_NE(std::string::npos, profiletest::FatalMessage().find("/wii/Scripts/lists.lua"))
        << profiletest::FatalMessage();
    Workout("a", 100);
    EXPECT_TRUE(Run("CFilterShorties").empty());
}

// A program that ends while a manager deletes its script (here the script's
// own finaliser exits) runs the manager's destructor on the way out: the
// script must not be deleted a second time.
TEST_F(ListManagerTest, AnExitWhileAScriptIsDeletedDeletesItOnce) {
    // In Lua 5.1 a proxy is a userdata that can have a finaliser. The global keepAlive prevents an
    // early collection, so the finaliser runs when the script is deleted and ends the process with
    // code 3. disarm takes the finaliser away again.
    const std::string exitOnCollect =
        "\nlocal p = newproxy(true)\ngetmetatable(p).__gc = function() os.exit(3) end\nkeepAlive = p\n"
        "function disarm() getmetatable(keepAlive).__gc = nil end\n";
    WriteGoals("function initGoals() return { \"g1\" } end" + exitOnCollect);
    WriteLists(kIdentityLists + exitOnCollect);
    GoalManager::Init();
    // The script from SetUp is still loaded here, and this Init must replace it. The loop at the
    // end requires a disarm function in each registered script, which the earlier one does not
    // have.
    ListManager::Init();
    // The statement runs in a child process, so both scripts are still loaded here afterwards and
    // the next line can test the other manager. A crash on the way out would not give exit code 3.
    EXPECT_EXIT(ListManager::Exit(), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(GoalManager::Exit(), ::testing::ExitedWithCode(3), "");
    // Here the finalisers would end the test program.
    ScriptCallLock lock;
    for (size_t i = 0; i < ScriptManager::Instance()->GetNumScripts(); ++i) {
        Script* script = ScriptManager::Instance()->GetScript(i);
        ASSERT_TRUE(script->PreCallFunc("disarm"));
        EXPECT_TRUE(script->CallFunc(false));
        script->PostCallFunc();
    }
}

// At a program's end (a tool's fatal error exits) the script manager may go
// before the managers: its Exit deletes every script, and the managers, which
// go later, must not delete theirs again.
TEST_F(ListManagerTest, TheScriptManagersExitBeforeTheManagersDeletesEachScriptOnce) {
    WriteGoals("function initGoals() return { \"g1\" } end");
    GoalManager::Init();
    // A loaded script is confirmed first, so that the null pointer checked later is known to come
    // from the script manager's Exit.
    ASSERT_NE(GoalManager::Instance()->GetScript(), nullptr);
    ScriptManager::Instance()->Exit();
    EXPECT_EQ(ScriptManager::Instance()->GetNumScripts(), 0u);
    // The goal manager's pointer has been cleared, which is what keeps the later Exit from
    // deleting the script again.
    EXPECT_EQ(GoalManager::Instance()->GetScript(), nullptr);
    EXPECT_TRUE(Run("CFilterShorties").empty());  // no script left to ask
    ListManager::Exit();
    GoalManager::Exit();
}

TEST_F(ListManagerTest, TheDemoDiscLists) {
    // The lists script of SetUp is dropped before the root moves to the disc in the build
    // directory, so that Init reads the one there.
    ListManager::Exit();
    DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
    ListManager::Init();
    ListManager* lists = ListManager::Instance();
    std::vector<std::string> ids;
    for (const String& id : lists->lists) ids.push_back(id.c_str());
    EXPECT_EQ((std::vector<std::string>{"list_short", "list_long", "list_top", "list_most", "list_last", "list_move"}),
              ids);
    EXPECT_STREQ("list_name_list_move", lists->GetListNameKey(String("list_move")).c_str());
    Workout("short", 26);
    Workout("long", 1000, false, true);
    // Each workout is made for certain lists: "short" is below 480 and is booked once, "long" is
    // above 900 and supports move.
    Book("short", 1);
    EXPECT_EQ((std::vector<std::string>{"short"}), Ids(Run("list_short")));
    EXPECT_EQ((std::vector<std::string>{"long"}), Ids(Run("list_long")));
    EXPECT_EQ((std::vector<std::string>{"long"}), Ids(Run("list_move")));
    EXPECT_EQ((std::vector<std::string>{"short"}), Ids(Run("list_most")));
    EXPECT_EQ((std::vector<std::string>{"short"}), Ids(Run("list_last")));
    // Neither workout has been rated, so the list of top ratings is empty.
    EXPECT_TRUE(Run("list_top").empty());
}

}  // namespace
