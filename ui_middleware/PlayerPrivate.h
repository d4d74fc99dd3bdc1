#pragma once
// A player's private state, made while the engine runs. Only what resources
// and URL streams need so far: the two managers and the loaded movie.
// Lacks: allocators, lock, renderer, bridge and every other player part.
#include "ui_middleware/ResourceManager.h"
#include "ui_middleware/StreamManager.h"

namespace vesk {

class Movie;

class PlayerPrivate {
public:
    explicit PlayerPrivate(Player* player) : resourceManager(player), streamManager(player) {}

    ResourceManager resourceManager;
    StreamManager streamManager;
    Movie* movie = nullptr;
};

}  // namespace vesk
