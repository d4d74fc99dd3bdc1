/*
 * Fills a plain calendar record from its arguments or from the console clock.
 */
#include "base/core/Time.h"

#include "platform/os/OSTime.h"

// Month and day 0 lie outside their ranges, so a default Time is no real date.
Time::Time() : year(0), month(0), day(0), hour(0), minute(0), second(0), millisecond(0) {}

Time::Time(int year_, int month_, int day_, int hour_, int minute_, int second_, int millisecond_)
    : year(year_), month(month_), day(day_), hour(hour_), minute(minute_), second(second_),
      millisecond(millisecond_) {}

Time Time::GetCurrentTime() {
    OSCalendarTime calendar{};
    OSTicksToCalendarTime(OSGetTime(), &calendar);
    // calendar.mon counts from 0, so January becomes 1.
    return Time(calendar.year, calendar.mon + 1, calendar.mday, calendar.hour, calendar.min,
                calendar.sec, calendar.msec);
}
