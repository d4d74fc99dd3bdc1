#include "ui/DataProviderNews.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderNews::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderNews::Request(unsigned long index) {
    return Request(index, 0, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderNews::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderNews::Request(unsigned long index, unsigned long count,
                                                         const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    // Lacks its work (the news and teasers): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}
