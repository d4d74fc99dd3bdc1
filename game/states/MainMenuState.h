#pragma once
// Stand-in for the main menu, the bottom screen for the rest of the run: it
// never finishes and draws nothing until the menus land.
#include "game/states/StandInState.h"

// A return from a workout re-enables the HOME button menu after a delay; while
// BANANA_HBM_FIX is set the stack leaves the HOME button menu alone.
extern bool BANANA_IN_WORKOUT_STATE;
extern bool BANANA_HBM_FIX;
extern float BANANA_TIME;

class MainMenuState : public StandInState {
public:
    const char* GetName() const override { return "MainMenuState"; }
    void Update(float timeStep) override { GameState::Update(timeStep); }
};
