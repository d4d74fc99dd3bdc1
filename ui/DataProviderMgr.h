#pragma once
// The game's data-provider manager, handed to the UI.
//
// Lacks, until the data providers land: every provider (CreateDataProvider
// answers null for every name). It stores the workout the in-game providers
// would serve.
#include "base/core/Singleton.h"
#include "ui/IDataProviderMgr.h"

class Workout;

class DataProviderMgr : public CVesk::IDataProviderMgr, public Singleton<DataProviderMgr, 4> {
public:
    vesk::DataProvider* CreateDataProvider(vesk::Player* player, const char16_t* name,
                                           const CData::LocaInfo& loca) override {
        (void)player;
        (void)name;
        (void)loca;
        return nullptr;
    }
    void SetCurrentWorkout(const Workout* workout) { currentWorkout = workout; }
    const Workout* GetCurrentWorkout() const { return currentWorkout; }

private:
    const Workout* currentWorkout = nullptr;
};
