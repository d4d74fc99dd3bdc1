#pragma once
// The community screens: the player's relationships of one kind.
#include "ui_middleware/DataProvider.h"

class DataProviderFriends : public vesk::DataProvider {
public:
    std::int32_t GetLength() override;
    // No data: only the three-argument form answers.
    vesk::DataProvider::DataResult Request(unsigned long index) override;
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count) override;
    // Index and count are not read; the first parameter names the kind
    // ("Friends", "InvitationReceived", "InvitationSent"): {Name, PID,
    // IsOnline} per relationship of that kind, in list order.
    vesk::DataProvider::DataResult Request(unsigned long index, unsigned long count,
                                           const vesk::ASArray& params) override;
};
