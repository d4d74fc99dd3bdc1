#include "workout/trainer/Trainer.h"

bool Trainer::targetsInitialised = false;

void Trainer::InitRenderTargets() { targetsInitialised = true; }

void Trainer::ExitRenderTargets() { targetsInitialised = false; }

bool Trainer::AreRenderTargetsInitialised() { return targetsInitialised; }
