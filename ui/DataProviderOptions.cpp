#include "ui/DataProviderOptions.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderOptions::GetLength() { return 1; }

vesk::DataProvider::DataResult DataProviderOptions::Request(unsigned long index) {
    return Request(index, 1, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderOptions::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderOptions::Request(unsigned long index, unsigned long count,
                                                            const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    // Lacks its work (the options): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}

std::int32_t DataProviderOptions::Replace(unsigned long index, const vesk::ASObject& item) {
    // Lacks the change it makes: answers as an unchanged provider for now.
    return vesk::DataProvider::Replace(index, item);
}
