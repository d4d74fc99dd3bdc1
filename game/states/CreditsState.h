#pragma once
// Stand-in for the "CreditsState" screen: finishes at its first update.
#include "game/states/StandInState.h"

class CreditsState : public StandInState {
public:
    const char* GetName() const override { return "CreditsState"; }
};
