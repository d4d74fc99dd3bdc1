#pragma once
// The music screens: the song playing now and the sound system's playlists.
#include "ui_middleware/DataProvider.h"

class DataProviderMusic : public vesk::DataProvider {
public:
    // The number of playlists.
    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // Index and count are not read. One parameter (any value): {Artist,
    // Title} of the current song; otherwise one object per playlist.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
