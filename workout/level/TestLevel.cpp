#include "workout/level/TestLevel.h"

bool TestLevel::targetsInitialised = false;

void TestLevel::InitRenderTargets() { targetsInitialised = true; }

void TestLevel::ExitRenderTargets() { targetsInitialised = false; }

bool TestLevel::AreRenderTargetsInitialised() { return targetsInitialised; }
