#include "ui/DataProviderMusic.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderMusic::GetLength() {
    // Lacks the number of playlists: 0 for now.
    return 0;
}

vesk::DataProvider::DataResult DataProviderMusic::Request(unsigned long index) {
    return Request(index, 1, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderMusic::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderMusic::Request(unsigned long index, unsigned long count,
                                                          const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    // Lacks its work (the playlists): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}
