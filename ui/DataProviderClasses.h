#pragma once
// The classes and their workouts, by tab and filter.
#include "ui_middleware/DataProvider.h"

class DataProviderClasses : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
