#include "ui/DataProviderGoals.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderGoals::GetLength() {
    // Lacks the number of goals: 0 for now.
    return 0;
}

vesk::DataProvider::DataResult DataProviderGoals::Request(unsigned long index) {
    return Request(index, 1);
}

vesk::DataProvider::DataResult DataProviderGoals::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderGoals::Request(unsigned long index, unsigned long count,
                                                          const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    // Lacks its work (the goals and their pages): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}
