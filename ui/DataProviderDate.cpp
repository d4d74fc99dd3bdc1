#include "ui/DataProviderDate.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderDate::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderDate::Request(unsigned long index) {
    return Request(index, 0, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderDate::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderDate::Request(unsigned long index, unsigned long count,
                                                         const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    // Lacks its work (today's date and the date arithmetic (i and n are ignored)): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}
