#pragma once
// Stand-in for the "DlcTestState" screen: finishes at its first update.
#include "game/states/StandInState.h"

class DlcTestState : public StandInState {
public:
    const char* GetName() const override { return "DlcTestState"; }
};
