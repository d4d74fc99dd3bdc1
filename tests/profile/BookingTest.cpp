// Booking workouts, fitness tests and goals into the current player, with
// the console clock on 15 March 2011 and a goals script of the test's own:
// goal "g" wants 10 Cardio and 5 LowerStrength points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "profile/ProfileTestSupport.h"
#include "profile/ScriptDiscFixture.h"
#include "profile/TismoAction.h"

namespace {

using EProfile::CPlayerProfile;
using EProfile::SDate;

// Lua answers by goal id: anything but "g" gets 0 for its focus and its target, while the daily
// points ignore the id. FitnessFocus is not defined here, so it must exist in the script state by
// the time these functions run.
const char kGoals[] = R"(
function initGoals() return { "g" } end
function getFirstFitnessFocus(id) if id == "g" then return FitnessFocus.Cardio end return 0 end
function getSecondFitnessFocus(id) if id == "g" then return FitnessFocus.LowerStrength end return 0 end
function getFirstFitnessFocusValueToReach(id) if id == "g" then return 10 end return 0 end
function getSecondFitnessFocusValueToReach(id) if id == "g" then return 5 end return 0 end
function getFirstFitnessFocusDailyPoints(id) return 2 end
function getSecondFitnessFocusDailyPoints(id) return 1 end
)";

// Gives each test a catalogue of four small workouts, the one-goal script and a freshly reset
// player, so that the sums in the tests can be worked out by hand.
class BookingTest : public profiletest::ScriptDiscFixture {
protected:
    // The order matters: the goals are written before GoalManager::Init, and the player is reset
    // after it, since the cases below find goal "g" in force without setting it.
    void SetUp() override {
        ScriptDiscFixture::SetUp();
        profiletest::SetToday(2011, 3, 15);
        // Each reference is finished with before the next AddWorkout, so it does not matter
        // whether adding a workout moves the earlier ones.
        EProfile::SCatalogueWorkout& run = AddWorkout("run");
        run.points.Set(EProfile::FOCUS_CARDIO, 4);
        run.points.Set(EProfile::FOCUS_LOWER_STRENGTH, 2);
        // Balance is not one of the goal's two categories. It brings a run to 7 points in all, but
        // only 6 of them count towards the goal.
        run.points.Set(EProfile::FOCUS_BALANCE, 1);
        EProfile::SCatalogueWorkout& big = AddWorkout("big");
        // Five short of 500: one run of 7 points on top makes 502.
        big.points.Set(EProfile::FOCUS_FLEXIBILITY, 495);
        AddWorkout("cardio").points.Set(EProfile::FOCUS_CARDIO, 10);
        EProfile::SCatalogueWorkout& test = AddWorkout("test");
        test.fitnessTest = true;
        test.points.Set(EProfile::FOCUS_CARDIO, 9);
        // A row starts with the age its bracket ends below. The player after a reset is 25 and
        // male, so the first row applies and its 20 is the value to reach.
        test.valuesToReach = {{30, 20, 15}, {200, 10, 8}};
        WriteGoals(kGoals);
        GoalManager::Init();
        Player()->Reset();
    }
    // Virtual time is a global setting; it is turned off so that tests after this one do not
    // inherit the fixed date.
    void TearDown() override {
        ScriptDiscFixture::TearDown();
        OSSetVirtualTime(false);
    }
};

// The date handed to each booking and used to look up the calendar month. It is separate from the
// console clock, which one case moves on by a day.
const SDate kToday(2011, 3, 15);

// Asks for the instance at each call. The table releases and recreates it between cases, so a kept
// pointer would dangle.
CPlayerProfile* Player() { return CPlayerProfile::GetInstance(); }

// Books one workout of 60 time units; by default it is finished and played without motion.
void Book(const char* id, bool finished = true, bool move = false) {
    Player()->FinishWorkout(String(id), kToday, 60.0f, finished, move);
}

// Codes of the completed actions in the order the player lists them, as plain strings that compare
// easily.
std::vector<std::string> Actions() {
    std::vector<std::string> codes;
    for (const auto& done : Player()->GetTismoActionsCompleted()) codes.push_back(done.action.c_str());
    return codes;
}

// Each case books on a new player and then checks it. Some checks book again, to see what a repeat
// changes.
TEST_F(BookingTest, TheBookingTable) {
    struct Case {
        const char* name;
        std::function<void()> book;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"first booking: play count 1, rating 0; a rating keeps the count",
         [] { Book("run"); },
         [] {
             EXPECT_EQ(1, Player()->GetWorkout(String("run")).playCount);
             EXPECT_EQ(0, Player()->GetWorkout(String("run")).rating);
             // Booking and rating share one entry per workout, so the rating must leave the play
             // count alone.
             Player()->RateWorkout(String("run"), 4);
             EXPECT_EQ(1, Player()->GetWorkout(String("run")).playCount);
             EXPECT_EQ(4, Player()->GetWorkout(String("run")).rating);
             const EProfile::SProfile p = Player()->GetProfileData();
             EXPECT_EQ(1, p.numberOfFinishedWorkouts);
             EXPECT_FLOAT_EQ(60.0f, p.totalWorkoutTime);
             // Bit 0x1000 is masked out and may be either; of the others exactly these four must
             // be set.
             EXPECT_EQ(0x4u | 0x100u | 0x200u | 0x8000u, Player()->GetSubmitFlags() & ~0x1000u);
         }},
        {"rating a workout never played: play count 0",
         [] { Player()->RateWorkout(String("run"), 2); },
         [] {
             // Rating makes the entry when there is none, with a count of 0.
             EXPECT_EQ(0, Player()->GetWorkout(String("run")).playCount);
             EXPECT_EQ(2, Player()->GetWorkout(String("run")).rating);
         }},
        {"aborted without motion: aborted count, points, an unfinished entry",
         [] { Book("run", false); },
         [] {
             const EProfile::SProfile p = Player()->GetProfileData();
             EXPECT_EQ(1, p.numberOfAbortedWorkouts);
             // One sum covers the three counters that must stay at 0.
             EXPECT_EQ(0, p.numberOfFinishedWorkouts + p.numberOfFinishedWorkoutsMove + p.numberOfAbortedWorkoutsMove);
             // An aborted run still earns its full 4 Cardio points.
             EXPECT_EQ(4, p.focusPoints.Get(EProfile::FOCUS_CARDIO));
             const auto& content = Player()->GetCalendarMonth(kToday).content;
             // Ends this check when the month is empty, before content[0] is touched.
             ASSERT_EQ(1u, content.size());
             EXPECT_FALSE(content[0].finished);
             EXPECT_EQ(2, content[0].focusPoints.Get(EProfile::FOCUS_LOWER_STRENGTH));
             // The mask keeps the four bits 0x4 to 0x20. Of these an abort without motion sets
             // 0x8, where the finished run in the first case set 0x4.
             EXPECT_EQ(0x8u, Player()->GetSubmitFlags() & 0x3Cu);
         }},
        {"aborted with motion",
         [] { Book("run", false, true); },
         [] { EXPECT_EQ(1, Player()->GetProfileData().numberOfAbortedWorkoutsMove); }},
        {"a fitness test: no points, count or time; its entry gets the value",
         [] {
             Book("test");
             // The booking comes first: it makes the calendar entry that this result is then
             // written into.
             Player()->FinishFitnessTest(String("test"), 17, false);
         },
         [] {
             const EProfile::SProfile p = Player()->GetProfileData();
             // The test workout has 9 Cardio points in the catalogue, but booking it as a fitness
             // test grants none.
             EXPECT_EQ(0, p.focusPoints.GetSum());
             EXPECT_EQ(0, p.numberOfFinishedWorkouts);
             EXPECT_FLOAT_EQ(0.0f, p.totalWorkoutTime);
             EXPECT_TRUE(p.workoutRatings.empty());
             EXPECT_STREQ("20110315", p.lastFitnessTestDate.c_str());
             EXPECT_EQ(17, p.bestFitnessTestMap.at(String("test")));
             const auto& content = Player()->GetCalendarMonth(kToday).content;
             ASSERT_EQ(1u, content.size());
             EXPECT_EQ(17, content[0].fitnessTestResult);
             EXPECT_EQ(0, content[0].focusPoints.GetSum());
             // Age 25, male: the bracket below 30 wants 20.
             EXPECT_FALSE(Player()->lastFitnessTestReached);
             // 17 is below the 20 wanted, so the value is kept as the last result without counting
             // as reached.
             EXPECT_EQ(17, Player()->lastFitnessTestValue);
             EXPECT_TRUE(Actions().empty());
         }},
        {"a fitness test reaching its value completes action 1; a lower one keeps the best",
         [] {
             Book("test");
             // 21 meets the 20 wanted and completes the action; the 5 below does not.
             Player()->FinishFitnessTest(String("test"), 21, false);
             Book("test");
             Player()->FinishFitnessTest(String("test"), 5, false);
         },
         [] {
             EXPECT_EQ(21, Player()->GetBestFitnessTestResult(String("test")));
             EXPECT_EQ((std::vector<std::string>{"1"}), Actions());
             // The flag tells of the latest test only, though an earlier one did reach its value.
             EXPECT_FALSE(Player()->lastFitnessTestReached);
             // The index is the action's place counted from 0, so action 1 has 0 and action 4 has
             // 3; -1 means that the last booking completed none.
             EXPECT_EQ(-1, Player()->lastTismoActionIndex);  // the second booking completed nothing
         }},
        {"from 495 past 500 points: action 4 listed once, shown by every booking that completes it",
         [] {
             // 495 + 7 = 502 points, past the 500 that action 4 wants.
             Book("big");
             Book("run");
         },
         [] {
             EXPECT_EQ((std::vector<std::string>{"4"}), Actions());
             EXPECT_EQ(3, Player()->lastTismoActionIndex);
             // The total goes to 509. The action completes again and is shown again, but the list
             // keeps its single entry.
             Book("run");
             EXPECT_EQ((std::vector<std::string>{"4"}), Actions());
             EXPECT_EQ(3, Player()->lastTismoActionIndex);
         }},
        {"a fitness test reached again shows action 1 again",
         [] {
             Book("test");
             Player()->FinishFitnessTest(String("test"), 21, false);
             Book("test");
             Player()->FinishFitnessTest(String("test"), 22, false);
         },
         [] {
             EXPECT_EQ((std::vector<std::string>{"1"}), Actions());
             // The second result, 22, reaches the value too, so index 0 is set once more while the
             // list still holds one "1".
             EXPECT_EQ(0, Player()->lastTismoActionIndex);
         }},
        {"an unknown workout books zero points and is no test",
         [] { Book("unknown"); },
         [] {
             // A workout missing from the catalogue is still booked: it counts as finished and
             // gets a play count and a calendar entry, just no points.
             const EProfile::SProfile p = Player()->GetProfileData();
             EXPECT_EQ(0, p.focusPoints.GetSum());
             EXPECT_EQ(1, p.numberOfFinishedWorkouts);
             EXPECT_EQ(1, Player()->GetWorkout(String("unknown")).playCount);
             EXPECT_EQ(1u, Player()->GetCalendarMonth(kToday).content.size());
         }},
        {"meter 0.31 with motion: one extra point in each goal category",
         [] {
             // Just above 0.3, where the bonus goes to both goal categories: 4 + 1 Cardio and 2 +
             // 1 LowerStrength.
             Player()->performanceMeter = 0.31;
             Book("run", true, true);
         },
         [] {
             const EProfile::SFocusPoints points = Player()->GetFocusPoints();
             EXPECT_EQ(5, points.Get(EProfile::FOCUS_CARDIO));
             EXPECT_EQ(3, points.Get(EProfile::FOCUS_LOWER_STRENGTH));
             // The calendar entry includes the bonus, so it agrees with the total.
             EXPECT_EQ(5, Player()->GetCalendarMonth(kToday).content[0].focusPoints.Get(EProfile::FOCUS_CARDIO));
             EXPECT_EQ(1, Player()->GetProfileData().numberOfFinishedWorkoutsMove);
         }},
        {"meter 0.3: only the category with less progress (a tie: the second)",
         [] {
             // Exactly 0.3 is not above the bound, so only one category gains. Both stand at 0
             // before the booking, and 4 of 10 equals 2 of 5 after it: a tie either way, which
             // goes to LowerStrength.
             Player()->performanceMeter = 0.3;
             Book("run", true, true);
         },
         [] {
             const EProfile::SFocusPoints points = Player()->GetFocusPoints();
             EXPECT_EQ(4, points.Get(EProfile::FOCUS_CARDIO));
             EXPECT_EQ(3, points.Get(EProfile::FOCUS_LOWER_STRENGTH));
         }},
        {"meter -0.31: no bonus",
         [] {
             // The run's own 4 + 2 + 1 = 7 points and nothing more.
             Player()->performanceMeter = -0.31;
             Book("run", true, true);
         },
         [] { EXPECT_EQ(7, Player()->GetFocusPoints().GetSum()); }},
        {"without motion no bonus, whatever the meter",
         [] {
             Player()->performanceMeter = 1.0;
             Book("run");
         },
         [] { EXPECT_EQ(4, Player()->GetFocusPoints().Get(EProfile::FOCUS_CARDIO)); }},
        {"the goal reached: stamped today, action 2; reached again: stamped again",
         [] {
             // Two runs give 8 Cardio and 4 LowerStrength, both short of 10 and 5; the third takes
             // both over at once.
             Book("run");
             Book("run");
             Book("run");  // 12 Cardio, 6 LowerStrength
         },
         [] {
             EXPECT_TRUE(Player()->goalFocus1Reached);
             EXPECT_TRUE(Player()->goalFocus2Reached);
             EXPECT_TRUE(Player()->goalReached);
             EXPECT_TRUE(Player()->GetGoal().success);
             EXPECT_STREQ("20110315", Player()->GetGoal().end.c_str());
             EXPECT_EQ((std::vector<std::string>{"2"}), Actions());
             // Only the clock moves on; Book still passes the 15th. The goal's new end date shows
             // that it is stamped from the clock and not from the booking's date.
             profiletest::SetToday(2011, 3, 16);
             Book("run");
             EXPECT_STREQ("20110316", Player()->GetGoal().end.c_str());
             // SetUp does not run between the cases of one test, so the date is put back here for
             // those that follow.
             profiletest::SetToday(2011, 3, 15);
         }},
        {"half the goal: only the first focus",
         [] { Book("cardio"); },
         [] {
             // Exactly 10 of 10 is enough: a target counts as reached when it is met, not only
             // when it is passed.
             EXPECT_TRUE(Player()->goalFocus1Reached);
             EXPECT_FALSE(Player()->goalFocus2Reached);
             EXPECT_FALSE(Player()->goalReached);
             EXPECT_FALSE(Player()->GetGoal().success);
             // The end date stays empty until both targets are reached.
             EXPECT_STREQ("", Player()->GetGoal().end.c_str());
             EXPECT_EQ(10, Player()->GetGoalProgress1());
             EXPECT_EQ(0, Player()->GetGoalProgress2());
         }},
        {"30 finished workouts complete action 3",
         [] {
             // The unknown workout brings no points, so neither the goal nor the 500 points can
             // complete an action of their own here.
             for (int i = 0; i < 29; ++i) Book("unknown");
         },
         [] {
             EXPECT_TRUE(Actions().empty());
             // The 30th is played with motion and the 29 before it without: both kinds count
             // towards the 30.
             Book("unknown", true, true);
             EXPECT_EQ((std::vector<std::string>{"3"}), Actions());
             EXPECT_EQ(2, Player()->lastTismoActionIndex);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player()->Reset();
        Player()->ResetGeilometer();
        // Actions survive a reset: start from a fresh player.
        EProfile::CPlayerProfile::Release();
        // The next Player() call fetches this new instance. It is reset again before booking so
        // that the case starts from the reset state.
        EProfile::CPlayerProfile::CreateInstance();
        Player()->Reset();
        c.book();
        c.check();
    }
}

// Rating 3 raises the meter, 1 lowers it and 2 leaves it. The step is 1 / count but at least 0.1,
// and the result is held between -1 and 1.
TEST_F(BookingTest, TheMeter) {
    struct Case {
        double start;
        int rating, count;
        double expected;
    };
    // With a count of 20, 1 / 20 = 0.05 is raised to 0.1; a count of 4 gives 0.25. From -0.8 a
    // step of 1 / 2 would reach -1.3 and stops at -1. A count of -5 would give -0.2, which the
    // smallest step also turns into 0.1.
    const Case cases[] = {
        {0.0, 3, 20, 0.1}, {0.0, 3, 4, 0.25}, {-0.8, 1, 2, -1.0}, {0.5, 2, 1, 0.5}, {0.95, 3, 10, 1.0},
        // 1 / 0 takes the meter to its bound.
        {0.0, 3, 0, 1.0}, {0.0, 1, 0, -1.0}, {0.2, 2, 0, 0.2}, {0.0, 3, -5, 0.1},
    };
    for (const Case& c : cases) {
        Player()->performanceMeter = c.start;
        Player()->ModifyGeilometer(c.rating, c.count);
        EXPECT_NEAR(c.expected, Player()->GetGeilometer(), 1e-6) << c.start << " " << c.rating << " " << c.count;
    }
    Player()->ResetGeilometer();
    EXPECT_EQ(0.0, Player()->GetGeilometer());

    struct Rating {
        int hits, total, rating;
    };
    // Pairs on both sides of each bound: a tenth rates 1, two to eight tenths rate 2, nine tenths
    // rate 3. A total of 0 is allowed: 0 of 0 rates the middle 2, and hits out of 0 rate 3.
    for (const Rating& r : {Rating{1, 10, 1}, Rating{2, 10, 2}, Rating{8, 10, 2}, Rating{9, 10, 3}, Rating{0, 0, 2},
                            Rating{3, 0, 3}}) {
        EXPECT_EQ(r.rating, CPlayerProfile::GetPerformanceRating(r.hits, r.total)) << r.hits << "/" << r.total;
    }
}

// Fills the history with a hundred reached goals, then finishes one that ended before them all.
// That one must be missing, although it was added last: the history drops by end date, not by
// order of arrival.
TEST_F(BookingTest, FinishGoalKeepsAHundredAndRestarts) {
    for (int i = 0; i < 100; ++i) {
        EProfile::SGoal goal(String("g"));
        // Gives 20101000 to 20101099. These are not all real dates, but as text they sort in order
        // and after 20090101.
        goal.end = String::Create("2010%04d", 1000 + i);
        goal.success = true;
        Player()->SetGoal(goal);
        Player()->FinishGoal();
    }
    EProfile::SGoal earliest(String("g"));
    earliest.end = "20090101";
    earliest.success = true;
    Player()->SetGoal(earliest);
    Player()->FinishGoal();
    const EProfile::CGoalList history = Player()->GetGoalHistory();
    // 101 goals were finished, so one had to go.
    ASSERT_EQ(100u, history.size());
    for (const EProfile::SGoal& goal : history) EXPECT_STRNE("20090101", goal.end.c_str());
    // A reached goal starts again under its id today.
    const EProfile::SGoal current = Player()->GetGoal();
    EXPECT_STREQ("g", current.id.c_str());
    EXPECT_FALSE(current.success);
    EXPECT_STREQ("20110315", current.start.c_str());
    // The target comes from the script; the goals set above carried only an id, an end and a
    // success mark.
    EXPECT_EQ(10, current.valueToReach1);
    // Both bits under the mask must be set; the other flags are not looked at.
    EXPECT_EQ(0x2000u | 0x1000u, Player()->GetSubmitFlags() & 0x3000u);
}

TEST_F(BookingTest, AnUnreachedGoalOfASavedProfileStays) {
    EProfile::SGoal goal(String("g"));
    goal.start = "20100101";
    Player()->SetGoal(goal);
    // Saving comes before FinishGoal, because the case is about a profile that already exists on
    // disc.
    Player()->SaveToDisc();  // no longer new
    Player()->FinishGoal();
    // The goal carries on with its old start date and is not restarted today.
    EXPECT_STREQ("20100101", Player()->GetGoal().start.c_str());
    // Finishing still enters it in the history once, though it was not reached.
    EXPECT_EQ(1u, Player()->GetGoalHistory().size());
}

// Counters a save file holds at their largest stay there when booked again.
TEST_F(BookingTest, StoredCountersAtTheirLargestStayThere) {
    // One more added to this would overflow a signed int, which is undefined in C++.
    constexpr int kLargest = std::numeric_limits<int>::max();
    // Derives from the player to reach its protected record, so values that no booking could build
    // up can be put in directly.
    struct Saved : CPlayerProfile {
        EProfile::SProfile& Record() { return profile; }
    } saved;
    saved.Reset();
    EProfile::SProfile& record = saved.Record();
    record.numberOfFinishedWorkouts = kLargest;
    record.numberOfAbortedWorkouts = kLargest;
    record.numberOfFinishedWorkoutsMove = kLargest;
    record.numberOfAbortedWorkoutsMove = kLargest;
    EProfile::SWorkoutEntry run;
    run.workoutId = EProfile::CString(String("run"));
    run.playCount = kLargest;
    record.workoutRatings.push_back(run);
    // Takes the record through the save format into the current player, so the counters arrive as
    // they would from a stored profile.
    profiletest::ReadProfile(profiletest::WriteProfile(saved), *Player());
    // The four combinations of finished and move hit each of the four counters once, and the play
    // count of "run" four times.
    for (bool finished : {true, false}) {
        for (bool move : {false, true}) Book("run", finished, move);
    }
    const EProfile::SProfile p = Player()->GetProfileData();
    EXPECT_EQ(kLargest, p.numberOfFinishedWorkouts);
    EXPECT_EQ(kLargest, p.numberOfAbortedWorkouts);
    EXPECT_EQ(kLargest, p.numberOfFinishedWorkoutsMove);
    EXPECT_EQ(kLargest, p.numberOfAbortedWorkoutsMove);
    EXPECT_EQ(kLargest, Player()->GetWorkout(String("run")).playCount);
}

// Floats a save file holds are read finite and in range: times, weights and
// sizes not below 0, volumes 0 to 100 percent; what is no number or infinite
// reads as 0. A booking then adds to a finite total.
TEST_F(BookingTest, FloatsOfASaveAreReadFiniteAndInRangeAndBookOnFromThere) {
    // A plain equality check is enough to show that this was replaced: NaN equals nothing, so one
    // left in place would fail against 0.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kMax = std::numeric_limits<float>::max();
    // One stored value goes into all the fields; the two results differ only where a volume is cut
    // off at 100.
    struct Case {
        float stored;
        float amount;   // a time, weight, size or speech intensity
        float percent;  // a volume
    };
    // 250 stays 250 as an amount but becomes 100 as a volume. Amounts have no upper bound short of
    // infinity, so even the largest float is kept.
    const Case cases[] = {
        {kNaN, 0.0f, 0.0f},  {-kNaN, 0.0f, 0.0f},    {kInf, 0.0f, 0.0f},       {-kInf, 0.0f, 0.0f},
        {-1.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, 0.0f},    {42.5f, 42.5f, 42.5f},    {250.0f, 250.0f, 100.0f},
        {kMax, kMax, 100.0f},
    };
    // Opens both protected records, the profile and the options, for writing raw values.
    struct Saved : CPlayerProfile {
        EProfile::SProfile& Record() { return profile; }
        EProfile::SOptions& Options() { return options; }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Saved saved;
        saved.Reset();
        EProfile::SProfile& record = saved.Record();
        record.totalWorkoutTime = c.stored;
        record.weight = c.stored;
        record.bodySize = c.stored;
        // The history has its own reading path for each entry, so its weight is checked apart from
        // the current one.
        record.weightHistory.push_back(EProfile::SWeightEntry{String("20110301"), c.stored});
        saved.Options().musicVolume = c.stored;
        saved.Options().speechVolume = c.stored;
        saved.Options().speechIntensity = c.stored;
        // Clears what the case before left in the player, so the values checked come from this
        // save.
        Player()->Reset();
        profiletest::ReadProfile(profiletest::WriteProfile(saved), *Player());
        const EProfile::SProfile p = Player()->GetProfileData();
        EXPECT_EQ(c.amount, p.totalWorkoutTime);
        EXPECT_EQ(c.amount, p.weight);
        EXPECT_EQ(c.amount, p.bodySize);
        ASSERT_EQ(1u, p.weightHistory.size());
        EXPECT_EQ(c.amount, p.weightHistory[0].weight);
        const EProfile::SOptions o = Player()->GetOptions();
        EXPECT_EQ(c.percent, o.musicVolume);
        EXPECT_EQ(c.percent, o.speechVolume);
        // Speech intensity is not a percentage: it follows the amounts and is not cut off at 100.
        EXPECT_EQ(c.amount, o.speechIntensity);
        Book("run");
        const float total = Player()->GetProfileData().totalWorkoutTime;
        EXPECT_TRUE(std::isfinite(total)) << total;
        // The booking adds its 60 to the stored time: 42.5 becomes 102.5. At the largest float 60
        // is far smaller than the gap between neighbouring values, so the sum rounds back to that
        // float and stays finite.
        EXPECT_EQ(c.amount + 60.0f, total);
    }
}

}  // namespace
