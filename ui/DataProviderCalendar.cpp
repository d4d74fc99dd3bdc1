#include "ui/DataProviderCalendar.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderCalendar::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderCalendar::Request(unsigned long index) {
    return Request(index, 1, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderCalendar::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderCalendar::Request(unsigned long index, unsigned long count,
                                                             const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    // Lacks its work (the calendar month and its days): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}
