#include "game/states/GuiTestState.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(GameState, GuiTestState)
