#include "effects/ShadowCaster.h"

bool ShadowCaster::targetsInitialised = false;

void ShadowCaster::InitRenderTargets() { targetsInitialised = true; }

void ShadowCaster::ExitRenderTargets() { targetsInitialised = false; }

void ShadowCaster::Update(float) {}

void ShadowCaster::BeginRender() {}

void ShadowCaster::EndRender() {}

void* ShadowCaster::GetShadowTexture() { return nullptr; }

bool ShadowCaster::AreRenderTargetsInitialised() { return targetsInitialised; }
