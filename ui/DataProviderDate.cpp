/*
 * Works out weekdays and month lengths from one reference date and hands them to the UI as script
 * objects. The shorter Request forms pass empty parameters to the three-argument form, so they
 * answer with today's date. A weekday comes from GetDayOfWeek, which adds the distance found by
 * GetDiffLengthToRef to the reference weekday. The calculations are static and keep no state
 * between calls.
 */
#include "ui/DataProviderDate.h"

#include "base/core/Time.h"
#include "ui/DataProviderIO.h"

// GetDiffLengthToRef relies on this being 1 January: for a later year it counts whole years and
// takes off just 1. The last field is the weekday that GetDayOfWeek starts from, so it must match
// the date.
const DataProviderDate::SDate DataProviderDate::s_RefDate = {1990, 1, 1, 1};

namespace {

bool DateProviderIsLeap(std::uint64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Leap years among 1..year.
std::uint64_t DateProviderLeapsThrough(std::uint64_t year) { return year / 4 - year / 100 + year / 400; }

// Days of the year's months 1 to months (at most 12).
std::uint64_t DateProviderDaysOfMonths(std::uint64_t year, std::uint32_t months) {
    static const unsigned short kBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    // The leap day counts once February is included: in a leap year one month gives 31 and two
    // give 60.
    return kBefore[months] + (months >= 2 && DateProviderIsLeap(year) ? 1 : 0);
}

}  // namespace

std::uint32_t DataProviderDate::GetMonthLength(std::uint32_t year, std::uint32_t month) {
    static const unsigned char kLength[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 0 || month > 12) return 0;
    if (month == 2 && DateProviderIsLeap(year)) return 29;
    return kLength[month];
}

std::uint32_t DataProviderDate::GetDiffLengthToRef(const SDate& date) {
    const SDate& ref = s_RefDate;
    const bool refYear = date.year == ref.year;
    std::uint64_t days = 0;
    // Whole years from the reference year on, less the reference day.
    if (date.year > ref.year) {
        const std::uint64_t years = std::uint64_t(date.year) - ref.year;
        // The two leap counts differ by the leap years from the reference year up to the year
        // before the date's. For 1993 this is 3 * 365 + (483 - 482) = 1096.
        days += 365 * years + DateProviderLeapsThrough(date.year - 1) - DateProviderLeapsThrough(ref.year - 1);
        days -= 1;
    }
    // Months of the date's year before its month, from the reference month in
    // the reference year.
    const std::uint32_t first = refYear ? ref.month : 1;
    if (date.month > first) {
        const std::uint32_t last = date.month - 1 < 12 ? date.month - 1 : 12;  // months past 12 add 0
        if (last >= first) {
            days += DateProviderDaysOfMonths(date.year, last) - DateProviderDaysOfMonths(date.year, first - 1);
        }
        // The whole-year branch did not run for the reference year, so the reference day comes off
        // here: 1 February 1990 gives 31 - 1 + 1 = 31.
        if (refYear) days -= 1;
    }
    days += refYear && date.month == ref.month ? std::uint64_t(date.day) - ref.day : date.day;
    return static_cast<std::uint32_t>(days);
}

std::uint32_t DataProviderDate::GetDayOfWeek(const SDate& date) {
    // For 1 February 1990 this is (1 + 31) % 7 = 4, a Thursday.
    return (s_RefDate.dayOfWeek + GetDiffLengthToRef(date)) % 7;
}

std::int32_t DataProviderDate::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderDate::Request(unsigned long index) {
    return Request(index, 0, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderDate::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderDate::Request(unsigned long index, unsigned long count,
                                                         const vesk::ASArray& params) {
    (void)index;
    (void)count;
    vesk::Player* player = GetPlayer();
    const unsigned long n = DataProviderIO::Count(params);
    if (n != 0 && n != 2 && n != 3) return DataProviderIO::NoData(player);
    vesk::ASObject item(player);
    if (n == 0) {
        const Time now = Time::GetCurrentTime();
        const SDate today = {std::uint32_t(now.year), std::uint32_t(now.month), std::uint32_t(now.day), 0};
        DataProviderIO::SetNumber(item, "Year", today.year);
        DataProviderIO::SetNumber(item, "Month", today.month);
        DataProviderIO::SetNumber(item, "Day", today.day);
        DataProviderIO::SetNumber(item, "DayOfWeek", GetDayOfWeek(today));
    } else {
        const std::uint32_t year = DataProviderIO::ReadUnsigned(params, 0);
        const std::uint32_t month = DataProviderIO::ReadUnsigned(params, 1);
        if (n == 2) {
            // An impossible month still gets a weekday: month 13 of 1990 is 365 days on, like 1
            // January 1991, while its NumberOfDays is 0.
            DataProviderIO::SetNumber(item, "FirstDayOfMonth", GetDayOfWeek(SDate{year, month, 1, 0}));
            DataProviderIO::SetNumber(item, "NumberOfDays", GetMonthLength(year, month));
        } else {
            const std::uint32_t day = DataProviderIO::ReadUnsigned(params, 2);
            DataProviderIO::SetNumber(item, "DayOfWeek", GetDayOfWeek(SDate{year, month, day, 0}));
        }
    }
    vesk::ASArray answer(player);
    answer.Push(item);
    return DataProviderIO::Data(answer);
}
