#pragma once
// Stand-in for the "StartupState" screen: finishes at its first update.
#include "game/states/StandInState.h"

class StartupState : public StandInState {
public:
    const char* GetName() const override { return "StartupState"; }
};
