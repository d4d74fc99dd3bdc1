#pragma once
// "GuiTestState", a developer screen: the UI mock-up picture
// ("[GTP]/MenuMockup_WII.tga") over the whole screen on grey. Exit removes
// "[GTP]"; "[STP]" stays defined.
#include "engine/textures/TextureBase.h"
#include "game/GameState.h"

class FreeFlyController;
class TextureImpl;

class GuiTestState : public GameState {
public:
    GuiTestState() = default;
    GuiTestState(const GuiTestState&) : GuiTestState() {}
    GuiTestState& operator=(const GuiTestState&) = delete;
    ~GuiTestState() override;

    const char* GetName() const override { return "GuiTestState"; }
    void Init(GameStateParameters*) override;
    void InitAsync(GameStateParameters*) override {}
    void PostInit(GameStateParameters*) override {}
    void Exit() override;
    void Update(float dt) override;
    void Render() const override;

    TextureBase<TextureImpl>* GetMockupTexture() const { return mockupTexture; }

private:
    TextureBase<TextureImpl>* mockupTexture = nullptr;  // a reference owned
    FreeFlyController* cameraController = nullptr;      // owned
};
