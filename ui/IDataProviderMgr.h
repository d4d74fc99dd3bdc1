#pragma once
// What the UI asks for data providers.
namespace CData {
class LocaInfo;
}
namespace vesk {
class DataProvider;
class Player;
}  // namespace vesk

namespace CVesk {

class IDataProviderMgr {
public:
    virtual ~IDataProviderMgr() = default;
    // A new provider for the movie of player; null when no provider has that name.
    virtual vesk::DataProvider* CreateDataProvider(vesk::Player* player, const char16_t* name,
                                                   const CData::LocaInfo& loca) = 0;
};

}  // namespace CVesk
