#pragma once
// The goal screens: the goal ids the goal manager holds, one goal's
// description, and a month's or a day's goal progress.
#include "ui_middleware/DataProvider.h"

class DataProviderGoals : public vesk::DataProvider {
public:
    // The number of goals.
    std::int32_t GetLength() override;
    // Request(i, 1).
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // By the number of parameters: none, {GoalID} of the goals from index (at
    // most count; no data from the end on); [goal id], the goal object;
    // [year, month], the month's days with goal progress; [year, month,
    // day], that day's {FocusPoints1, FocusPoints2}; more, no data.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
