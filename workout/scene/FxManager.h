#pragma once
// Knows every particle-system element of the scene (in the order they were
// made) and the stage effects handed to it, and draws them together: pass 0
// the opaque parts of the normal effects, the particle elements, then the
// transparent parts; pass 1 the glow sources. Particle elements are made and
// destroyed on the loader thread while the main thread draws: one lock guards
// the three lists and Render holds it for its whole walk, so a removal waits
// for the walk to end. Nothing in the game adds stage effects or queues the
// manager yet.
#include <mutex>
#include <vector>

#include "base/core/Singleton.h"
#include "engine/render/RenderObject.h"

class GeParticleSystem;
class StageFx;

class FxManager : public Singleton<FxManager, 4>, public RenderObject {
public:
    // Appends; an element is in the list once.
    void AddParticleSystem(GeParticleSystem* system);
    // Removes the element; one not in the list is ignored.
    void RemoveParticleSystem(GeParticleSystem* system);
    bool Contains(const GeParticleSystem* system) const;
    std::vector<GeParticleSystem*> GetParticleSystems() const;

    // Stage effects, drawn before (stageEffects) or after (late) the others
    // of their pass; not owned. Appends once.
    void AddStageEffect(StageFx* effect, bool late);
    void RemoveStageEffect(StageFx* effect);

    // The lists' lock, held by an element while its system is rebuilt off
    // the main thread, so that no walk sees a system half made.
    std::unique_lock<std::mutex> LockLists() const { return std::unique_lock<std::mutex>(lock); }

    void Render(RendererInterface* renderer) const override;
    void Queue() override;

    int renderPass = 0;  // 0 normal, 1 glow; others draw nothing

private:
    std::vector<StageFx*> stageEffects;
    std::vector<StageFx*> lateStageEffects;
    std::vector<GeParticleSystem*> particleSystems;
    mutable std::mutex lock;
};
