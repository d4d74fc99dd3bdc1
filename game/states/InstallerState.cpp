/*
 * Redefines a path shortcut, then initialises the localisation database again, as the state's
 * asynchronous set-up step.
 */
#include "game/states/InstallerState.h"

#include "base/core/VortaneAutoRegister.h"

#include "base/files/FileSystem.h"
#include "game/GameApplication.h"

void InstallerState::InitAsync(GameStateParameters*) {
    FileSystem::Instance()->SetShortcut("[GCP]", "[CP]");
    InitializeLocaDb();
}

VORTANE_AUTO_REGISTER(GameState, InstallerState)
