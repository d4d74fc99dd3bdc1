#pragma once
// The main menu's ticker: news when the news service has received some,
// else the teaser sentences, each text followed by the content server's
// overlay line (the server is never reported connected).
#include "ui_middleware/DataProvider.h"

class DataProviderNews : public vesk::DataProvider {
public:
    static const char* const kOverlayKey;  // "OverlayInfo_dataserver_not_connected_desc"
    static constexpr int kTeaserCount = 45;

    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // Index and count are not read; a first parameter true leaves
    // "Messages" empty. One object {IsNews, Messages}.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
