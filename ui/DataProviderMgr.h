#pragma once
// The game's data-provider manager, handed to the UI.
//
// Lacks, until the data providers land: every provider. It stores the
// workout the in-game providers would serve.
#include "base/core/Singleton.h"
#include "ui/IDataProviderMgr.h"

class Workout;

class DataProviderMgr : public CVesk::IDataProviderMgr, public Singleton<DataProviderMgr, 4> {
public:
    void SetCurrentWorkout(const Workout* workout) { currentWorkout = workout; }
    const Workout* GetCurrentWorkout() const { return currentWorkout; }

private:
    const Workout* currentWorkout = nullptr;
};
