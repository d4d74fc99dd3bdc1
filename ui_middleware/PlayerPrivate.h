#pragma once
// A player's private state, made while the engine runs. Only what resources
// and URL streams need so far: the two managers, the lock, the localizer and
// the loaded movie. Lacks: allocators, renderer, bridge and every other
// player part.
#include "ui_middleware/PlayerMutex.h"
#include "ui_middleware/ResourceManager.h"
#include "ui_middleware/StreamManager.h"
#include "ui_middleware/gear/RefCountedPtr.h"

namespace vesk {

class Localizer;
class Movie;

class PlayerPrivate {
public:
    PlayerPrivate(Player* player, PlayerMutex::RefCountedMutex* mutex)
        : resourceManager(player), streamManager(player), lock(mutex) {}

    ResourceManager resourceManager;
    StreamManager streamManager;
    VeskGear::RefCountedPtr<PlayerMutex::RefCountedMutex> lock;
    Localizer* localizer = nullptr;
    Movie* movie = nullptr;
};

}  // namespace vesk
