#pragma once
// A particle system of the scene effects as a scene element: it owns the
// system, moves its emitter with the element, reads its placement and the
// system's settings from a cast, and is known to the effects manager for as
// long as it lives. Made by name ("GeParticleSystem").
#include "base/math/Sphere.h"
#include "engine/elements/GameElement.h"

class FastParticleSystem;

class GeParticleSystem : public GameElement {
public:
    // A new, empty system; the element joins the effects manager.
    GeParticleSystem();
    // A clone gets a system of its own with the same settings, and joins too.
    GeParticleSystem(const GeParticleSystem& other);
    GeParticleSystem& operator=(const GeParticleSystem&) = delete;
    // Leaves the effects manager, deletes the system.
    ~GeParticleSystem() override;

    // Section "particle system" (the system's settings), "rotate with
    // gameelement", "Position", "Rotation"; the transformation is rebuilt from
    // position and rotation alone (unit scale). Reading empties the system,
    // makes the element its owner, gives it the bounds and sets its flag bits
    // 8 and 16 to "rotate with gameelement".
    void Serialize(Serializer* serializer) override;
    // Draws the system only when it has records, a material and a live particle.
    void Render(RendererInterface* renderer) const override;
    void Queue() override;
    // Emitter at the element's position, then the system's update.
    void Update(float dt) override;
    virtual FastParticleSystem* GetParticleSystem() const { return particleSystem; }
    virtual void Reset() {}

    bool rotateWithGameElement = false;
    Sphere bounds;

private:
    FastParticleSystem* particleSystem;
};
