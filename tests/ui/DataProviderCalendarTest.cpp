// The calendar, statistics and last-fitness-test providers over one month of
// bookings: each number of parameters, the values a movie may get wrong,
// and every answer's members by name, type and order.
#include "ui/DataProviderCalendar.h"

#include "tests/ui/ProviderWorldFixture.h"
#include "ui/DataProviderLastFitnessTests.h"
#include "ui/DataProviderStatistics.h"

namespace {

using EProfile::SDate;
using EProfile::SFocusPoints;

// Category index 0 to 5 stands for cardio, flexibility, balance, upper, core and lower, in the
// order the dumps print them. The argument order must therefore follow that index order:
// CalendarPoints(5, 0, 2, 0, 0, 0) sets index 0 to 5 and index 2 to 2, the points w_run declares.
SFocusPoints CalendarPoints(int cardio, int flexibility, int balance, int upper, int core, int lower) {
    SFocusPoints points;
    const int values[] = {cardio, flexibility, balance, upper, core, lower};
    for (int c = 0; c < 6; ++c) points.Set(c, values[c]);
    return points;
}

// March 2011: 2nd w_run and s_lift, 10th the balance test t_step (9), 15th
// w_stretch; February: t_step on the 1st to the 7th with the day as its
// value; weights 80 on 15 January and 78 on 10 March.
class DataProviderCalendarTest : public provider_test::ProviderWorldTest {
protected:
    // The classes, workouts and tests are declared before Start(), and the bookings that name them
    // follow it. The points passed to AddToCalendar repeat by hand those in the workouts' XML, so
    // a change to one needs the other.
    void SetUp() override {
        ProviderWorldTest::SetUp();
        Class("c_yoga", 2);
        Workout("w_run", "c_yoga", "<Cardio>5</Cardio><Balance>2</Balance>");
        Workout("w_stretch", "c_yoga", "<Flexibility>4</Flexibility>");
        Workout("s_lift", "c_yoga", "<StrengthUpper>6</StrengthUpper><StrengthLower>3</StrengthLower>");
        FitnessTest("t_step", "c_yoga", "Balance");
        Start();
        EProfile::CPlayerProfile* p = Profile();
        // Each value equals its day, so an expected triple such as {2, 7, 7} shows directly which
        // booking a result came from.
        for (int day = 1; day <= 7; ++day) {
            p->AddToCalendar(SDate(2011, 2, day), "t_step", SFocusPoints(), true, false);
            p->SetFitnessTestValueReachedAt(SDate(2011, 2, day), "t_step", true, false, day);
        }
        // Two workouts share this day and their points add up to 5, 0, 2, 6, 0, 3. UpperStrength
        // with 6 is then the day's best category, and the month's answer holds one record for the
        // day, not two.
        p->AddToCalendar(SDate(2011, 3, 2), "w_run", CalendarPoints(5, 0, 2, 0, 0, 0), true, false);
        p->AddToCalendar(SDate(2011, 3, 2), "s_lift", CalendarPoints(0, 0, 0, 6, 0, 3), true, false);
        // The test is booked without points. The day still counts as a booked day: the charts show
        // it with 0, and the calendar names Cardio, the category at index 0, as its best.
        p->AddToCalendar(SDate(2011, 3, 10), "t_step", SFocusPoints(), true, false);
        p->SetFitnessTestValueReachedAt(SDate(2011, 3, 10), "t_step", true, false, 9);
        p->AddToCalendar(SDate(2011, 3, 15), "w_stretch", CalendarPoints(0, 4, 0, 0, 0, 0), true, false);
        // This weight lies outside March on purpose of the weight chart: it is the value carried
        // to 1 March, and it is also the greatest weight in the answer without parameters.
        p->AddToWeightHistory(SDate(2011, 1, 15), 80.0f);
        p->AddToWeightHistory(SDate(2011, 3, 10), 78.0f);
    }
    // The answer is the whole dump, so a renamed, retyped or reordered member fails the
    // comparison.
    struct Row {
        std::vector<Param> params;
        std::string answer;
    };
};

// Each depth indents by two spaces and the members sit two further in. Depth 1 gives "  Date {"
// with "    Year: number 2011" below it, as for a member of a top-level record.
std::string CalendarDate(int year, int month, int day, int depth) {
    const std::string in(std::size_t(depth) * 2, ' ');
    return in + "Date {\n" + in + "  Year: number " + std::to_string(year) + "\n" + in + "  Month: number " +
           std::to_string(month) + "\n" + in + "  Day: number " + std::to_string(day) + "\n" + in + "}\n";
}

TEST_F(DataProviderCalendarTest, CalendarAnswersByNumberOfParameters) {
    DataProviderCalendar* provider = Bind(new DataProviderCalendar());
    // The days come newest first: 15, 10, 2. LastFitnessTestCategory is filled only for the 10th,
    // the one day here with a fitness test, and is an empty string for the others.
    const std::string march =
        "status 2\n"
        "[0] {\n" + CalendarDate(2011, 3, 15, 1) +
        "  BestFocusPointsCategory: string \"Flexibility\"\n"
        "  LastFitnessTestCategory: string \"\"\n"
        "}\n"
        "[1] {\n" + CalendarDate(2011, 3, 10, 1) +
        "  BestFocusPointsCategory: string \"Cardio\"\n"
        "  LastFitnessTestCategory: string \"Balance\"\n"
        "}\n"
        "[2] {\n" + CalendarDate(2011, 3, 2, 1) +
        "  BestFocusPointsCategory: string \"UpperStrength\"\n"
        "  LastFitnessTestCategory: string \"\"\n"
        "}\n";
    // With the counts 1 and 5 the list holds just s_lift, the later booked of the day's two
    // workouts. FocusPoints still sum both: Cardio 5 and Balance 2 come from w_run, which the list
    // leaves out.
    const std::string secondOfMarch =
        "status 2\n"
        "[0] {\n"
        "  BasePath: string \"/common/Workouts\"\n"
        "  Workouts [\n"
        "    [0]: string \"s_lift\"\n"
        "  ]\n"
        "  FitnessTests [\n"
        "  ]\n"
        "  FocusPoints {\n"
        "    Cardio: number 5\n"
        "    Flexibility: number 0\n"
        "    Balance: number 2\n"
        "    UpperStrength: number 6\n"
        "    CoreStrength: number 0\n"
        "    LowerStrength: number 3\n"
        "  }\n"
        "}\n";
    // The number of parameters picks the form: none for the first day, two for a month, five for a
    // day, and the other counts tried here give status 0. A month without bookings, such as April,
    // is a success with no records. March is asked again after the day form, so state left behind
    // by that request would show.
    const Row rows[] = {
        // The calendar starts on its first booked day.
        {{}, "status 2\n[0] {\n  Year: number 2011\n  Month: number 2\n  Day: number 1\n}\n"},
        {{2011, 3}, march},
        {{2011.7, 3.2}, march},  // integers by truncation
        {{2011, 4}, "status 2\n"},
        {{2011, 3, 2, 1, 5}, secondOfMarch},
        {{2011, 3}, march},
        {{2011}, "status 0\n"},
        {{2011, 3, 2}, "status 0\n"},
        {{2011, 3, 2, 1}, "status 0\n"},
        {{2011, 3, 2, 1, 5, 0}, "status 0\n"},
    };
    // The count passed here is 1, yet March must answer its three records: this provider does not
    // cut its answer by the count.
    for (const Row& row : rows) {
        EXPECT_EQ(row.answer, provider_test::Dump(provider->Request(0, 1, Params(row.params))))
            << row.params.size() << " parameters";
    }
    // The short forms ask with no parameters.
    EXPECT_EQ(rows[0].answer, provider_test::Dump(provider->Request(4)));
    // The start and count of the short form change nothing either; the answer is the first booked
    // day again.
    EXPECT_EQ(rows[0].answer, provider_test::Dump(provider->Request(4, 2)));
    EXPECT_EQ(-1, provider->GetLength());
}

TEST_F(DataProviderCalendarTest, CalendarOfAnEmptyDiaryStartsToday) {
    // Replacing the profile drops the bookings made in SetUp, and pointers to the old profile must
    // not be used after this. The provider is bound only once the new, empty profile exists.
    EProfile::CPlayerProfile::Release();
    EProfile::CPlayerProfile::CreateInstance();
    DataProviderCalendar* provider = Bind(new DataProviderCalendar());
    EXPECT_EQ("status 2\n[0] {\n  Year: number 2011\n  Month: number 3\n  Day: number 15\n}\n",
              provider_test::Dump(provider->Request(0)));
}

// Each id becomes a record of its own with a single ID member. An empty list still prints its
// opening and closing lines, which is what the rows with counts of 0 expect.
std::string StatisticsIds(const char* name, const std::vector<const char*>& ids) {
    std::string out = std::string("  ") + name + " [\n";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        out += "    [" + std::to_string(i) + "] {\n      ID: string \"" + ids[i] + "\"\n    }\n";
    }
    return out + "  ]\n";
}

// The first list is printed under Workouts and the second under Challenges. The totals are fixed
// to the bookings of March, and each Max equals its total because every category that scores does
// so on a single day: flexibility on the 15th, the others on the 2nd.
std::string StatisticsOverview(const std::vector<const char*>& tests, const std::vector<const char*>& workouts) {
    return "status 2\n"
           "[0] {\n"
           "  Cardio: number 5\n  Flexibility: number 4\n  Balance: number 2\n"
           "  UpperStrength: number 6\n  CoreStrength: number 0\n  LowerStrength: number 3\n"
           "  MaxCardio: number 5\n  MaxFlexibility: number 4\n  MaxBalance: number 2\n"
           "  MaxUpperStrength: number 6\n  MaxCoreStrength: number 0\n  MaxLowerStrength: number 3\n" +
           StatisticsIds("Workouts", tests) + StatisticsIds("Challenges", workouts) + "}\n";
}

// Each point must hold four numbers, year, month, day and value, since they are read by index
// without a check. {2011, 3, 2, 5} becomes the date 2 March 2011 with FocusPoints 5. No points
// leaves just the status line.
std::string StatisticsChart(const std::vector<std::vector<int>>& points) {
    std::string out = "status 2\n";
    for (std::size_t i = 0; i < points.size(); ++i) {
        out += "[" + std::to_string(i) + "] {\n" + CalendarDate(points[i][0], points[i][1], points[i][2], 1) +
               "  FocusPoints: number " + std::to_string(points[i][3]) + "\n}\n";
    }
    return out;
}

TEST_F(DataProviderCalendarTest, StatisticsAnswersByNumberOfParameters) {
    DataProviderStatistics* provider = Bind(new DataProviderStatistics());
    // Three parameters ask for a chart and four for the overview with its two list lengths.
    // Lengths 1 and 2 give one test and the two newest workouts; 5 and 5 exceed what March holds
    // and give all of it, without February's tests. February has no weighing of its own, so its
    // weight chart is empty although January's weight precedes it.
    const Row rows[] = {
        // The current weight is 75: the history's 80 is the greatest.
        {{}, "status 2\n[0] {\n  MaxWeight: number 80\n}\n"},
        {{2011, 3}, StatisticsOverview({}, {})},
        {{2011, 3, 1, 2}, StatisticsOverview({"t_step"}, {"w_stretch", "s_lift"})},
        {{2011, 3, 5, 5}, StatisticsOverview({"t_step"}, {"w_stretch", "s_lift", "w_run"})},
        // Negative counts read as 0.
        {{2011, 3, -1, -5}, StatisticsOverview({}, {})},
        {{2011, 3, u"Cardio"}, StatisticsChart({{2011, 3, 2, 5}, {2011, 3, 10, 0}, {2011, 3, 15, 0}})},
        {{2011, 3, u"UpperStrength"}, StatisticsChart({{2011, 3, 2, 6}, {2011, 3, 10, 0}, {2011, 3, 15, 0}})},
        // A name none of the seven (the case differs) asks for category -1: days with 0.
        {{2011, 3, u"cardio"}, StatisticsChart({{2011, 3, 2, 0}, {2011, 3, 10, 0}, {2011, 3, 15, 0}})},
        {{2011, 3, 7}, StatisticsChart({{2011, 3, 2, 0}, {2011, 3, 10, 0}, {2011, 3, 15, 0}})},
        // The weight chart carries January's weight into the first of March.
        {{2011, 3, u"Weight"}, StatisticsChart({{2011, 3, 1, 80}, {2011, 3, 10, 78}})},
        {{2011, 2, u"Weight"}, "status 2\n"},
        {{2011}, "status 0\n"},
        {{2011, 3, 1, 2, 3}, "status 0\n"},
    };
    // Start and count are both 0 here and the answers are still complete, so neither limits the
    // records.
    for (const Row& row : rows) {
        EXPECT_EQ(row.answer, provider_test::Dump(provider->Request(0, 0, Params(row.params))))
            << row.params.size() << " parameters";
    }
    EXPECT_EQ(rows[0].answer, provider_test::Dump(provider->Request(1)));
    EXPECT_EQ(rows[0].answer, provider_test::Dump(provider->Request(1, 3)));
    // The chart sorted a copy: the history keeps its booking order.
    const EProfile::CWeightHistory history = Profile()->GetWeightHistory();
    // The size is asserted, not merely expected, because the next line reads the first entry.
    // Dates are held as eight digits, so 15 January 2011 reads 20110115.
    ASSERT_EQ(2u, history.size());
    EXPECT_STREQ("20110115", history[0].date.c_str());
}

// Each result is month, day and value; the year is fixed at 2011. {3, 10, 9} becomes 10 March 2011
// with ValueReached 9.
std::string LastTests(const std::vector<std::vector<int>>& results) {
    std::string out = "status 2\n";
    for (std::size_t i = 0; i < results.size(); ++i) {
        out += "[" + std::to_string(i) + "] {\n" + CalendarDate(2011, results[i][0], results[i][1], 1) +
               "  ValueReached: number " + std::to_string(results[i][2]) + "\n}\n";
    }
    return out;
}

TEST_F(DataProviderCalendarTest, LastFitnessTestsNewestFirstAtMostTheCount) {
    DataProviderLastFitnessTests* provider = Bind(new DataProviderLastFitnessTests());
    // The count is passed as the second argument of Request, and here it does limit the answer.
    struct Case {
        unsigned long count;
        std::vector<Param> params;
        std::string answer;
    };
    // There are eight results for t_step, one in March and seven in February, so 5 stops at 4
    // February and 100 returns all eight. The extra parameter 3 is ignored. w_run was booked
    // without a value being set and answers its day with 0. An unknown id or an empty parameter
    // list succeeds with no records.
    const Case cases[] = {
        {5, {u"t_step"}, LastTests({{3, 10, 9}, {2, 7, 7}, {2, 6, 6}, {2, 5, 5}, {2, 4, 4}})},
        {1, {u"t_step", 3}, LastTests({{3, 10, 9}})},
        {0, {u"t_step"}, "status 2\n"},
        {100, {u"t_step"}, LastTests({{3, 10, 9}, {2, 7, 7}, {2, 6, 6}, {2, 5, 5}, {2, 4, 4}, {2, 3, 3}, {2, 2, 2},
                                      {2, 1, 1}})},
        // Past the largest int: every result.
        {4294967295ul, {u"t_step"}, LastTests({{3, 10, 9}, {2, 7, 7}, {2, 6, 6}, {2, 5, 5}, {2, 4, 4}, {2, 3, 3},
                                                {2, 2, 2}, {2, 1, 1}})},
        {5, {u"w_run"}, LastTests({{3, 2, 0}})},
        {5, {u"none"}, "status 2\n"},
        {5, {}, "status 2\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer, provider_test::Dump(provider->Request(0, c.count, Params(c.params)))) << c.count;
    }
    // The forms that take no parameter list fail with status 0, unlike the empty list above, which
    // gives status 2.
    EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(0)));
    EXPECT_EQ("status 0\n", provider_test::Dump(provider->Request(0, 5)));
}

}  // namespace
