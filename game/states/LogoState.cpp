#include "game/states/LogoState.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(GameState, LogoState)
