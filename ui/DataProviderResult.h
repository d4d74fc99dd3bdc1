#pragma once
// A workout's results; Replace books it.
#include "ui_middleware/DataProvider.h"

class DataProviderResult : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
    std::int32_t Replace(unsigned long index, const vesk::ASObject& item) override;
};
