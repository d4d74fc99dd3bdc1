#pragma once
// A reference-counted resource with a load status and the set of resources
// it waits for. Its lock serialises its load steps; a thread holding it may
// take a cache lock or a dependency's lock, never the reverse. The
// dependency set changes only under this resource's lock.
#include <atomic>
#include <cstdint>

#include "ui_middleware/Resource.h"
#include "ui_middleware/gear/BlockingLock.h"
#include "ui_middleware/gear/RefCounted.h"
#include "ui_middleware/gear/RefCountedPtr.h"
#include "ui_middleware/gear/SacRBTree.h"

namespace vesk {

class ResourceLoader;

class SharedResource : public VeskGear::RefCounted {
public:
    using Ptr = VeskGear::RefCountedPtr<SharedResource>;
    using DependencySet = VeskGear::SacRBTree<Ptr, Ptr>;
    class ClientResource;

    SharedResource() = default;
    ~SharedResource() override = default;

    virtual void StartLoad(ResourceLoader& loader) = 0;
    virtual void OnLoadComplete(ResourceLoader& loader) { (void)loader; }
    virtual void OnLoadError() = 0;

    // The wrapped game object's status for a client resource.
    std::int32_t GetLoadStatus() const;
    void SetLoadStatus(std::int32_t status) { m_loadStatus.store(status); }
    // Adds once; callers hold this resource's lock.
    void AddDependency(Ptr resource);

    bool IsClient() const { return m_client != nullptr; }
    VeskGear::BlockingLock& GetLock() { return m_lock; }
    DependencySet& GetDependencies() { return m_dependencies; }
    bool HasDependencyFailed() const { return m_dependencyFailed; }
    void SetDependencyFailed() { m_dependencyFailed = true; }
    // The game object a client resource stands for; null for others.
    const Resource* GetClientObject() const { return m_client; }

    // While this resource loads and its one dependency left is a game object
    // still loading, that object: a tick may poll it without the lock. Set
    // under the lock; cleared and retired before anything may free it.
    const Resource* GetWaitingOn() const { return m_waitingOn.load(std::memory_order_acquire); }
    void PublishWaitingOn(const Resource* object);
    void RetireWaitingOn();

protected:
    explicit SharedResource(const Resource* client) : m_client(client) {}

private:
    VeskGear::BlockingLock m_lock;
    DependencySet m_dependencies;
    const Resource* m_client = nullptr;  // set only in a ClientResource
    bool m_dependencyFailed = false;
    bool m_waitingOnSeen = false;  // published since the last retire; under the lock
    std::atomic<const Resource*> m_waitingOn{nullptr};
    std::atomic<std::int32_t> m_loadStatus{Resource::kIdle};
};

// Lets a game object that loads in the background stand in a dependency set.
// It does not own the object; it dies with its last reference.
class SharedResource::ClientResource : public SharedResource {
public:
    explicit ClientResource(const Resource* object) : SharedResource(object) {}
    void StartLoad(ResourceLoader&) override {}
    void OnLoadError() override {}
    // Made through the allocation hook (alignment 8, no player).
    static Ptr Make(const Resource* object);
};

}  // namespace vesk
