#pragma once
// The least a start-up or screen state does until its own screen lands: it
// draws nothing and reports finished at its first update, so the start-up
// chain and the script's screen changes move on.
#include "game/GameState.h"

class StandInState : public GameState {
public:
    void Init(GameStateParameters*) override {}
    void InitAsync(GameStateParameters*) override {}
    void PostInit(GameStateParameters*) override {}
    void Exit() override {}
    void Update(float timeStep) override;
    void Render() const override {}
    bool IsFinished() const override { return finished; }

protected:
    bool finished = false;
};
