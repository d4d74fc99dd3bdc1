#pragma once
// Calendar time from the console clock.

class Time {
public:
    Time();
    Time(int year, int month, int day, int hour, int minute, int second, int millisecond);

    // The console clock (OSGetTime) as calendar time; month counts from 1.
    static Time GetCurrentTime();

    int year;
    int month;  // 1..12
    int day;    // day of the month, 1..31
    int hour;
    int minute;
    int second;
    int millisecond;
};
