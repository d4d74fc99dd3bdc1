#pragma once
// The player's profile and current goal; Replace edits the profile.
#include "ui_middleware/DataProvider.h"

class DataProviderProfile : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    // Any index: one object {"Profile", "Goal"}.
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    // The same for index 0; no data for any other.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
    // -1 unless index is 0. Applies the members of the item's "Profile" that
    // are there with their types ("Female", "Age", "BodySize", "Weight",
    // "GoalID"), then saves the profile even when nothing changed; 0.
    std::int32_t Replace(unsigned long index, const vesk::ASObject& item) override;
};
