#include "game/states/ShaderTestState.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(GameState, ShaderTestState)
