/*
 * Turns a calendar day into its eight-digit text and back, reads today from the clock, and orders
 * days by year, month and day.
 */
#include "profile/Date.h"

#include "base/core/StringUtil.h"
#include "base/core/Time.h"
#include "profile/ASWriter.h"

namespace EProfile {

String SDate::ToString() const { return String::Create("%d%02d%02d", year, int(month), int(day)); }

void SDate::FromString(const String& text) {
    // The positions are fixed: "20240307" gives 2024, 3 and 7.
    year = StringUtil::StrToInt(text.SubString(0, 4));
    month = static_cast<signed char>(StringUtil::StrToInt(text.SubString(4, 2)));
    day = static_cast<signed char>(StringUtil::StrToInt(text.SubString(6, 2)));
}

SDate SDate::GetCurrentDate() {
    const Time now = Time::GetCurrentTime();
    return SDate(now.year, now.month, now.day);
}

void SDate::ToObject(vesk::ASObject& obj) const {
    ASWriter::SetNumber(obj, "Year", year);
    ASWriter::SetNumber(obj, "Month", month);
    ASWriter::SetNumber(obj, "Day", day);
}

// Year 2024 and month 3 give "202403"; the padding puts March before October in text order.
String SDate::MonthKey() const { return String::Create("%d%02d", year, int(month)); }

bool SDate::operator<(const SDate& other) const {
    if (year != other.year) return year < other.year;
    if (month != other.month) return month < other.month;
    return day < other.day;
}

}  // namespace EProfile
