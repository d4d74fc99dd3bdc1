#pragma once
// "DlcTestState", a developer screen: loads the downloadable-content index
// once in Init (blocking the frame until it is done) and shows plain grey.
// There is no developer workstation folder among its locations; headless, a
// load that takes over 10 s ends the run as a hang.
#include "game/GameState.h"

class FreeFlyController;

class DlcTestState : public GameState {
public:
    DlcTestState() = default;
    DlcTestState(const DlcTestState&) : DlcTestState() {}
    DlcTestState& operator=(const DlcTestState&) = delete;
    ~DlcTestState() override;

    const char* GetName() const override { return "DlcTestState"; }
    void Init(GameStateParameters*) override;
    void InitAsync(GameStateParameters*) override {}
    void PostInit(GameStateParameters*) override {}
    void Exit() override;
    void Update(float dt) override;
    void Render() const override;

    FreeFlyController* GetController() const { return cameraController; }

private:
    FreeFlyController* cameraController = nullptr;  // owned
};
