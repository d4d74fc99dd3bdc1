#pragma once
// Today's date and the layout of a month: the weekday of its first day and
// its length. Days of the week run 0 (Sunday) to 6; 1 January 1990, the
// reference date, was a Monday.
//
// Day counts are computed in closed form (whole 400-year cycles, then the
// years and months left) with the answers of a day-by-day walk from the
// reference date in unsigned 32-bit arithmetic, so any year answers at once.
// Months past 12 add no days. Dates before the reference date keep the walk's
// answer: the day's number within its year (1 for 1 January).
#include <cstdint>

#include "ui_middleware/DataProvider.h"

class DataProviderDate : public vesk::DataProvider {
public:
    struct SDate {
        std::uint32_t year;
        std::uint32_t month;
        std::uint32_t day;
        std::uint32_t dayOfWeek;  // not read by the calculations
    };
    static const SDate s_RefDate;  // 1990-01-01, a Monday (1)

    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // By the number of parameters: none today {"Year", "Month", "Day",
    // "DayOfWeek"}; (year, month) {"FirstDayOfMonth", "NumberOfDays"};
    // (year, month, day) {"DayOfWeek"}; any other number no data.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;

    // 0 for month 0 and months above 12.
    static std::uint32_t GetMonthLength(std::uint32_t year, std::uint32_t month);
    // Days from the reference date to date (modulo 2^32).
    static std::uint32_t GetDiffLengthToRef(const SDate& date);
    static std::uint32_t GetDayOfWeek(const SDate& date);
};
