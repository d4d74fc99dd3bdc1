#pragma once
// One class's description with the number of what it holds.
#include "ui_middleware/DataProvider.h"

class DataProviderClassInfo : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // The first parameter is the class id: one class object with its count,
    // or no data when the catalogue does not know the class.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
