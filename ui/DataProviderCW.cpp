/*
 * Answers each request with no data and reports a length of 0; the overloads pass the call along
 * until the one with index and count replies.
 */
#include "ui/DataProviderCW.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderCW::GetLength() { return 0; }

vesk::DataProvider::DataResult DataProviderCW::Request(unsigned long index) {
    return Request(index, 1);
}

vesk::DataProvider::DataResult DataProviderCW::Request(unsigned long index, unsigned long count) {
    (void)index;
    (void)count;
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderCW::Request(unsigned long index, unsigned long count,
                                                       const vesk::ASArray& params) {
    (void)params;
    // The parameters are dropped here, so they cannot change the answer.
    return Request(index, count);
}
