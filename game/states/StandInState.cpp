/*
 * Runs the base update, then latches finished, which nothing here clears.
 */
#include "game/states/StandInState.h"

void StandInState::Update(float timeStep) {
    GameState::Update(timeStep);
    finished = true;
}
