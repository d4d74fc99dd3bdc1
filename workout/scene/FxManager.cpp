/*
 * Draws the registered particle elements and stage effects in a fixed order within each pass.
 * Objects join and leave by pointer, and Render walks the lists they are in. The lists own
 * nothing, so an object must be removed before it is destroyed. The mutex is not recursive: code
 * reached from Render must not add, remove or query through the manager.
 */
#include "workout/scene/FxManager.h"

#include <algorithm>

#include "engine/device/RendererInterface.h"
#include "engine/render/Renderer.h"
#include "workout/scene/GeParticleSystem.h"
#include "workout/scene/StageFx.h"

namespace {

// Glow selects which effects of the list take part, so a glow source is skipped in both the opaque
// and the transparent walk of pass 0.
void FxRenderEffects(const std::vector<StageFx*>& effects, bool glow, bool transparent, RendererInterface* renderer) {
    for (const StageFx* effect : effects) {
        if (effect->IsGlowSource() != glow) continue;
        if (transparent) {
            effect->RenderTransparent(renderer);
        } else {
            effect->Render(renderer);
        }
    }
}

}  // namespace

void FxManager::AddParticleSystem(GeParticleSystem* system) {
    std::lock_guard<std::mutex> guard(lock);
    if (system != nullptr && std::find(particleSystems.begin(), particleSystems.end(), system) == particleSystems.end()) {
        particleSystems.push_back(system);
    }
}

void FxManager::RemoveParticleSystem(GeParticleSystem* system) {
    std::lock_guard<std::mutex> guard(lock);
    std::erase(particleSystems, system);
}

bool FxManager::Contains(const GeParticleSystem* system) const {
    std::lock_guard<std::mutex> guard(lock);
    return std::find(particleSystems.begin(), particleSystems.end(), system) != particleSystems.end();
}

// Returns a copy, so the caller can walk it without the lock; it keeps no element alive, and a
// pointer in it dangles once that element is destroyed.
std::vector<GeParticleSystem*> FxManager::GetParticleSystems() const {
    std::lock_guard<std::mutex> guard(lock);
    return particleSystems;
}

void FxManager::AddStageEffect(StageFx* effect, bool late) {
    std::lock_guard<std::mutex> guard(lock);
    if (effect == nullptr) return;
    // Duplicates are looked for in the chosen list alone: an effect added both early and late sits
    // in both, and RemoveStageEffect clears both.
    std::vector<StageFx*>& list = late ? lateStageEffects : stageEffects;
    if (std::find(list.begin(), list.end(), effect) == list.end()) list.push_back(effect);
}

void FxManager::RemoveStageEffect(StageFx* effect) {
    std::lock_guard<std::mutex> guard(lock);
    std::erase(stageEffects, effect);
    std::erase(lateStageEffects, effect);
}

void FxManager::Render(RendererInterface* renderer) const {
    std::lock_guard<std::mutex> guard(lock);
    if (renderPass == 0) {
        FxRenderEffects(stageEffects, false, false, renderer);
        FxRenderEffects(lateStageEffects, false, false, renderer);
        for (const GeParticleSystem* system : particleSystems) system->Render(renderer);
        FxRenderEffects(stageEffects, false, true, renderer);
        FxRenderEffects(lateStageEffects, false, true, renderer);
    } else if (renderPass == 1) {
        FxRenderEffects(stageEffects, true, false, renderer);
        FxRenderEffects(lateStageEffects, true, false, renderer);
        FxRenderEffects(stageEffects, true, true, renderer);
        FxRenderEffects(lateStageEffects, true, true, renderer);
    }
}

void FxManager::Queue() {
    if (Renderer::activeRenderer != nullptr) Renderer::activeRenderer->Queue(this);
}
