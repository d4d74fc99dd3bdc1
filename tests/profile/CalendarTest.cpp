// The calendar: booking, the 5000-entry limit, walks and the screen values,
// on a set "today" and a small made-up catalogue.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "profile/PlayerProfile.h"
#include "profile/WorkoutCatalogue.h"
#include "tests/profile/ProfileTestSupport.h"

using namespace EProfile;

namespace {

// Sets three categories and leaves the others as a new SFocusPoints has them, so whole values can
// be compared: Points(3, 4) is Cardio 3, Flexibility 4, Balance 0.
SFocusPoints Points(int cardio, int flexibility = 0, int balance = 0) {
    SFocusPoints points;
    points.Set(FOCUS_CARDIO, cardio);
    points.Set(FOCUS_FLEXIBILITY, flexibility);
    points.Set(FOCUS_BALANCE, balance);
    return points;
}

// Workouts "wo_*" are known, "test_*" are fitness tests (test_bal measures
// Balance, test_up UpperStrength), anything else is unknown.
class CalendarTest : public testing::Test {
protected:
    // Both settings are static state outside the fixture, so they are made before each test books
    // anything. The fixed day, 20 March 2010, is what the start month tests are measured against.
    void SetUp() override {
        profiletest::SetToday(2010, 3, 20);
        // The return value says whether the id is known. For a plain workout the lookup returns
        // true without touching out, so the caller's defaults stand; only the two tests fill it
        // in.
        CWorkoutCatalogue::SetLookup([](const String& id, SCatalogueWorkout& out) {
            const std::string text = id.c_str();
            // rfind from position 0 can match only at the start, so this is a prefix test: "wo_a"
            // passes, "two_a" does not.
            if (text.rfind("wo_", 0) == 0) return true;
            if (text == "test_bal" || text == "test_up") {
                out.fitnessTest = true;
                out.focusCategory = text == "test_bal" ? FOCUS_BALANCE : FOCUS_UPPER_STRENGTH;
                return true;
            }
            return false;
        });
    }
    // Undoes what SetUp set outside the fixture, so that later tests in the same program don't
    // inherit this catalogue or this clock.
    void TearDown() override {
        CWorkoutCatalogue::SetLookup(nullptr);
        OSSetVirtualTime(false);
    }

    // Returns the month's dates in stored order, without sorting them, so a comparison with its
    // result also checks the order the calendar keeps.
    std::vector<std::string> Dates(const SDate& month) const {
        std::vector<std::string> out;
        for (const SCalendarEntry& e : profile.GetCalendarMonth(month).content) out.push_back(e.date.c_str());
        return out;
    }

    CPlayerProfile profile;
};

// Four bookings on two days stay four entries in the month; ToObject merges them into days only
// for display. The entry booked with a false fourth argument counts toward the day's sum like the
// others.
TEST_F(CalendarTest, SameDayBookingsShowAsOneDayWithTheirSum) {
    profile.AddToCalendar(SDate(2010, 3, 2), "wo_a", Points(1, 4), true, false);
    profile.AddToCalendar(SDate(2010, 3, 5), "wo_a", Points(3, 1), true, false);
    profile.AddToCalendar(SDate(2010, 3, 5), "test_bal", Points(0), true, false);
    profile.AddToCalendar(SDate(2010, 3, 5), "wo_b", Points(0, 3), false, false);
    const CCalendarMonth month = profile.GetCalendarMonth(SDate(2010, 3, 1));
    EXPECT_EQ(4u, month.content.size());
    EXPECT_TRUE(month.toSubmit);

    std::vector<CCalendarMonth::SDayGroup> days;
    month.ToObject(days);
    ASSERT_EQ(2u, days.size());
    EXPECT_EQ(SDate(2010, 3, 5), days[0].date);  // newest day first
    // The category is chosen from the day's sum, not from one entry: Flexibility is 1 + 0 + 3 = 4
    // against Cardio 3, although the day's first entry alone would give Cardio.
    EXPECT_STREQ("Flexibility", days[0].bestFocusPointsCategory.c_str());  // 4 beats 3
    // wo_b was booked after test_bal on this day, so the search has to pass over plain workouts to
    // reach the last fitness test.
    EXPECT_STREQ("Balance", days[0].lastFitnessTestCategory.c_str());
    EXPECT_EQ(SDate(2010, 3, 2), days[1].date);
    EXPECT_STREQ("Flexibility", days[1].bestFocusPointsCategory.c_str());
    EXPECT_STREQ("", days[1].lastFitnessTestCategory.c_str());

    SFocusPoints sum;
    month.GetFocusPointsAt(SDate(2010, 3, 5), sum);
    EXPECT_EQ(Points(3, 4), sum);
    // A day without bookings adds nothing, so the sum passed in keeps its initial zeros.
    SFocusPoints none;
    month.GetFocusPointsAt(SDate(2010, 3, 6), none);
    EXPECT_EQ(0, none.GetSum());
}

TEST_F(CalendarTest, BookingBeforeTheLastEntryResortsTheMonth) {
    profile.AddToCalendar(SDate(2010, 3, 9), "wo_a", Points(1), true, false);
    profile.AddToCalendar(SDate(2010, 3, 12), "wo_a", Points(1), true, false);
    // The month's last entry is 12 March at this point, so appending 3 March would break the date
    // order; the month has to be sorted again.
    profile.AddToCalendar(SDate(2010, 3, 3), "wo_b", Points(1), true, false);
    profile.AddToCalendar(SDate(2010, 4, 1), "wo_b", Points(1), true, false);
    EXPECT_EQ((std::vector<std::string>{"20100303", "20100309", "20100312"}), Dates(SDate(2010, 3, 1)));
    EXPECT_EQ((std::vector<std::string>{"20100401"}), Dates(SDate(2010, 4, 1)));
    EXPECT_TRUE(profile.GetCalendarMonth(SDate(2010, 5, 1)).content.empty());
    EXPECT_EQ(2u, profile.GetProfileData().calendar.size());  // reading an empty month made none
}

TEST_F(CalendarTest, FullCalendarDropsTheOldestEntryFirst) {
    // January 2009 holds one entry, February two (booked out of order), March
    // the rest of 5000.
    profile.AddToCalendar(SDate(2009, 1, 15), "wo_a", Points(1), true, false);
    profile.AddToCalendar(SDate(2009, 2, 20), "wo_a", Points(1), true, false);
    profile.AddToCalendar(SDate(2009, 2, 10), "wo_b", Points(1), true, false);
    // The integer division spreads the bookings over March in rising order: i = 0 gives day 1 and
    // i = 4996 gives 139888 / 4997 = 27, so day 28. No booking falls before the last one. With the
    // three above they make exactly 5000.
    for (int i = 0; i < 4997; ++i) profile.AddToCalendar(SDate(2009, 3, 1 + i * 28 / 4997), "wo_c", Points(1), true, false);
    // Reaching the limit drops nothing yet; only the next booking does.
    EXPECT_EQ(5000u, profile.GetProfileData().calendar.CountEntries());

    // The 5001st entry pushes out 15 January 2009. That was its month's only entry, so the month's
    // key must go as well and not stay behind empty.
    profile.AddToCalendar(SDate(2010, 3, 1), "wo_d", Points(1), true, false);
    CCalendar calendar = profile.GetProfileData().calendar;
    EXPECT_EQ(5000u, calendar.CountEntries());
    EXPECT_EQ(0u, calendar.count("200901"));  // the month of the single entry is gone
    EXPECT_EQ((std::vector<std::string>{"20090210", "20090220"}), Dates(SDate(2009, 2, 1)));

    // 10 February was booked after 20 February yet goes first: what counts as oldest is the date,
    // not the order of booking.
    profile.AddToCalendar(SDate(2010, 3, 2), "wo_d", Points(1), true, false);
    EXPECT_EQ((std::vector<std::string>{"20090220"}), Dates(SDate(2009, 2, 1)));  // 10 Feb was older
    EXPECT_EQ(5000u, profile.GetProfileData().calendar.CountEntries());
}

TEST_F(CalendarTest, StartMonthIsTheFirstBookedDayButNeverAfterToday) {
    // An empty calendar has no first day, so today is the answer.
    EXPECT_EQ(SDate(2010, 3, 20), profile.GetCalendarStartMonth());
    profile.AddToCalendar(SDate(2010, 6, 1), "wo_a", Points(1), true, false);
    EXPECT_EQ(SDate(2010, 3, 20), profile.GetCalendarStartMonth());  // a booking ahead of today
    // This day is booked last but is the earliest, so the answer follows the dates and no longer
    // falls back to today.
    profile.AddToCalendar(SDate(2009, 11, 7), "wo_a", Points(1), true, false);
    EXPECT_EQ(SDate(2009, 11, 7), profile.GetCalendarStartMonth());
}

TEST_F(CalendarTest, GoalStartDayCountsOnlyThePointsSinceTheGoalStarted) {
    // Deriving from CPlayerProfile gives access to its inner profile member, which inside Prepare
    // hides the fixture's member of the same name.
    struct Player : CPlayerProfile {
        void Prepare() {
            // On the goal's start day the result is the running total less the value at the start:
            // 130 - 120 = 10 Cardio. Using the first start value would give 30.
            profile.focusPoints.Set(FOCUS_CARDIO, 130);
            profile.goal.start = "20100320";
            profile.goal.focusPointsAtStart1 = 100;
            profile.goal.focusPointsAtStart2 = 120;
        }
    } player;
    player.Prepare();
    // These points, 40 and 5, must not show up in the start day's result: that day is worked out
    // from the totals, not from its bookings.
    player.AddToCalendar(SDate(2010, 3, 20), "wo_a", Points(40, 5), true, false);
    player.AddToCalendar(SDate(2010, 3, 19), "wo_a", Points(7, 2), true, false);
    // Without goals both categories are Cardio: the second start value stands.
    const SFocusPoints startDay = player.GetDailyFocusPointsReachedAt(SDate(2010, 3, 20));
    EXPECT_EQ(10, startDay.Get(FOCUS_CARDIO));
    EXPECT_EQ(10, startDay.GetSum());
    // A day other than the start day is answered with the sum of its own bookings.
    EXPECT_EQ(Points(7, 2), player.GetDailyFocusPointsReachedAt(SDate(2010, 3, 19)));
    // February 2010 has no entries at all, which gives zero points and not an error.
    EXPECT_EQ(0, player.GetDailyFocusPointsReachedAt(SDate(2010, 2, 19)).GetSum());
}

TEST_F(CalendarTest, LastWorkoutsAreDistinctKnownWorkoutsNewestFirst) {
    // The days run from 1 to 20, twice, and then from 1 to 10, so some bookings land before the
    // last entry. All 50 share one id, so a limit of 40 still yields a single workout.
    for (int i = 0; i < 50; ++i) profile.AddToCalendar(SDate(2010, 3, 1 + i % 20), "wo_a", Points(1), true, false);
    CWorkoutVector one;
    profile.CollectLastWorkoutsFromCalendar(40, one);
    ASSERT_EQ(1u, one.size());

    struct Rated : CPlayerProfile {
        // The values are rating 4 and play count 6, in that order. They are put into the record
        // list directly, so the collected entry can be traced back to it.
        void Rate() { profile.workoutRatings.push_back(SWorkoutEntry{4, 6, "wo_b"}); }
    } rated;
    rated.Rate();
    rated.AddToCalendar(SDate(2010, 1, 5), "wo_a", Points(1), true, false);
    rated.AddToCalendar(SDate(2010, 2, 5), "wo_b", Points(1), true, false);
    rated.AddToCalendar(SDate(2010, 2, 6), "test_bal", Points(0), true, false);
    rated.AddToCalendar(SDate(2010, 2, 7), "unknown", Points(1), true, false);
    rated.AddToCalendar(SDate(2010, 3, 1), "wo_c", Points(1), true, false);
    CWorkoutVector out;
    // The walk goes back from the newest entry: wo_c is taken, "unknown" and test_bal are passed
    // over without using up the limit, wo_b is the second, and wo_a is never reached.
    rated.CollectLastWorkoutsFromCalendar(2, out);
    ASSERT_EQ(2u, out.size());
    EXPECT_STREQ("wo_c", out[0].workoutId.c_str());
    // wo_c has no record in workoutRatings, so it is listed with a play count of 0.
    EXPECT_EQ(0, out[0].playCount);
    EXPECT_STREQ("wo_b", out[1].workoutId.c_str());
    EXPECT_EQ(4, out[1].rating);
    EXPECT_EQ(6, out[1].playCount);
}

// A record list holding an id twice answers its first entry; an entry the
// caller already listed is skipped and counts toward the limit.
TEST_F(CalendarTest, LastWorkoutsReadTheFirstRecordAndSkipListedWorkouts) {
    struct Rated : CPlayerProfile {
        void Rate() {
            // wo_c has two records, {2, 8} here and {1, 1} at the end. The expected table holds
            // the first pair, so a lookup that let the later record win would fail.
            profile.workoutRatings.push_back(SWorkoutEntry{2, 8, "wo_c"});
            profile.workoutRatings.push_back(SWorkoutEntry{5, 3, "wo_a"});
            profile.workoutRatings.push_back(SWorkoutEntry{1, 1, "wo_c"});
        }
    } rated;
    rated.Rate();
    rated.AddToCalendar(SDate(2010, 1, 5), "wo_a", Points(1), true, false);
    rated.AddToCalendar(SDate(2010, 1, 6), "wo_d", Points(1), true, false);
    rated.AddToCalendar(SDate(2010, 2, 5), "wo_b", Points(1), true, false);
    rated.AddToCalendar(SDate(2010, 2, 6), "wo_c", Points(1), true, false);
    rated.AddToCalendar(SDate(2010, 3, 1), "wo_c", Points(1), true, false);
    CWorkoutVector out;
    out.push_back(SWorkoutEntry{0, 0, "wo_b"});
    // The list starts with one entry, so three places are left. From the newest: wo_c is added,
    // its second booking is a repeat, wo_b is already listed, then wo_d and wo_a fill the list to
    // four.
    rated.CollectLastWorkoutsFromCalendar(4, out);
    ASSERT_EQ(4u, out.size());
    const struct {
        const char* id;
        int rating;
        int playCount;
    } expected[] = {{"wo_b", 0, 0}, {"wo_c", 2, 8}, {"wo_d", 0, 0}, {"wo_a", 5, 3}};
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_STREQ(expected[i].id, out[i].workoutId.c_str()) << i;
        EXPECT_EQ(expected[i].rating, out[i].rating) << i;
        EXPECT_EQ(expected[i].playCount, out[i].playCount) << i;
    }
    // A list that already holds as many entries as the limit comes back at the same size.
    CWorkoutVector full(out);
    rated.CollectLastWorkoutsFromCalendar(4, full);
    EXPECT_EQ(4u, full.size());
    CWorkoutVector three;
    // Starting empty, wo_b is no longer skipped and takes the second place, and the limit of 3
    // cuts off wo_a, the oldest.
    rated.CollectLastWorkoutsFromCalendar(3, three);
    EXPECT_EQ((std::vector<std::string>{"wo_c", "wo_b", "wo_d"}),
              (std::vector<std::string>{three[0].workoutId.c_str(), three[1].workoutId.c_str(),
                                        three[2].workoutId.c_str()}));
}

TEST_F(CalendarTest, LastEntriesOfOneWorkout) {
    for (int day = 1; day <= 5; ++day) profile.AddToCalendar(SDate(2010, 2, day * 5), "test_up", Points(0), true, false);
    profile.AddToCalendar(SDate(2010, 3, 1), "wo_a", Points(1), true, false);
    std::vector<SCalendarEntry> out;
    // Here the same id may repeat, since the entries themselves are wanted. The newer wo_a is
    // passed over without counting, so days 25, 20 and 15 are returned.
    profile.CollectLastWorkoutsOfTypeFromCalendar(3, "test_up", out);
    ASSERT_EQ(3u, out.size());
    EXPECT_STREQ("20100225", out[0].date.c_str());
    EXPECT_STREQ("20100215", out[2].date.c_str());
    std::vector<SCalendarEntry> none;
    // A limit of 0 must stop the walk before the first match is added.
    profile.CollectLastWorkoutsOfTypeFromCalendar(0, "test_up", none);
    EXPECT_TRUE(none.empty());
}

TEST_F(CalendarTest, FitnessTestCheckAndResult) {
    profile.AddToCalendar(SDate(2010, 3, 4), "wo_a", Points(1), true, false);
    EXPECT_FALSE(profile.CheckCalendarFor(new CCalendarFilterCheckFirstFitnessTest));
    profile.AddToCalendar(SDate(2010, 3, 5), "test_bal", Points(0), true, false);
    profile.AddToCalendar(SDate(2010, 3, 5), "test_bal", Points(0), true, false);
    // The only one of the three test entries with a true last flag. It is the newest, so it would
    // take the result below if the flags were not compared.
    profile.AddToCalendar(SDate(2010, 3, 5), "test_bal", Points(0), true, true);
    EXPECT_TRUE(profile.CheckCalendarFor(new CCalendarFilterCheckFirstFitnessTest));

    // The date, the id and both flags have to match. The entries at index 1 and 2 do, and the
    // later one receives the 42.
    profile.SetFitnessTestValueReachedAt(SDate(2010, 3, 5), "test_bal", true, false, 42);
    profile.SetFitnessTestValueReachedAt(SDate(2010, 4, 5), "test_bal", true, false, 7);  // no such month
    profile.SetFitnessTestValueReachedAt(SDate(2010, 3, 5), "test_up", true, false, 9);   // no such entry
    const CCalendarMonth month = profile.GetCalendarMonth(SDate(2010, 3, 5));
    const int expected[] = {0, 0, 42, 0};  // the latest entry with those flags only
    for (size_t i = 0; i < month.content.size(); ++i) EXPECT_EQ(expected[i], month.content[i].fitnessTestResult) << i;
    // Setting a value for April must not create that month in the calendar as a side effect.
    EXPECT_EQ(1u, profile.GetProfileData().calendar.size());
}

TEST_F(CalendarTest, DayViewListsTheDaysWorkoutsAndTests) {
    struct Player : CPlayerProfile {
        // Marks the month's last entry, so Custom has to run after the bookings, when that entry
        // is wo_c, and before the month is fetched for the view.
        void Custom() { profile.calendar["201003"].content.back().customUserEntry = true; }
    } player;
    player.AddToCalendar(SDate(2010, 3, 4), "wo_x", Points(9), true, false);
    player.AddToCalendar(SDate(2010, 3, 5), "wo_a", Points(1), true, false);
    player.AddToCalendar(SDate(2010, 3, 5), "test_bal", Points(0, 2), true, false);
    player.AddToCalendar(SDate(2010, 3, 5), "unknown", Points(5), true, false);
    player.AddToCalendar(SDate(2010, 3, 5), "wo_b", Points(1), true, false);
    player.AddToCalendar(SDate(2010, 3, 5), "wo_c", Points(1), true, false);
    player.Custom();
    const CCalendarMonth month = player.GetCalendarMonth(SDate(2010, 3, 5));

    CCalendarMonth::SDayView view;
    // At most 2 workouts and 5 tests are listed, newest first: wo_c appears under its custom name,
    // then wo_b, and wo_a is cut off.
    month.ToObject(view, SDate(2010, 3, 5), 2, 5);
    ASSERT_EQ(2u, view.workouts.size());
    EXPECT_STREQ("UserDefinedWorkout", view.workouts[0].c_str());
    EXPECT_STREQ("wo_b", view.workouts[1].c_str());
    ASSERT_EQ(1u, view.fitnessTests.size());
    EXPECT_STREQ("test_bal", view.fitnessTests[0].c_str());
    // The list limit doesn't touch the sum: Cardio is 1 + 0 + 5 + 1 + 1 = 8 with wo_a included,
    // while the 9 points of 4 March stay out.
    EXPECT_EQ(Points(8, 2), view.focusPoints);  // the unknown workout still counts
    EXPECT_STREQ("[WOP]", view.basePath.c_str());  // no shortcut set in this test

    CCalendarMonth::SDayView empty;
    month.ToObject(empty, SDate(2010, 3, 6), 2, 5);
    EXPECT_TRUE(empty.workouts.empty() && empty.fitnessTests.empty());
    EXPECT_EQ(0, empty.focusPoints.GetSum());
}

TEST_F(CalendarTest, StatisticsOverviewSumsAndDailyMaxima) {
    profile.AddToCalendar(SDate(2010, 3, 1), "wo_a", Points(10, 1), true, false);
    profile.AddToCalendar(SDate(2010, 3, 1), "wo_b", Points(10, 1), true, false);  // day 1: cardio 20
    profile.AddToCalendar(SDate(2010, 3, 2), "test_up", Points(0, 0, 3), true, false);
    profile.AddToCalendar(SDate(2010, 3, 3), "wo_c", Points(15, 4), true, false);
    profile.AddToCalendar(SDate(2010, 3, 3), "unknown", Points(1), true, false);
    CCalendarMonth::SStatisticsOverview overview;
    // The fitness test ends up in workouts and the plain workouts in challenges. The limit of 2
    // applies to challenges, which is why wo_a is missing there.
    profile.GetCalendarMonth(SDate(2010, 3, 1)).ToObjectStatisticsOverview(overview, 5, 2);
    EXPECT_EQ(Points(36, 6, 3), overview.totals);
    // Each category has its own best day: Cardio 20 on day 1 against 15 + 1 = 16 on day 3,
    // Flexibility 4 on day 3, Balance 3 on day 2.
    EXPECT_EQ(Points(20, 4, 3), overview.maxima);  // the earliest day's sum counts too
    ASSERT_EQ(1u, overview.workouts.size());
    EXPECT_STREQ("test_up", overview.workouts[0].c_str());
    ASSERT_EQ(2u, overview.challenges.size());
    EXPECT_STREQ("wo_c", overview.challenges[0].c_str());
    EXPECT_STREQ("wo_b", overview.challenges[1].c_str());
}

TEST_F(CalendarTest, StatisticDetailGivesOnePointPerDay) {
    profile.AddToCalendar(SDate(2010, 3, 1), "wo_a", Points(10, 1), true, false);
    profile.AddToCalendar(SDate(2010, 3, 1), "wo_b", Points(5, 1), true, false);
    profile.AddToCalendar(SDate(2010, 3, 8), "wo_b", Points(2, 0), true, false);
    const CCalendarMonth month = profile.GetCalendarMonth(SDate(2010, 3, 1));
    const struct {
        int category;
        // The values expected for 1 and 8 March: Cardio 10 + 5 = 15, then 2. Categories -1 and 6
        // still give a point for each day, with value 0.
        float first, second;
    } cases[] = {{FOCUS_CARDIO, 15, 2}, {FOCUS_FLEXIBILITY, 2, 0}, {-1, 0, 0}, {6, 0, 0}};
    for (const auto& c : cases) {
        std::vector<SChartPoint> points;
        month.ToObjectStatisticDetail(points, c.category);
        ASSERT_EQ(2u, points.size());
        EXPECT_EQ(SDate(2010, 3, 1), points[0].date);
        EXPECT_FLOAT_EQ(c.first, points[0].value) << c.category;
        EXPECT_EQ(SDate(2010, 3, 8), points[1].date);
        EXPECT_FLOAT_EQ(c.second, points[1].value) << c.category;
    }
    std::vector<SChartPoint> none;
    // Without entries there are no days, so not even a zero point is added.
    CCalendarMonth::Empty().ToObjectStatisticDetail(none, FOCUS_CARDIO);
    EXPECT_TRUE(none.empty());
}

}  // namespace
