#include "game/states/LogoAndStartupState.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(GameState, LogoAndStartupState)
