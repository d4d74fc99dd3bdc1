#pragma once
// The online record: one empty object for every request (there is no
// online service).
#include "ui_middleware/DataProvider.h"

class DataProviderOnline : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
