#pragma once
// A calendar day of the profile records. Its text form "%d%02d%02d" (eight
// digits, YYYYMMDD) is how every record stores a date; with a four-digit year
// text order is chronological order, which the sorted containers rely on.
#include "base/core/String.h"

namespace vesk {
class ASObject;
}

namespace EProfile {

struct SDate {
    int year = 0;
    signed char month = 0;  // 1..12
    signed char day = 0;    // 1..31

    SDate() = default;
    SDate(int y, int m, int d) : year(y), month(static_cast<signed char>(m)), day(static_cast<signed char>(d)) {}

    String ToString() const;
    // Characters 0-3 year, 4-5 month, 6-7 day, each read as a leading decimal
    // number (0 when there is none): a text that is no date gives no date.
    void FromString(const String& text);
    static SDate GetCurrentDate();
    // "Year", "Month", "Day" as numbers.
    void ToObject(vesk::ASObject& obj) const;

    // "%d%02d" of year and month: the calendar's month key.
    String MonthKey() const;

    // By year, then month, then day.
    bool operator==(const SDate& other) const {
        return year == other.year && month == other.month && day == other.day;
    }
    bool operator<(const SDate& other) const;
};

}  // namespace EProfile
