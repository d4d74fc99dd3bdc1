#include "game/states/DlcTestState.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(GameState, DlcTestState)
