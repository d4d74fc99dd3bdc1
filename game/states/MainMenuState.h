#pragma once
// The bottom screen for the rest of the run: it hosts the UI menus, which the
// state-machine script pushes other states over. Never finishes.
#include "game/GameState.h"

// A return from a workout re-enables the HOME button menu after a delay; while
// BANANA_HBM_FIX is set the stack leaves the HOME button menu alone.
extern bool BANANA_IN_WORKOUT_STATE;
extern bool BANANA_HBM_FIX;
extern float BANANA_TIME;

class MainMenuState : public GameState {
public:
    // Seconds of main-menu updates after a workout before the HOME button
    // menu is enabled again.
    static constexpr float kHbmDelay = 2.0f;

    const char* GetName() const override { return "MainMenuState"; }
    // After a workout: arms the HOME button menu's delay.
    void Init(GameStateParameters* parameters) override;
    void InitAsync(GameStateParameters*) override {}
    void PostInit(GameStateParameters*) override {}
    void Exit() override {}
    void Update(float timeStep) override;
    void Render() const override;
    bool OnMessage(unsigned int message, const Variant& value) override;
};
