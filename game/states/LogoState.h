#pragma once
// Stand-in for the "LogoState" screen: finishes at its first update.
#include "game/states/StandInState.h"

class LogoState : public StandInState {
public:
    const char* GetName() const override { return "LogoState"; }
};
