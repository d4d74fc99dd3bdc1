#include "workout/scene/FxManager.h"

#include <algorithm>

#include "engine/device/RendererInterface.h"
#include "engine/render/Renderer.h"
#include "workout/scene/GeParticleSystem.h"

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

std::vector<GeParticleSystem*> FxManager::GetParticleSystems() const {
    std::lock_guard<std::mutex> guard(lock);
    return particleSystems;
}

void FxManager::Render(RendererInterface* renderer) const {
    if (renderPass != 0) return;
    std::lock_guard<std::mutex> guard(lock);
    for (const GeParticleSystem* system : particleSystems) system->Render(renderer);
}

void FxManager::Queue() {
    if (Renderer::activeRenderer != nullptr) Renderer::activeRenderer->Queue(this);
}
