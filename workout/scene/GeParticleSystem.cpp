/*
 * Ties the life of one particle system to a scene element. The constructors create the system and
 * then register the element with the effects manager, whose walk may call Render from then on.
 * Update feeds the element's translation to the system and advances it, and Render draws the
 * result. Reading a cast changes the system under the manager's lock.
 */
#include "workout/scene/GeParticleSystem.h"

#include "base/core/VortaneAutoRegister.h"
#include "base/serialization/Serializer.h"
#include "effects/FastParticleSystem.h"
#include "engine/device/RendererInterface.h"
#include "engine/elements/GameElementBin.h"
#include "engine/render/Renderer.h"
#include "workout/scene/FxManager.h"

VORTANE_AUTO_REGISTER(Object, GeParticleSystem)
VORTANE_AUTO_REGISTER(GameElement, GeParticleSystem)
GAME_ELEMENT_BIN_REGISTER(GeParticleSystem)

GeParticleSystem::GeParticleSystem() : particleSystem(new FastParticleSystem()) {
    FxManager::Instance()->AddParticleSystem(this);
}

GeParticleSystem::GeParticleSystem(const GeParticleSystem& other)
    : GameElement(other),
      rotateWithGameElement(other.rotateWithGameElement),
      bounds(other.bounds),
      particleSystem(new FastParticleSystem(*other.particleSystem)) {
    // The settings are copied into a system of its own; the owner is not.
    particleSystem->owner = other.particleSystem->owner == &other ? this : nullptr;
    // Joined last, when the system exists and its owner is set, because a walk on another thread
    // may draw the element at once.
    FxManager::Instance()->AddParticleSystem(this);
}

GeParticleSystem::~GeParticleSystem() {
    // Leaving comes first: the removal waits for a running walk, so no walk can still reach the
    // system when it is deleted.
    FxManager::Instance()->RemoveParticleSystem(this);
    delete particleSystem;
}

void GeParticleSystem::Serialize(Serializer* serializer) {
    const bool reading = serializer->IsReading();
    // Casts are read on the loader thread while the manager's walk may draw
    // this element: reading rebuilds the system, so it happens under the walk's lock.
    std::unique_lock<std::mutex> guard;
    // Writing takes no lock. When reading, the guard holds until the function returns, so nothing
    // called below may use a locking method of the manager.
    if (reading) guard = FxManager::Instance()->LockLists();
    serializer->SectionBegin("particle system");
    particleSystem->Serialize(serializer);
    serializer->SectionEnd();
    if (reading) particleSystem->Reset();
    serializer->Update("rotate with gameelement", &rotateWithGameElement);
    Vector3 position = transformation.GetTranslation();
    Quaternion rotation = transformation.GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    // This happens when writing too, so an element's scale is dropped by saving it as well as by
    // loading it.
    transformation = Transformation();
    transformation.SetTranslation(position);
    transformation.SetRotation(rotation);
    if (reading) {
        particleSystem->boundingSphere = bounds;
        particleSystem->owner = this;
        constexpr unsigned short bits =
            FastParticleSystem::FLAG_ROTATE_POSITION_WITH_OWNER | FastParticleSystem::FLAG_ROTATE_VELOCITY_WITH_OWNER;
        // Both bits follow the element's setting, whatever the system's own section held; the
        // other bits stay. Flags of 1 become 25 when rotating (1 | 24), and 25 goes back to 1 when
        // not.
        particleSystem->flags =
            rotateWithGameElement ? (particleSystem->flags | bits) : (particleSystem->flags & ~bits);
    }
}

void GeParticleSystem::Render(RendererInterface* renderer) const {
    if (!particleSystem->HasRecords() || particleSystem->material == nullptr || particleSystem->liveCount == 0) return;
    particleSystem->Render(renderer);
}

void GeParticleSystem::Queue() {
    if (Renderer::activeRenderer != nullptr) Renderer::activeRenderer->Queue(this);
}

void GeParticleSystem::Update(float dt) {
    particleSystem->SetPosition(transformation.GetTranslation());
    particleSystem->Update(dt);
}
