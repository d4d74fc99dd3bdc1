#pragma once
// One workout's description with the player's rating of it.
#include "ui_middleware/DataProvider.h"

class DataProviderWorkoutInfo : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // The first parameter is the workout id: always one workout object; a
    // workout the catalogue does not know gives an empty one.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
