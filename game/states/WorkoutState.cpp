#include "game/states/WorkoutState.h"

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER(GameState, WorkoutState)
