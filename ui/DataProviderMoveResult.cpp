#include "ui/DataProviderMoveResult.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderMoveResult::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderMoveResult::Request(unsigned long index) {
    (void)index;
    // Lacks its work (the rating of the last move): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderMoveResult::Request(unsigned long index, unsigned long count) {
    (void)count;
    return Request(index);
}

vesk::DataProvider::DataResult DataProviderMoveResult::Request(unsigned long index, unsigned long count,
                                                               const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    return Request(0);
}
