#include "game/ApplicationLoaderState.h"

#include "base/core/VortaneAutoRegister.h"

// The game application's start-up data load joins here when it lands.
void ApplicationLoaderState::InitAsync(GameStateParameters*) {}

VORTANE_AUTO_REGISTER(GameState, ApplicationLoaderState)
