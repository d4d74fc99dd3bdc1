#include "game/states/InstallerState.h"

#include "base/core/VortaneAutoRegister.h"

#include "base/files/FileSystem.h"

void InstallerState::InitAsync(GameStateParameters*) { FileSystem::Instance()->SetShortcut("[GCP]", "[CP]"); }

VORTANE_AUTO_REGISTER(GameState, InstallerState)
