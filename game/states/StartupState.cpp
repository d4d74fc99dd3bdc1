#include "game/states/StartupState.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(GameState, StartupState)
