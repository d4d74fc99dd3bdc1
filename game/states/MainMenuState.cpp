#include "game/states/MainMenuState.h"

#include "base/core/VortaneAutoRegister.h"

bool BANANA_IN_WORKOUT_STATE = false;
bool BANANA_HBM_FIX = false;
float BANANA_TIME = 0.0f;

VORTANE_AUTO_REGISTER(GameState, MainMenuState)
