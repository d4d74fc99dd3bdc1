#include "ui/DataProviderInGame.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderInGame::GetLength() {
    // Lacks the number of sequences of the current workout: 0 for now.
    return 0;
}

vesk::DataProvider::DataResult DataProviderInGame::Request(unsigned long index) {
    return Request(index, 1);
}

vesk::DataProvider::DataResult DataProviderInGame::Request(unsigned long index, unsigned long count) {
    (void)index;
    (void)count;
    // Lacks its work (the current workout's sequences): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderInGame::Request(unsigned long index, unsigned long count,
                                                           const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    // Lacks its work (the current workout's state): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}
