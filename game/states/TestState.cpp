#include "game/states/TestState.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(GameState, TestState)
