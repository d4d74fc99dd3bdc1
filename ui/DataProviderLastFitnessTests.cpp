#include "ui/DataProviderLastFitnessTests.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderLastFitnessTests::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderLastFitnessTests::Request(unsigned long index) {
    (void)index;
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderLastFitnessTests::Request(unsigned long index, unsigned long count) {
    (void)index;
    (void)count;
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderLastFitnessTests::Request(unsigned long index, unsigned long count,
                                                                     const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    // Lacks its work (the last fitness tests): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}
