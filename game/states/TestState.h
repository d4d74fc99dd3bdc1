#pragma once
// "TestState", a developer screen: the workout scene element on its own,
// without a workout definition, under a free-flying camera, with the UI host
// updated. Without definitions the element stays empty (it is not
// initialised): it draws and updates nothing. Exit removes its shortcuts but
// "[AP]", which stays defined.
#include "game/GameState.h"

class CameraController;
class FreeFlyController;
class Kelvaro;

class TestState : public GameState {
public:
    TestState() = default;
    TestState(const TestState&) : TestState() {}
    TestState& operator=(const TestState&) = delete;
    ~TestState() override;

    const char* GetName() const override { return "TestState"; }
    void Init(GameStateParameters*) override;
    void InitAsync(GameStateParameters*) override {}
    void PostInit(GameStateParameters*) override {}
    void Exit() override;
    void Update(float dt) override;
    void Render() const override;

    Kelvaro* GetSceneElement() const { return sceneElement; }
    CameraController* GetController() const { return cameraController; }

private:
    CameraController* cameraController = nullptr;   // the current one
    FreeFlyController* freeFlyController = nullptr;  // owned
    Kelvaro* sceneElement = nullptr;                 // owned
    bool initialised = false;
};
