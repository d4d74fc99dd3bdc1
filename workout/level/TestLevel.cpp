#include "workout/level/TestLevel.h"

bool TestLevel::targetsInitialised = false;

void TestLevel::InitRenderTargets() { targetsInitialised = true; }

void TestLevel::ExitRenderTargets() { targetsInitialised = false; }

bool TestLevel::AreRenderTargetsInitialised() { return targetsInitialised; }

// Replaced by the environment level.
void TestLevel::Init(const String&) {}
void TestLevel::Exit() {}
void TestLevel::Update(float) {}
void TestLevel::Render() {}
void TestLevel::VfxPreRender() {}
void TestLevel::SetCameraController(const CameraController*) {}
