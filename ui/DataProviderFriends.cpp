/*
 * Answers with the relationships that the player profile holds, filtered by the kind named in the
 * first parameter. The shorter Request forms have no kind to pass on and return no data.
 */
#include "ui/DataProviderFriends.h"

#include "profile/PlayerProfile.h"
#include "ui/DataProviderIO.h"

std::int32_t DataProviderFriends::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderFriends::Request(unsigned long index) {
    (void)index;
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderFriends::Request(unsigned long index, unsigned long count) {
    (void)index;
    (void)count;
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderFriends::Request(unsigned long index, unsigned long count,
                                                            const vesk::ASArray& params) {
    (void)index;
    (void)count;
    vesk::Player* player = GetPlayer();
    const EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    if (profile == nullptr) return DataProviderIO::NoData(player);
    vesk::ASArray data(player);
    profile->GetRelationshipList().ToObject(data, DataProviderIO::ReadString(params, 0));
    // This is a data answer even when nothing was pushed, unlike the no-data answer for a missing
    // profile.
    return DataProviderIO::Data(data);
}
