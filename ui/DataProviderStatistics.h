#pragma once
// The statistics screens: the greatest weight, a month's overview and the
// daily chart of one focus category or of the weight, chosen by the number
// of parameters (year and month first).
#include "ui_middleware/DataProvider.h"

class DataProviderStatistics : public vesk::DataProvider {
public:
    // The category numbers of the names "Cardio" .. "LowerStrength" and 6
    // "Weight"; -1 for any other text.
    static int GetCategoryIndex(const char* name);

    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // None: {"MaxWeight"}; (year, month) or (year, month, maxTests,
    // maxWorkouts): the month's overview; (year, month, category name): the
    // category's daily chart; 1 or more than 4 parameters no data.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
