#include "ui/DataProviderClasses.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderClasses::GetLength() { return 0; }

vesk::DataProvider::DataResult DataProviderClasses::Request(unsigned long index) {
    return Request(index, 0, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderClasses::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderClasses::Request(unsigned long index, unsigned long count,
                                                            const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    // Lacks its work (the classes and their workouts (i and n are ignored)): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}
