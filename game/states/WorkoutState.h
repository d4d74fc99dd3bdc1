#pragma once
// Stand-in for the "WorkoutState" screen: finishes at its first update.
#include "game/states/StandInState.h"

class WorkoutState : public StandInState {
public:
    const char* GetName() const override { return "WorkoutState"; }

    // The application's shared render-target preparation; nothing to make.
    static void InitRenderTargets() {}
    static void ExitRenderTargets() {}
};
