#include "ui/DataProviderLanguages.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderLanguages::GetLength() {
    // Lacks the number of languages: 0 for now.
    return 0;
}

vesk::DataProvider::DataResult DataProviderLanguages::Request(unsigned long index) {
    (void)index;
    // Lacks its work (one language): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderLanguages::Request(unsigned long index, unsigned long count) {
    (void)index;
    (void)count;
    // Lacks its work (a range of languages): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderLanguages::Request(unsigned long index, unsigned long count,
                                                              const vesk::ASArray& params) {
    (void)params;
    return Request(index, count);
}
