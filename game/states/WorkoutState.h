#pragma once
// Stand-in for the "WorkoutState" screen: finishes at its first update.
#include "game/states/StandInState.h"

class WorkoutState : public StandInState {
public:
    const char* GetName() const override { return "WorkoutState"; }
};
