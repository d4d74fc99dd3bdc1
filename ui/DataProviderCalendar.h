#pragma once
// The calendar screens: where the player's calendar starts, a month's days
// and one day's bookings, chosen by the number of parameters (year and month
// first, then day, most workouts and most tests).
#include "ui_middleware/DataProvider.h"

class DataProviderCalendar : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // None: the start month's date object; (year, month): the month's day
    // objects; (year, month, day, maxWorkouts, maxTests): the day view; any
    // other number no data.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
