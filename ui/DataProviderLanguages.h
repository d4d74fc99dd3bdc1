#pragma once
// The languages the game offers and which one is in use.
#include "ui_middleware/DataProvider.h"

namespace CData {
class LocaInfo;
}

class DataProviderLanguages : public vesk::DataProvider {
public:
    // loca is not owned and must outlive the provider.
    explicit DataProviderLanguages(const CData::LocaInfo& loca) : m_loca(&loca) {}

    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;

    const CData::LocaInfo& GetLocaInfo() const { return *m_loca; }

private:
    // Languages index up to index + count, stopping at the last; no data
    // when index is past the last. Each {"Language", "Used"}.
    vesk::DataProvider::DataResult Languages(unsigned long index, unsigned long count);

    const CData::LocaInfo* m_loca;
};
