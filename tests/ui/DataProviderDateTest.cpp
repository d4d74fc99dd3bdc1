// The date provider: day counts and weekdays against std::chrono over
// 1990-2400, the odd inputs a movie can pass against the day-by-day walk the
// counts replace, and the answers' members for each number of parameters.
#include "ui/DataProviderDate.h"

#include <chrono>
#include <cstdint>

#include "platform/os/OSTime.h"
#include "tests/profile/ProfileTestSupport.h"
#include "tests/ui/ProviderMovieFixture.h"

namespace {

using Date = DataProviderDate::SDate;

// The walk from the reference date, step by step, in 32-bit unsigned
// arithmetic: the answers the closed form must give.
std::uint32_t DateTestWalk(const Date& date) {
    const Date& ref = DataProviderDate::s_RefDate;
    std::uint32_t days = 0;
    for (std::uint32_t y = ref.year; y < date.year; ++y) {
        for (std::uint32_t m = 1; m <= 12; ++m) days += DataProviderDate::GetMonthLength(y, m);
        if (y == ref.year) days -= 1;
    }
    const bool refYear = date.year == ref.year;
    for (std::uint32_t m = refYear ? ref.month : 1; m < date.month; ++m) {
        days += DataProviderDate::GetMonthLength(date.year, m);
        if (refYear && m == ref.month) days -= 1;
    }
    days += refYear && date.month == ref.month ? date.day - ref.day : date.day;
    return days;
}

TEST(DataProviderDateDays, EveryDayFrom1990To2400MatchesTheCivilCalendar) {
    using namespace std::chrono;
    const sys_days ref = year{1990} / January / 1;
    for (sys_days d = ref; d <= sys_days(year{2400} / December / 31); d += days{1}) {
        const year_month_day ymd(d);
        const Date date{std::uint32_t(int(ymd.year())), unsigned(ymd.month()), unsigned(ymd.day()), 0};
        const std::uint32_t expected = std::uint32_t((d - ref).count());
        ASSERT_EQ(expected, DataProviderDate::GetDiffLengthToRef(date)) << int(ymd.year()) << "-" << date.month;
        ASSERT_EQ(weekday(d).c_encoding(), DataProviderDate::GetDayOfWeek(date)) << int(ymd.year());
        if (date.day == 1) {
            ASSERT_EQ(unsigned((ymd.year() / ymd.month() / last).day()),
                      DataProviderDate::GetMonthLength(date.year, date.month));
        }
    }
}

// Dates a movie may pass that no calendar has: months 0 and past 12, day 0
// and days past a month's end, years before 1990 and near 2^32.
TEST(DataProviderDateDays, OddDatesAnswerAsTheWalk) {
    const std::uint32_t years[] = {0, 1, 1600, 1900, 1989, 1990, 1991, 2000, 2100, 2400, 9999};
    const std::uint32_t months[] = {0, 1, 2, 3, 12, 13, 255};
    const std::uint32_t days[] = {0, 1, 28, 31, 99, 4294967295u};
    for (std::uint32_t y : years) {
        for (std::uint32_t m : months) {
            for (std::uint32_t d : days) {
                const Date date{y, m, d, 0};
                ASSERT_EQ(DateTestWalk(date), DataProviderDate::GetDiffLengthToRef(date)) << y << " " << m << " " << d;
                ASSERT_EQ((1 + DateTestWalk(date)) % 7, DataProviderDate::GetDayOfWeek(date)) << y << " " << m;
            }
        }
        // The last month number counts as 13: too far for the walk itself.
        EXPECT_EQ(DateTestWalk(Date{y, 13, 9, 0}), DataProviderDate::GetDiffLengthToRef(Date{y, 4294967295u, 9, 0}));
    }
}

TEST(DataProviderDateDays, KnownAnswers) {
    struct Row {
        Date date;
        std::uint32_t diff;
        std::uint32_t weekday;
    };
    const Row rows[] = {
        {{1990, 1, 1, 0}, 0, 1},      {{1990, 2, 1, 0}, 31, 4},     {{1991, 1, 1, 0}, 365, 2},
        {{2011, 1, 1, 0}, 7670, 6},   {{2011, 3, 15, 0}, 7743, 2},
        // Before 1990 a date counts its day of the year: 31 + 28 + 15.
        {{1985, 3, 15, 0}, 74, 5},
        // Months past 12 add nothing: 13/1 of 1990 is day 365 less the reference day plus 1.
        {{1990, 13, 1, 0}, 365, 2},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.diff, DataProviderDate::GetDiffLengthToRef(row.date)) << row.date.year << "-" << row.date.month;
        EXPECT_EQ(row.weekday, DataProviderDate::GetDayOfWeek(row.date)) << row.date.year << "-" << row.date.month;
    }
    struct Length {
        std::uint32_t year, month, days;
    };
    const Length lengths[] = {{2000, 2, 29}, {2012, 2, 29}, {1900, 2, 28}, {2100, 2, 28}, {2011, 2, 28},
                              {2010, 13, 0}, {2010, 0, 0},  {2010, 4, 30}, {2010, 12, 31}};
    for (const Length& l : lengths) EXPECT_EQ(l.days, DataProviderDate::GetMonthLength(l.year, l.month)) << l.year;
}

// Far years answer without walking: 400 years are 146097 days at any
// distance, in the walk's 32-bit count too.
TEST(DataProviderDateDays, FourHundredYearsAreOneCycleUpToTheLastYear) {
    const std::uint32_t years[] = {1991, 2011, 1000000, 4294966895u};
    for (std::uint32_t y : years) {
        for (std::uint32_t m : {1u, 2u, 3u, 12u}) {
            const Date date{y, m, 15, 0};
            const Date later{y + 400, m, 15, 0};
            EXPECT_EQ(std::uint32_t(DataProviderDate::GetDiffLengthToRef(date) + 146097u),
                      DataProviderDate::GetDiffLengthToRef(later))
                << y << "-" << m;
        }
    }
}

class DataProviderDateTest : public provider_test::ProviderMovieTest {
protected:
    void TearDown() override { OSSetVirtualTime(false); }
    DataProviderDate* provider = Bind(new DataProviderDate());
};

TEST_F(DataProviderDateTest, AnswersByNumberOfParameters) {
    profiletest::SetToday(2011, 3, 15);
    struct Row {
        std::vector<Param> params;
        const char* answer;
    };
    const Row rows[] = {
        {{}, "status 2\n[0] {\n  Year: number 2011\n  Month: number 3\n  Day: number 15\n  DayOfWeek: number 2\n}\n"},
        {{1990, 1}, "status 2\n[0] {\n  FirstDayOfMonth: number 1\n  NumberOfDays: number 31\n}\n"},
        {{2000, 2}, "status 2\n[0] {\n  FirstDayOfMonth: number 2\n  NumberOfDays: number 29\n}\n"},
        {{2010, 13}, "status 2\n[0] {\n  FirstDayOfMonth: number 6\n  NumberOfDays: number 0\n}\n"},
        {{2011, 1, 1}, "status 2\n[0] {\n  DayOfWeek: number 6\n}\n"},
        // Parameters read as unsigned: fractions drop, negatives are 0, texts 0.
        {{2011.9, 1.5, 1.2}, "status 2\n[0] {\n  DayOfWeek: number 6\n}\n"},
        {{2011, -3, 15}, "status 2\n[0] {\n  DayOfWeek: number 6\n}\n"},
        {{u"2011", 1, 1}, "status 2\n[0] {\n  DayOfWeek: number 2\n}\n"},
        {{2011}, "status 0\n"},
        {{2011, 1, 1, 0}, "status 0\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.answer, provider_test::Dump(provider->Request(7, 9, Params(row.params))))
            << row.params.size() << " parameters";
    }
    // The short forms ask with no parameters: today.
    EXPECT_EQ(rows[0].answer, provider_test::Dump(provider->Request(3)));
    EXPECT_EQ(rows[0].answer, provider_test::Dump(provider->Request(3, 4)));
    EXPECT_EQ(-1, provider->GetLength());
}

}  // namespace
