/*
 * Passes MainMenuState and an empty string to the start-up routine, and registers the class.
 */
#include "game/ApplicationLoaderState.h"

#include "base/core/VortaneAutoRegister.h"
#include "game/GameApplication.h"

void ApplicationLoaderState::InitAsync(GameStateParameters*) {
    InitializeStartupData(String("MainMenuState"), String(""));
}

VORTANE_AUTO_REGISTER(GameState, ApplicationLoaderState)
