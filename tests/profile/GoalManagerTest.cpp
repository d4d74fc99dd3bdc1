// The goal manager over goals scripts written by the tests: the focus table,
// the natives, the queries and their defaults, the workouts of a goal.
#include "profile/GoalManager.h"

#include <gtest/gtest.h>

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"
#include "profile/ScriptDiscFixture.h"

namespace {

// A script whose description query evaluates a Lua expression, so each
// native can be asked from the test.
const char kProbeGoals[] = R"(
calls = 0
function initGoals() return { "g1", "g2" } end
function getGoalDescKey(expression) return tostring(loadstring("return " .. expression)()) end
function getFirstFitnessFocus(id) calls = calls + 1; if id == "g1" then return FitnessFocus.Balance end return FitnessFocus.Cardio end
function getSecondFitnessFocus(id) calls = calls + 1; if id == "g1" then return FitnessFocus.CoreStrength end return FitnessFocus.LowerStrength end
function getFirstFitnessFocusDailyPoints(id) calls = calls + 1; return 7 end
function getSecondFitnessFocusDailyPoints(id) calls = calls + 1; return 3 end
function getFirstFitnessFocusValueToReach(id) calls = calls + 1; return 40 end
function getSecondFitnessFocusValueToReach(id) calls = calls + 1; return 20 end
function getBackgroundClassID(id) return "calls " .. calls .. " [" .. id .. "]" end
function isWorkoutValidForGoal(workoutId, goalId) return workoutId ~= "refused" end
)";

// The tests write a goals script to the fixture's disc and then call Init, which loads it. The
// goal manager and the player are shared objects reached through static calls, so the order of the
// calls in a test is part of what it checks.
class GoalManagerTest : public profiletest::ScriptDiscFixture {
protected:
    // The Lua expression travels as the goal id: getGoalDescKey in kProbeGoals puts "return " in
    // front of it, compiles and runs it, and turns the result into text. So the number 725 comes
    // back as "725" and a boolean as "true". It needs kProbeGoals loaded by Init, and an
    // expression that is not empty, because an empty id is answered without asking the script.
    static std::string Eval(const char* expression) {
        return GoalManager::Instance()->GetGoalDescKey(String(expression)).c_str();
    }
};

// The script returns the category numbers as its goal ids, so the check needs no native. It also
// shows that the FitnessFocus table exists by the time Init runs initGoals. Position and number
// must agree, from Cardio as "0" to LowerStrength as "5".
TEST_F(GoalManagerTest, FitnessFocusNumbersTheCategories) {
    WriteGoals(R"(
function initGoals()
  return { tostring(FitnessFocus.Cardio), tostring(FitnessFocus.Flexibility), tostring(FitnessFocus.Balance),
           tostring(FitnessFocus.UpperStrength), tostring(FitnessFocus.CoreStrength),
           tostring(FitnessFocus.LowerStrength) }
end)");
    GoalManager::Init();
    const std::vector<String>& goals = GoalManager::Instance()->goals;
    // The assertion ends the test on a wrong size, because the loop below indexes six entries.
    ASSERT_EQ(6u, goals.size());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(std::to_string(i), goals[size_t(i)].c_str());
}

TEST_F(GoalManagerTest, NativesReadTheCatalogueAndTheProfile) {
    // The reference is kept because the points are rewritten through it later in the test. No
    // other workout is added while it is held.
    EProfile::SCatalogueWorkout& w = AddWorkout("w1");
    w.classId = "class_a";
    w.fitnessLevel = 3;
    w.timeframe = 725;
    w.points.Set(EProfile::FOCUS_UPPER_STRENGTH, 9);
    w.points.Set(EProfile::FOCUS_BALANCE, 4);
    WriteGoals(kProbeGoals);
    GoalManager::Init();
    EProfile::CPlayerProfile* player = Player();
    // The fractions 170.5 and 64.25 are exact in binary floating point, so Lua prints them back
    // without rounding digits.
    player->SetProfile(true, 61, 170.5f, 64.25f, String(), 0xF);
    player->RateWorkout(String("w1"), 5);
    // g1: Balance (40, daily 7), CoreStrength (20, daily 3).
    player->SetGoal(EProfile::SGoal(String("g1")));
    // This booking carries 4 points for balance, a focus of g1, and is dated today. The goal set
    // last starts after it, so these points must not show up in the reached figures below.
    player->FinishWorkout(String("w1"), EProfile::SDate::GetCurrentDate(), 10.0f, true, false);
    // Two successes and one failure of g2 in the history.
    EProfile::SGoal done(String("g2"));
    // FinishGoal files the current goal with the success flag it carries. Setting it on the object
    // before SetGoal therefore makes both finished goals count as completed, while the one
    // finished later without the flag does not.
    done.success = true;
    player->SetGoal(done);
    player->FinishGoal();
    player->SetGoal(done);
    player->FinishGoal();
    EProfile::SGoal failed(String("g2"));
    player->SetGoal(failed);
    player->FinishGoal();
    // The natives for the current goal take their targets from this one. It also starts the count
    // of reached points anew, and the g1 replaced earlier without FinishGoal leaves no completion
    // behind.
    player->SetGoal(EProfile::SGoal(String("g1")));

    // Answers are compared as text, whatever their Lua type, because Eval returns text.
    struct Case {
        const char* expression;
        const char* answer;
    };
    // The rows pair normal answers with edge cases. An unknown workout gives an empty class and a
    // length of 0, and the categories 6 and -1, just outside 0 to 5, give 0 points. For the
    // current goal, argument 1 selects the first focus and the other values tried, 2, 7 and 0,
    // select the second.
    const Case cases[] = {
        {"GetWorkoutClass('w1')", "class_a"},
        {"GetWorkoutClass('unknown')", ""},
        {"GetWorkoutFitnessLevel('w1')", "3"},
        {"GetWorkoutLength('w1')", "725"},
        {"GetWorkoutLength('unknown')", "0"},
        {"GetWorkoutFitnessCategoryPoints('w1', 3)", "9"},  // "StrengthUpper"
        {"GetWorkoutFitnessCategoryPoints('w1', FitnessFocus.Balance)", "4"},
        {"GetWorkoutFitnessCategoryPoints('w1', 6)", "0"},
        {"GetWorkoutFitnessCategoryPoints('w1', -1)", "0"},
        {"GetWorkoutRating('w1')", "5"},
        {"GetWorkoutRating('never')", "0"},
        {"IsUserFemale()", "true"},
        {"GetUserAge()", "61"},
        {"GetUserBodySize()", "170.5"},
        {"GetUserWeight()", "64.25"},
        {"HasGoalBeenCompleted('g2')", "2"},
        {"HasGoalBeenCompleted('g1')", "0"},
        {"GetCurrentFocusPointsToReach(1)", "40"},
        {"GetCurrentFocusPointsToReach(2)", "20"},
        {"GetCurrentFocusPointsToReach(7)", "20"},
        {"GetCurrentDailyFocusPointsToReach(1)", "7"},
        {"GetCurrentDailyFocusPointsToReach(0)", "3"},
        // The goal started after the booking: nothing reached since.
        {"GetCurrentFocusPointsReached(1)", "0"},
        {"GetCurrentDailyFocusPointsReached(1)", "0"},
    };
    // Each failure prints its expression, and the loop goes on to the remaining rows.
    for (const Case& c : cases) EXPECT_EQ(c.answer, Eval(c.expression)) << c.expression;

    // Points booked after the start count; the reached natives call back
    // into the script for the goal's categories.
    w.points = EProfile::SFocusPoints();
    // The two focuses of g1 get different points, so an answer taken from the wrong focus would
    // show.
    w.points.Set(EProfile::FOCUS_BALANCE, 6);
    w.points.Set(EProfile::FOCUS_CORE_STRENGTH, 2);
    player->FinishWorkout(String("w1"), EProfile::SDate::GetCurrentDate(), 10.0f, true, false);
    // The answer is 6 and not 10: the 4 balance points booked before the goal started stay out.
    EXPECT_EQ("6", Eval("GetCurrentFocusPointsReached(1)"));
    EXPECT_EQ("2", Eval("GetCurrentFocusPointsReached(2)"));
    // The daily figure is bounded by the goal's start as well. The earlier workout was also booked
    // with the current date, yet its points are not added.
    EXPECT_EQ("6", Eval("GetCurrentDailyFocusPointsReached(1)"));
    // Argument 5 is not 1, so it reads the second focus, core strength.
    EXPECT_EQ("2", Eval("GetCurrentDailyFocusPointsReached(5)"));
}

// An empty goal id gets focus 0 without a script call, and 0 is the number of Cardio. Both
// arguments therefore read the same 11 cardio points.
TEST_F(GoalManagerTest, WithoutACurrentGoalTheReachedPointsAreCardio) {
    AddWorkout("w1").points.Set(EProfile::FOCUS_CARDIO, 11);
    WriteGoals(kProbeGoals);
    GoalManager::Init();
    Player()->SetGoal(EProfile::SGoal());
    Player()->FinishWorkout(String("w1"), EProfile::SDate::GetCurrentDate(), 1.0f, true, false);
    // Setting an empty goal again after the booking does not hide the 11 points, unlike a goal
    // with an id, which counts only what is booked after its start.
    Player()->SetGoal(EProfile::SGoal());
    EXPECT_EQ("11", Eval("GetCurrentFocusPointsReached(1)"));
    EXPECT_EQ("11", Eval("GetCurrentFocusPointsReached(2)"));
}

// The script counts its calls, so the test can tell a default given by the manager from an answer
// given by the script.
TEST_F(GoalManagerTest, QueriesAndTheEmptyIdDefault) {
    WriteGoals(kProbeGoals);
    GoalManager::Init();
    const GoalManager* goals = GoalManager::Instance();
    ASSERT_EQ(2u, goals->goals.size());
    EXPECT_STREQ("g1", goals->goals[0].c_str());
    EXPECT_EQ(EProfile::FOCUS_BALANCE, goals->GetFirstFitnessFocus(String("g1")));
    EXPECT_EQ(EProfile::FOCUS_CORE_STRENGTH, goals->GetSecondFitnessFocus(String("g1")));
    EXPECT_EQ(7, goals->GetFirstFitnessFocusDailyPoints(String("g1")));
    EXPECT_EQ(3, goals->GetSecondFitnessFocusDailyPoints(String("g1")));
    EXPECT_EQ(40, goals->GetFirstFitnessFocusValueToReach(String("g1")));
    EXPECT_EQ(20, goals->GetSecondFitnessFocusValueToReach(String("g1")));
    // Six counted queries came before this one, and each made exactly one call. The background
    // function reports the count without raising it, and Init did not raise it either.
    EXPECT_STREQ("calls 6 [g1]", goals->GetBackgroundClassID(String("g1")).c_str());
    // An empty id answers without a call; the background is asked anyway.
    const String empty;
    // The value alone proves little here: the script would answer Cardio, also 0, for an id other
    // than "g1". The unchanged count of 6 below shows that it was not asked.
    EXPECT_EQ(0, goals->GetFirstFitnessFocus(empty));
    // Here the script would have answered 20, so the 0 can only be the default.
    EXPECT_EQ(0, goals->GetSecondFitnessFocusValueToReach(empty));
    EXPECT_STREQ("", goals->GetGoalDescKey(empty).c_str());
    EXPECT_STREQ("calls 6 []", goals->GetBackgroundClassID(empty).c_str());
}

// Each way a script function can fail has its own case: nil, a raised error, a value of the wrong
// type and a missing function. Numbers fall back to 0 and text to the empty string, and the
// queries still return normally.
TEST_F(GoalManagerTest, FailedNilAndMissingFunctionsGiveTheDefaults) {
    WriteGoals(R"(
function initGoals() return {} end
function getGoalDescKey(id) return nil end
function getFirstFitnessFocus(id) error("broken") end
function getSecondFitnessFocus(id) return "not a number" end
function isWorkoutValidForGoal(w, g) error("broken") end
)");
    // One workout is needed so that isWorkoutValidForGoal is really asked and raises its error.
    // With an empty catalogue the empty result below would prove nothing.
    AddWorkout("w1");
    GoalManager::Init();
    GoalManager* goals = GoalManager::Instance();
    EXPECT_TRUE(goals->goals.empty());
    EXPECT_STREQ("", goals->GetGoalDescKey(String("g")).c_str());
    EXPECT_EQ(0, goals->GetFirstFitnessFocus(String("g")));
    EXPECT_EQ(0, goals->GetSecondFitnessFocus(String("g")));
    EXPECT_EQ(0, goals->GetFirstFitnessFocusValueToReach(String("g")));  // missing
    EXPECT_STREQ("", goals->GetBackgroundClassID(String("g")).c_str());
    EProfile::CWorkoutVector out;
    // A question that fails counts as a refusal: the workout is left out.
    goals->GetValidWorkoutsForGoal(out, String("g"));
    EXPECT_TRUE(out.empty());
}

// The script refuses only the id "refused", so the workout "test" is missing from the result
// because of its fitnessTest flag and not because of the script.
TEST_F(GoalManagerTest, ValidWorkoutsSkipTestsAndAppend) {
    AddWorkout("w1");
    AddWorkout("test").fitnessTest = true;
    AddWorkout("refused");
    AddWorkout("w2");
    WriteGoals(kProbeGoals);
    GoalManager::Init();
    Player()->RateWorkout(String("w2"), 4);
    Player()->FinishWorkout(String("w2"), EProfile::SDate::GetCurrentDate(), 1.0f, true, false);
    Player()->FinishWorkout(String("w2"), EProfile::SDate::GetCurrentDate(), 1.0f, true, false);
    EProfile::CWorkoutVector out;
    // An entry placed in the vector beforehand shows that the query adds behind what is there.
    out.emplace_back();
    out[0].workoutId = "kept";
    GoalManager::Instance()->GetValidWorkoutsForGoal(out, String("g1"));
    EXPECT_EQ((std::vector<std::string>{"kept", "w1", "w2"}), Ids(out));
    // "w1" has neither a rating nor a booking, so both figures are 0. "w2" gets its rating of 4
    // and its two bookings from the player's records.
    EXPECT_EQ(0, out[1].rating);
    EXPECT_EQ(0, out[1].playCount);
    EXPECT_EQ(4, out[2].rating);
    EXPECT_EQ(2, out[2].playCount);
    // An empty goal id adds nothing and clears nothing, so the three entries stay.
    GoalManager::Instance()->GetValidWorkoutsForGoal(out, String());
    EXPECT_EQ(3u, out.size());
}

// Without a walk the workouts are read from a collected copy: the same
// answer, the same order.
TEST_F(GoalManagerTest, ValidWorkoutsWithoutAWalkReadTheCollectedCatalogue) {
    WriteGoals(R"(
function initGoals() return { "g" } end
function isWorkoutValidForGoal(w, g) return GetWorkoutLength(w) == 60 and GetWorkoutLength("w2") == 90 end
)");
    AddWorkout("w1").timeframe = 60;
    AddWorkout("w2").timeframe = 90;
    AddWorkout("t").fitnessTest = true;
    AddWorkout("w3").timeframe = 60;
    GoalManager::Init();
    EProfile::CWorkoutVector walked;
    GoalManager::Instance()->GetValidWorkoutsForGoal(walked, String("g"));
    // The first query has already run with the walk in place. From here on the manager has to
    // collect the ids first and look the workouts up by id.
    EProfile::CWorkoutCatalogue::SetWalk(nullptr);
    EProfile::CWorkoutVector collected;
    GoalManager::Instance()->GetValidWorkoutsForGoal(collected, String("g"));
    EXPECT_EQ((std::vector<std::string>{"w1", "w3"}), Ids(walked));
    EXPECT_EQ(Ids(walked), Ids(collected));
    std::vector<String> ids;
    EProfile::CWorkoutCatalogue::CollectAllIds(ids);
    // Collecting the ids keeps fitness tests and the order of adding, so "t" is third of four.
    // Leaving tests out is done by the query.
    ASSERT_EQ(4u, ids.size());
    EXPECT_STREQ("t", ids[2].c_str());
}

// While a workout is being asked about, the natives still read any other
// workout (and an unknown one) from the catalogue, not the one in hand.
TEST_F(GoalManagerTest, ValidWorkoutsNativesReadTheWorkoutTheyName) {
    // The condition tells the lookups apart. For "w1" it reads 60, 90 and 0 and holds. If the
    // natives returned the workout in hand for any name, "w2" would read 60 there and nothing
    // would pass.
    WriteGoals(R"(
function initGoals() return { "g" } end
function isWorkoutValidForGoal(w, g)
  return GetWorkoutLength(w) == 60 and GetWorkoutLength("w2") == 90 and GetWorkoutLength("none") == 0
end
)");
    AddWorkout("w1").timeframe = 60;
    AddWorkout("w2").timeframe = 90;
    AddWorkout("w3").timeframe = 60;
    GoalManager::Init();
    EProfile::CWorkoutVector out;
    GoalManager::Instance()->GetValidWorkoutsForGoal(out, String("g"));
    EXPECT_EQ((std::vector<std::string>{"w1", "w3"}), Ids(out));
}

// During the walk the asked workout's rating and any other one's read the
// player's records as outside it.
TEST_F(GoalManagerTest, ValidWorkoutsByRatingReadEveryRecord) {
    WriteGoals(R"(
function initGoals() return { "g" } end
function isWorkoutValidForGoal(w, g)
  return GetWorkoutRating(w) >= 4 and GetWorkoutRating("w2") == 5 and GetWorkoutRating("none") == 0
end
)");
    AddWorkout("w1");
    AddWorkout("w2");
    AddWorkout("w3");
    AddWorkout("w4");
    GoalManager::Init();
    // The ratings are given in reverse order, so the result also shows that the catalogue's order
    // decides. "w1" has no rating and reads 0, "w3" stays below 4 with its 3, and "w2" and "w4"
    // pass.
    Player()->RateWorkout(String("w4"), 4);
    Player()->RateWorkout(String("w3"), 3);
    Player()->RateWorkout(String("w2"), 5);
    EProfile::CWorkoutVector out;
    GoalManager::Instance()->GetValidWorkoutsForGoal(out, String("g"));
    EXPECT_EQ((std::vector<std::string>{"w2", "w4"}), Ids(out));
    EXPECT_EQ(4, out[1].rating);
}

// The walk holds the call lock and the goals script active for all its
// questions; the script active before it is active again afterwards.
TEST_F(GoalManagerTest, ValidWorkoutsLeaveTheActiveScriptAsTheyFoundIt) {
    WriteGoals(kProbeGoals);
    AddWorkout("w1");
    AddWorkout("w2");
    GoalManager::Init();
    // This script is never loaded or called. Only its address matters, as a marker for which
    // script is active.
    LuaScript other;
    ScriptManager* manager = ScriptManager::Instance();
    manager->SetScriptAsActive(&other);
    EProfile::CWorkoutVector out;
    GoalManager::Instance()->GetValidWorkoutsForGoal(out, String("g1"));
    EXPECT_EQ((std::vector<std::string>{"w1", "w2"}), Ids(out));
    EXPECT_EQ(&other, manager->GetActiveScript());
    // A single query switches scripts and restores the marker in the same way as the long walk.
    EXPECT_EQ(7, GoalManager::Instance()->GetFirstFitnessFocusDailyPoints(String("g1")));
    EXPECT_EQ(&other, manager->GetActiveScript());
    // The manager holds a pointer to a local object, so it is cleared before that object goes out
    // of scope.
    manager->SetScriptAsActive(nullptr);
}

// The instance exists before Init and stays the same object after Exit, so one pointer serves the
// whole test. What comes and goes is the script, and without it the queries give their defaults.
TEST_F(GoalManagerTest, OutsideInitAndExitEverythingIsDefault) {
    AddWorkout("w1");
    GoalManager* goals = GoalManager::Instance();
    EXPECT_EQ(0, goals->GetFirstFitnessFocusValueToReach(String("g1")));
    WriteGoals(kProbeGoals);
    GoalManager::Init();
    EXPECT_EQ(40, goals->GetFirstFitnessFocusValueToReach(String("g1")));
    GoalManager::Exit();
    EXPECT_EQ(2u, goals->goals.size());  // the ids stay
    EXPECT_EQ(0, goals->GetFirstFitnessFocusValueToReach(String("g1")));
    EProfile::CWorkoutVector out;
    // The catalogue still holds "w1", but there is no script to accept it, so nothing is added.
    goals->GetValidWorkoutsForGoal(out, String("g1"));
    EXPECT_TRUE(out.empty());
}

// No goals script is written, so Init finds none. The fixture records the fatal message, which
// lets the test continue and check that no script is left behind.
TEST_F(GoalManagerTest, AMissingScriptIsAFatalErrorNamingIt) {
    GoalManager::Init();
    EXPECT_NE(std::string::npos, profiletest::FatalMessage().find("/Common/Scripts/goals.lua"))
        << profiletest::FatalMessage();
    EXPECT_EQ(nullptr, GoalManager::Instance()->GetScript());
}

// A goals script that sizes its goals by the player: a goal started by
// SetProfile sees the age, size and weight just set, and one started by
// Reset sees the fresh record, not the player it replaces.
TEST_F(GoalManagerTest, AGoalStartsOnThePlayerAsSetOrReset) {
    WriteGoals(R"(
function initGoals() return { "g1" } end
function getFirstFitnessFocusValueToReach(id) return GetUserAge() end
function getSecondFitnessFocusValueToReach(id) return GetUserWeight() end
function getFirstFitnessFocusDailyPoints(id) return GetUserBodySize() end
)");
    GoalManager::Init();
    EProfile::CPlayerProfile* player = Player();
    // The goal's targets are computed when the goal starts, by script functions that read the
    // player through the natives. The new age, size and weight must therefore be stored before the
    // goal is started.
    player->SetProfile(false, 61, 170.0f, 64.0f, String("g1"), 0x1F);
    EProfile::SGoal goal = player->GetGoal();
    EXPECT_EQ(61, goal.valueToReach1);
    EXPECT_EQ(64, goal.valueToReach2);
    // The three figures come from three different fields: 61 from the age, 64 from the weight and
    // 170 from the body size.
    EXPECT_EQ(170, goal.dailyFitnessPoints1);

    player->Reset();
    // A default record supplies the expected figures, so the test need not repeat its numbers.
    const EProfile::SProfile fresh;
    goal = player->GetGoal();
    EXPECT_STREQ("g1", goal.id.c_str());
    EXPECT_EQ(fresh.age, goal.valueToReach1);
    // Weight and body size are floating point, while the goal's figures are compared as whole
    // numbers.
    EXPECT_EQ(int(fresh.weight), goal.valueToReach2);
    EXPECT_EQ(int(fresh.bodySize), goal.dailyFitnessPoints1);
}

TEST_F(GoalManagerTest, TheDemoDiscGoals) {
    // The root must change before Init, so that the script is read from the disc in the build
    // directory.
    DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
    EProfile::SCatalogueWorkout& hard = AddWorkout("hard");
    hard.fitnessLevel = 3;
    hard.points.Set(EProfile::FOCUS_CARDIO, 5);
    EProfile::SCatalogueWorkout& easy = AddWorkout("easy");
    easy.fitnessLevel = 2;
    easy.points.Set(EProfile::FOCUS_LOWER_STRENGTH, 5);
    // Its points lie in upper strength only, while goal_fit asks for cardio and lower strength,
    // and it is not among the valid workouts below.
    AddWorkout("arms").points.Set(EProfile::FOCUS_UPPER_STRENGTH, 5);
    GoalManager::Init();
    GoalManager* goals = GoalManager::Instance();
    ASSERT_EQ(3u, goals->goals.size());
    EXPECT_STREQ("goal_fit", goals->goals[0].c_str());
    EXPECT_STREQ("goal_flex", goals->goals[1].c_str());
    EXPECT_STREQ("goal_power", goals->goals[2].c_str());
    EXPECT_STREQ("goal_desc_goal_flex", goals->GetGoalDescKey(String("goal_flex")).c_str());
    EXPECT_EQ(EProfile::FOCUS_CARDIO, goals->GetFirstFitnessFocus(String("goal_fit")));
    EXPECT_EQ(EProfile::FOCUS_LOWER_STRENGTH, goals->GetSecondFitnessFocus(String("goal_fit")));
    EXPECT_EQ(EProfile::FOCUS_FLEXIBILITY, goals->GetFirstFitnessFocus(String("goal_flex")));
    EXPECT_EQ(EProfile::FOCUS_CORE_STRENGTH, goals->GetSecondFitnessFocus(String("goal_power")));
    EXPECT_EQ(10, goals->GetFirstFitnessFocusDailyPoints(String("goal_power")));
    EXPECT_EQ(5, goals->GetSecondFitnessFocusDailyPoints(String("goal_power")));
    EXPECT_EQ(100, goals->GetFirstFitnessFocusValueToReach(String("goal_flex")));
    EXPECT_EQ(50, goals->GetSecondFitnessFocusValueToReach(String("goal_flex")));
    EXPECT_STREQ("demo_class", goals->GetBackgroundClassID(String("goal_fit")).c_str());
    EProfile::CWorkoutVector out;
    goals->GetValidWorkoutsForGoal(out, String("goal_fit"));
    EXPECT_EQ((std::vector<std::string>{"hard", "easy"}), Ids(out));
    Player()->SetProfile(false, 60, 0.0f, 0.0f, String(), 0x2);
    // The query appends, so without this the second result would be "hard", "easy", "easy".
    out.clear();
    goals->GetValidWorkoutsForGoal(out, String("goal_fit"));
    // Only the profile changed between the two queries. The workout of level 3 drops out and the
    // one of level 2 stays.
    EXPECT_EQ((std::vector<std::string>{"easy"}), Ids(out));
}

}  // namespace
