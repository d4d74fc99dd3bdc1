#pragma once
// One class's description.
#include "ui_middleware/DataProvider.h"

class DataProviderClassInfo : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
