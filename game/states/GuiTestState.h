#pragma once
// Stand-in for the "GuiTestState" screen: finishes at its first update.
#include "game/states/StandInState.h"

class GuiTestState : public StandInState {
public:
    const char* GetName() const override { return "GuiTestState"; }
};
