#pragma once
// Stand-in for the "ShaderTestState" screen: finishes at its first update.
#include "game/states/StandInState.h"

class ShaderTestState : public StandInState {
public:
    const char* GetName() const override { return "ShaderTestState"; }
};
