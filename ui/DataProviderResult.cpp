#include "ui/DataProviderResult.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderResult::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderResult::Request(unsigned long index) {
    return Request(index, 1, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderResult::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderResult::Request(unsigned long index, unsigned long count,
                                                           const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    // Lacks its work (the workout's results): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}

std::int32_t DataProviderResult::Replace(unsigned long index, const vesk::ASObject& item) {
    // Lacks the change it makes: answers as an unchanged provider for now.
    return vesk::DataProvider::Replace(index, item);
}
