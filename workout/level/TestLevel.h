#pragma once
// The workout's environment level.
//
// Lacks, until the environment level lands: everything but the shared render
// targets' statics and the calls the workout scene element makes, which do
// nothing (the environment level replaces them).
#include "base/core/String.h"

class CameraController;

class TestLevel {
public:
    static void InitRenderTargets();
    static void ExitRenderTargets();
    static bool AreRenderTargetsInitialised();

    void Init(const String& name);
    void Exit();
    void Update(float dt);
    void Render();
    void VfxPreRender();
    void SetCameraController(const CameraController* controller);

private:
    static bool targetsInitialised;
};
