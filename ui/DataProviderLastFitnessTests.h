#pragma once
// The last results of one fitness test, newest first.
#include "ui_middleware/DataProvider.h"

class DataProviderLastFitnessTests : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // The first parameter is the test's workout id; at most count results,
    // each {"Date", "ValueReached"}.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
