/*
 * Tracks what a resource waits for and which game object may be polled without its lock.
 * AddDependency withdraws that object, PublishWaitingOn names it, and RetireWaitingOn withdraws it
 * before calling the pollers.
 */
#include "ui_middleware/SharedResource.h"

#include <new>

#include "ui_middleware/ResourcePollers.h"
#include "ui_middleware/gear/MemHelperAlloc.h"
#include "ui_middleware/gear/OutOfMemory.h"

namespace vesk {

std::int32_t SharedResource::GetLoadStatus() const {
    return m_client != nullptr ? m_client->GetLoadStatus() : m_loadStatus.load();
}

void SharedResource::AddDependency(Ptr resource) {
    if (resource.GetPtr() == nullptr) return;
    // A new dependency is ticked: no poll without the lock until the next walk.
    m_waitingOn.store(nullptr, std::memory_order_relaxed);
    m_dependencies.Insert(resource);
}

void SharedResource::PublishWaitingOn(const Resource* object) {
    // Without pollers null is published, so ticks get no object to poll unlocked.
    if (object != nullptr && !ResourcePollers::Available()) object = nullptr;
    m_waitingOn.store(object, std::memory_order_release);
    if (object != nullptr) m_waitingOnSeen = true;
}

void SharedResource::RetireWaitingOn() {
    m_waitingOn.store(nullptr, std::memory_order_relaxed);
    // The flag decides, not the pointer: AddDependency may have cleared the pointer while a
    // published object still needs its retire.
    if (!m_waitingOnSeen) return;
    m_waitingOnSeen = false;
    ResourcePollers::Retire(this);
}

SharedResource::Ptr SharedResource::ClientResource::Make(const Resource* object) {
    void* memory = VeskGear::Private::Checked(VeskGear::MemHelperAlloc<ClientResource>(1, 0, nullptr, nullptr, 0),
                                              sizeof(ClientResource));
    return Ptr(new (memory) ClientResource(object));
}

}  // namespace vesk
