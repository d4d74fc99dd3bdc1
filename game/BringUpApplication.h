#pragma once
// The user application that runs the frame until the game's own application
// exists: it draws the bring-up scene every frame and finishes after a given
// number of frames, or when the host asks the console to power off (the
// window was closed).
#include "engine/frame/HalcyrumUserApplication.h"
#include "game/GameEnvironment.h"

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
};
