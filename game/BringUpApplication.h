#pragma once
// The user application that runs the frame until the game's own application
// exists: it sets up the demo disc (shortcuts, path callbacks, the archive),
// draws the bring-up scene every frame and finishes after a given number of
// frames, or when the host asks the console to power off (the window was
// closed). A disc file that is missing or unreadable ends start-up with a
// fatal error naming it.
#include "engine/device/ImmediateRenderer.h"
#include "engine/frame/HalcyrumUserApplication.h"
#include "game/GameEnvironment.h"

class MarrowFile;

class BringUpApplication : public HalcyrumUserApplication {
public:
    // frames < 0: run until power-off.
    explicit BringUpApplication(long frames);

    void Init(const HalcyrumApplication* application) override;
    void Exit() override;
    void Update(float timeStep) override;
    void Render() const override;
    void PrePresent() override;
    bool IsFinished() const override;
    const char* GetProjectPath() const override;
    const char* GetShaderPath() const override;
    const char* GetSettings() const override;
    void SetFinished() override;

private:
    long frameLimit;
    long framesDone = 0;
    bool finished = false;
    GameEnvironment environment;
    ImmediateRenderer renderer;
    MarrowFile* arm = nullptr;  // one reference
};
