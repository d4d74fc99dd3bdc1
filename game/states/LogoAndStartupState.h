#pragma once
// Stand-in for the "LogoAndStartupState" screen: finishes at its first update.
#include "game/states/StandInState.h"

class LogoAndStartupState : public StandInState {
public:
    const char* GetName() const override { return "LogoAndStartupState"; }
};
