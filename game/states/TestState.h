#pragma once
// Stand-in for the "TestState" screen: finishes at its first update.
#include "game/states/StandInState.h"

class TestState : public StandInState {
public:
    const char* GetName() const override { return "TestState"; }
};
