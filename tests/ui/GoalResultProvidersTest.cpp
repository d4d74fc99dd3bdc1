// The goal, result and move-result providers over a goals script, a
// catalogue and a player profile of the test's own: goal pages, the request
// forms by parameter count, the booking of results into the profile (and
// when it saves), and the performance rating with its meter.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/OSTime.h"
#include "profile/GoalManager.h"
#include "tests/profile/ProfileTestSupport.h"
#include "tests/profile/ScriptDiscFixture.h"
#include "tests/ui/DataProviderFixture.h"
#include "ui/DataProviderGoals.h"
#include "ui/DataProviderMgr.h"
#include "ui/DataProviderMoveResult.h"
#include "ui/DataProviderResult.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/WorkoutMetaInfo.h"
#include "workout/running/Workout.h"

namespace {

using GoalResultLines = std::vector<std::string>;
using ui_test::Param;

// Seven goals; every goal has Cardio first and LowerStrength second.
const char kGoalResultGoals[] = R"(
function initGoals() return { "g0", "g1", "g2", "g3", "g4", "g5", "g6" } end
function getGoalDescKey(id) return "desc_" .. id end
function getFirstFitnessFocus(id) return FitnessFocus.Cardio end
function getSecondFitnessFocus(id) return FitnessFocus.LowerStrength end
function getFirstFitnessFocusDailyPoints(id) return 2 end
function getSecondFitnessFocusDailyPoints(id) return 1 end
function getFirstFitnessFocusValueToReach(id) return 100 end
function getSecondFitnessFocusValueToReach(id) return 50 end
function getBackgroundClassID(id) return "" end
function isWorkoutValidForGoal(workoutId, goalId) return true end
)";

class GoalResultProvidersTest : public profiletest::ScriptDiscFixture {
protected:
    void SetUp() override {
        ScriptDiscFixture::SetUp();
        profiletest::SetToday(2011, 3, 15);
        FileSystem::Instance()->SetShortcut("[WOP]", "[PP]/Workouts");
        // The profile's booking asks the catalogue the providers ask.
        EProfile::CWorkoutCatalogue::SetLookup([](const String& id, EProfile::SCatalogueWorkout& out) {
            CData::WorkoutMetaInfo meta;
            if (!WorkoutManager::Instance()->GetWorkoutById(id, meta)) return false;
            EProfile::CatalogueWorkoutFromMeta(meta, out);
            return true;
        });
        WriteGoals(kGoalResultGoals);
        GoalManager::Init();
        CData::WorkoutMetaInfo* run = AddMeta("run");
        run->cardio = 4;
        run->strengthLower = 2;
        run->moveSupport = true;
        CData::WorkoutMetaInfo* test = AddMeta("ft_jump");
        test->fitnessTestCategory = CData::SFocusPointCategoryDef::Cardio;
        test->cardio = 9;  // a test books no points
        Player()->Reset();
        Player()->performanceMeter = 0.0;
        // Nothing was played before: the kept values are of a workout without an id.
        Workout none(false);
        DataProviderMgr::Instance()->SetCurrentWorkout(&none);
        DataProviderMgr::Instance()->SetCurrentWorkout(nullptr);
    }
    void TearDown() override {
        WorkoutManager::Instance()->Free();
        ScriptDiscFixture::TearDown();
        OSSetVirtualTime(false);
    }
    CData::WorkoutMetaInfo* AddMeta(const char* id) {
        auto meta = std::make_unique<CData::WorkoutMetaInfo>();
        meta->workoutID = id;
        meta->classID = "class_a";
        meta->directory = String::Create("Workouts/%s/", id);
        CData::WorkoutMetaInfo* raw = meta.get();
        EXPECT_TRUE(WorkoutManager::Instance()->AddWorkout(meta.release(), false));
        return raw;
    }
    // The answer's data as dump lines; status in *status.
    static GoalResultLines Answer(const vesk::DataProvider::DataResult& answer, int* status = nullptr) {
        if (status != nullptr) *status = answer.status;
        return vesk_test::Dump(answer.data);
    }
    // The "GoalID" lines of an answer.
    static GoalResultLines GoalIds(const GoalResultLines& dump) {
        GoalResultLines ids;
        for (const std::string& line : dump) {
            if (line.rfind("  GoalID", 0) == 0) ids.push_back(line.substr(std::string("  GoalID: string ").size()));
        }
        return ids;
    }
    // An item of the results screen: members set in the order given.
    vesk::ASObject Item(std::initializer_list<std::pair<const char*, Param>> members) {
        vesk::ASObject item(P());
        for (const auto& [name, p] : members) {
            vesk::ASValue value(P());
            if (p.kind == Param::kNumber) value.Set(p.number);
            if (p.kind == Param::kText) value.Set(p.text.c_str());
            if (p.kind == Param::kFlag) value.Set(p.flag);
            item.SetVariable(name, value);
        }
        return item;
    }
    vesk::Player* P() { return movie.P(); }

    vesk_test::MovieHost movie;
    ui_test::ProviderBinder binder{movie};
};

TEST_F(GoalResultProvidersTest, GoalPagesOverSevenGoals) {
    auto* goals = binder.Bind(new DataProviderGoals());
    EXPECT_EQ(goals->GetLength(), 7);
    struct Row {
        unsigned long index, count;
        int status;
        GoalResultLines ids;
    };
    const Row rows[] = {
        {5, 10, 2, {"\"g5\"", "\"g6\""}},
        {7, 1, 0, {}},
        {8, 3, 0, {}},
        {0, 7, 2, {"\"g0\"", "\"g1\"", "\"g2\"", "\"g3\"", "\"g4\"", "\"g5\"", "\"g6\""}},
        {0, 100, 2, {"\"g0\"", "\"g1\"", "\"g2\"", "\"g3\"", "\"g4\"", "\"g5\"", "\"g6\""}},
        {2, 2, 2, {"\"g2\"", "\"g3\""}},
        {6, 0, 2, {}},  // a page of no goals still answers
        // index + count past 2^32: counted from the index, nothing wraps.
        {4, 4294967295ul, 2, {"\"g4\"", "\"g5\"", "\"g6\""}},
        {4294967295ul, 4294967295ul, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.index) + ", " + std::to_string(row.count));
        int status = -1;
        const GoalResultLines dump = Answer(goals->Request(row.index, row.count), &status);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(GoalIds(dump), row.ids);
        EXPECT_EQ(dump.size(), row.ids.size() * 3);  // {GoalID} alone
    }
    // request(i) is one goal.
    EXPECT_EQ(GoalIds(Answer(goals->Request(3))), (GoalResultLines{"\"g3\""}));
}

TEST_F(GoalResultProvidersTest, GoalFormsByParameterCount) {
    auto* goals = binder.Bind(new DataProviderGoals());
    // A day with points in both categories: 4 Cardio, 2 LowerStrength.
    EProfile::SGoal goal;
    goal.id = "g3";
    goal.start = "20000101";
    Player()->SetGoal(goal);
    Player()->FinishWorkout("run", EProfile::SDate(2011, 3, 9), 60.0f, true, false);

    int status = -1;
    const GoalResultLines one = Answer(goals->Request(0, 1, binder.Params({u"g3"})), &status);
    EXPECT_EQ(status, 2);
    ASSERT_GE(one.size(), 3u);
    EXPECT_EQ(one[0], "[0] {");
    EXPECT_EQ(one[1], "  GoalID: string \"g3\"");
    EXPECT_EQ(one[2], "  Description: string \"desc_g3\"");

    EXPECT_EQ(Answer(goals->Request(0, 1, binder.Params({2011, 3})), &status),
              (GoalResultLines{"[0] {", "  Date {", "    Year: number 2011", "    Month: number 3", "    Day: number 9",
                               "  }", "  FitnessTestValue1: number 0", "  FitnessTestValue2: number 0",
                               "  FocusPoints1: number 4", "  FocusPoints2: number 2", "}"}));
    EXPECT_EQ(status, 2);
    // Another month has no days; the numbers arrive as the movie's doubles.
    EXPECT_EQ(Answer(goals->Request(0, 1, binder.Params({2011.9, 4})), &status), GoalResultLines{});
    EXPECT_EQ(status, 2);

    EXPECT_EQ(Answer(goals->Request(0, 1, binder.Params({2011, 3, 9})), &status),
              (GoalResultLines{"[0] {", "  FocusPoints1: number 4", "  FocusPoints2: number 2", "}"}));
    EXPECT_EQ(status, 2);
    EXPECT_EQ(Answer(goals->Request(0, 1, binder.Params({2011, 3, 10})), &status),
              (GoalResultLines{"[0] {", "  FocusPoints1: number 0", "  FocusPoints2: number 0", "}"}));

    EXPECT_EQ(Answer(goals->Request(0, 1, binder.Params({2011, 3, 9, 1})), &status), GoalResultLines{});
    EXPECT_EQ(status, 0);
}

TEST_F(GoalResultProvidersTest, ResultRequestsByParameterCount) {
    auto* result = binder.Bind(new DataProviderResult());
    EXPECT_EQ(result->GetLength(), -1);
    Player()->lastFitnessTestReached = true;
    Player()->lastFitnessTestValue = 17;
    int status = -1;
    EXPECT_EQ(Answer(result->Request(0), &status),
              (GoalResultLines{"[0] {", "  LastFitnessTestSuccessful: bool true", "  LastFitnessTestValue: number 17",
                               "}"}));
    EXPECT_EQ(status, 2);
    // Index and count are not read.
    EXPECT_EQ(Answer(result->Request(9, 4)), Answer(result->Request(0)));

    EXPECT_EQ(Answer(result->Request(0, 1, binder.Params({u"a", u"b"})), &status),
              (GoalResultLines{"[0] {", "}"}));
    EXPECT_EQ(status, 2);

    // The result object shows the last booking's flags; no move for a workout
    // with move support either.
    Player()->goalFocus1Reached = true;
    Player()->goalFocus2Reached = false;
    Player()->goalReached = false;
    Player()->lastTismoActionIndex = 1;
    const GoalResultLines dump = Answer(result->Request(0, 1, binder.Params({u"run"})), &status);
    EXPECT_EQ(status, 2);
    auto has = [&dump](const std::string& line) {
        for (const std::string& l : dump) {
            if (l == line) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("    WorkoutID: string \"run\"")) << testing::PrintToString(dump);
    EXPECT_TRUE(has("    ReachedFocus1: bool true"));
    EXPECT_TRUE(has("    ReachedFocus2: bool false"));
    EXPECT_TRUE(has("    GoalSuccessful: bool false"));
    EXPECT_TRUE(has("    UsedMove: bool false"));
    EXPECT_TRUE(has("  TismoActionPoints: number 20"));
}

// One booking each: what it changed and whether it saved.
TEST_F(GoalResultProvidersTest, BookingChangesAndSavesOnlyWhatTheItemAsks) {
    struct Row {
        const char* name;
        const char* id;  // the workout whose record is checked
        std::function<vesk::ASObject()> item;
        int playCount, rating, best, goals;
        bool saved;
        int calendarEntries;
        bool finished;
    };
    const std::vector<Row> rows = {
        {"nothing asked", "run",
         [&] { return Item({{"WorkoutID", u"run"}, {"FinishWorkout", Param::Flag(false)}, {"WorkoutRating", 0}}); },
         0, 0, 0, 0, false, 0, false},
        {"a workout ignores ValueReached", "run", [&] { return Item({{"WorkoutID", u"run"}, {"ValueReached", 12}}); },
         0, 0, 0, 0, false, 0, false},
        // Kept values of another workout: 0 s, not finished.
        {"finished workout", "run",
         [&] { return Item({{"WorkoutID", u"run"}, {"FinishWorkout", Param::Flag(true)}}); }, 1, 0, 0, 0, true, 1,
         false},
        {"rating", "run", [&] { return Item({{"WorkoutID", u"run"}, {"WorkoutRating", 4}}); }, 0, 4, 0, 0, true, 0,
         false},
        // A slip of type counts as the current value: nothing changes.
        {"rating as text", "run", [&] { return Item({{"WorkoutID", u"run"}, {"WorkoutRating", u"4"}}); }, 0, 0, 0, 0,
         false, 0, false},
        {"id as number", "run", [&] { return Item({{"WorkoutID", 5}, {"FinishWorkout", Param::Flag(true)}}); }, 0, 0,
         0, 0, false, 0, false},
        {"finish flag as number", "run", [&] { return Item({{"WorkoutID", u"run"}, {"FinishWorkout", 1}}); }, 0, 0, 0,
         0, false, 0, false},
        // A test is finished whatever the workout says; its rating is not read.
        {"fitness test", "ft_jump",
         [&] {
             return Item({{"WorkoutID", u"ft_jump"}, {"FinishWorkout", Param::Flag(true)}, {"WorkoutRating", 5},
                          {"ValueReached", 12.7}});
         },
         0, 0, 12, 0, true, 1, true},
        {"goal", "run", [&] { return Item({{"FinishGoal", Param::Flag(true)}}); }, 0, 0, 0, 1, true, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Player()->Reset();
        Player()->DropPendingSave();
        ASSERT_FALSE(Player()->IsSavePending());
        const String id(row.id);
        auto* result = binder.Bind(new DataProviderResult());
        EXPECT_EQ(result->Replace(0, row.item()), 0);
        const EProfile::SWorkout record = Player()->GetWorkout(id);
        EXPECT_EQ(record.playCount, row.playCount);
        EXPECT_EQ(record.rating, row.rating);
        EXPECT_EQ(Player()->GetBestFitnessTestResult(id), row.best);
        EXPECT_EQ(int(Player()->GetGoalHistory().size()), row.goals);
        EXPECT_EQ(Player()->IsSavePending(), row.saved);
        const EProfile::CCalendarMonth month = Player()->GetCalendarMonth(EProfile::SDate(2011, 3, 15));
        ASSERT_EQ(int(month.content.size()), row.calendarEntries);
        if (row.calendarEntries == 1) {
            EXPECT_STREQ(month.content[0].date.c_str(), "20110315");
            EXPECT_STREQ(month.content[0].workoutId.c_str(), row.id);
            EXPECT_EQ(month.content[0].finished, row.finished);
        }
        EXPECT_EQ(Player()->GetProfileData().totalWorkoutTime, 0.0f);
    }
}

TEST_F(GoalResultProvidersTest, ReplaceAtAnotherIndexBooksNothing) {
    Player()->DropPendingSave();
    auto* result = binder.Bind(new DataProviderResult());
    EXPECT_EQ(result->Replace(1, Item({{"WorkoutID", u"run"}, {"FinishWorkout", Param::Flag(true)},
                                       {"FinishGoal", Param::Flag(true)}})),
              -1);
    EXPECT_EQ(Player()->GetWorkout("run").playCount, 0);
    EXPECT_TRUE(Player()->GetGoalHistory().empty());
    EXPECT_FALSE(Player()->IsSavePending());
}

TEST_F(GoalResultProvidersTest, MoveResultRatesTheCountersAndMovesTheMeter) {
    auto* move = binder.Bind(new DataProviderMoveResult());
    EXPECT_EQ(move->GetLength(), -1);
    // No workout played: zeros, a fair rating, the meter where it was.
    Player()->performanceMeter = 0.4;
    int status = -1;
    EXPECT_EQ(Answer(move->Request(3), &status),
              (GoalResultLines{"[0] {", "  PerformanceRating: number 2", "  Geilometer: number 0.4",
                               "  MoveX: number 0.5", "  MoveY: number 0.5", "  MoveVisible: bool false", "}"}));
    EXPECT_EQ(status, 2);
    EXPECT_EQ(Player()->GetGeilometer(), 0.4);

    struct Row {
        int first, second, count;
        int rating;
        double meter;  // from 0
    };
    const Row rows[] = {
        {0, 0, 0, 2, 0.0},     // no moves: fair, the meter stays
        {0, 5, 0, 3, 1.0},     // hits without a total: good; a count of 0 moves to the bound
        {10, 1, 20, 1, -0.1},  // poor; the step is at least 0.1
        {10, 9, 2, 3, 0.5},    // good; the step is 1 / count
        {10, 5, 4, 2, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.first) + " " + std::to_string(row.second));
        Player()->performanceMeter = 0.0;
        const GoalResultLines dump = Answer(move->Rate(row.first, row.second, row.count));
        ASSERT_EQ(dump.size(), 7u);
        EXPECT_EQ(dump[1], "  PerformanceRating: number " + std::to_string(row.rating));
        EXPECT_NEAR(Player()->GetGeilometer(), row.meter, 1e-7);  // the step is single precision
    }
    // Each answer moves the meter again.
    Player()->performanceMeter = 0.0;
    move->Rate(10, 0, 20);
    const GoalResultLines second = Answer(move->Rate(10, 0, 20));
    EXPECT_EQ(second[2], "  Geilometer: number -0.200000003");  // twice 0.1f
}

}  // namespace
