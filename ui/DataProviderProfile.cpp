#include "ui/DataProviderProfile.h"

#include "ui/DataProviderIO.h"

std::int32_t DataProviderProfile::GetLength() { return 1; }

vesk::DataProvider::DataResult DataProviderProfile::Request(unsigned long index) {
    (void)index;
    // Lacks its work (the profile): answers no data for now.
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderProfile::Request(unsigned long index, unsigned long count) {
    (void)count;
    if (index != 0) return DataProviderIO::NoData(GetPlayer());
    return Request(0);
}

vesk::DataProvider::DataResult DataProviderProfile::Request(unsigned long index, unsigned long count,
                                                            const vesk::ASArray& params) {
    (void)params;
    return Request(index, count);
}

std::int32_t DataProviderProfile::Replace(unsigned long index, const vesk::ASObject& item) {
    // Lacks the change it makes: answers as an unchanged provider for now.
    return vesk::DataProvider::Replace(index, item);
}
