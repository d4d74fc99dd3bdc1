#pragma once
// The start-up's loading screen: its InitAsync, on the "Loader" thread, mounts
// the archives, creates the game's managers and starts the state-machine
// script, while the loading indicator shows. Finished after its PostInit.
#include "game/GameState.h"

class ApplicationLoaderState : public GameState {
public:
    const char* GetName() const override { return "ApplicationLoaderState"; }
    void Init(GameStateParameters*) override {}
    void InitAsync(GameStateParameters* parameters) override;
    void PostInit(GameStateParameters*) override { finished = true; }
    void Exit() override {}
    void Render() const override {}
    bool IsFinished() const override { return finished; }

private:
    bool finished = false;
};
