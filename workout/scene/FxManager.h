#pragma once
// Knows every particle-system element of the scene (in the order they were
// made) and draws them in its normal pass. Elements are made by name on the
// loader thread while the main thread may walk the list, so the list is
// locked. Stage effects (derived from KvnGameElement) are not built yet.
#include <mutex>
#include <vector>

#include "base/core/Singleton.h"
#include "engine/render/RenderObject.h"

class GeParticleSystem;

class FxManager : public Singleton<FxManager, 4>, public RenderObject {
public:
    // Appends; an element is in the list once.
    void AddParticleSystem(GeParticleSystem* system);
    // Removes the element; one not in the list is ignored.
    void RemoveParticleSystem(GeParticleSystem* system);
    bool Contains(const GeParticleSystem* system) const;
    std::vector<GeParticleSystem*> GetParticleSystems() const;

    // Pass 0 draws every particle element; other passes draw nothing.
    void Render(RendererInterface* renderer) const override;
    void Queue() override;

    int renderPass = 0;  // 0 normal, 1 glow

private:
    std::vector<GeParticleSystem*> particleSystems;
    mutable std::mutex lock;
};
