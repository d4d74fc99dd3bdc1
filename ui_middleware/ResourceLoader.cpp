#include "ui_middleware/ResourceLoader.h"

#include <atomic>

#include "ui_middleware/ResourcePollers.h"

namespace vesk {

namespace {
using Guard = VeskGear::AutoLock<VeskGear::BlockingLock>;

// What a locked tick would find without changing anything: the resource
// loading and its one dependency, a game object, still loading. The slot
// names the resource for the whole poll (see ResourcePollers).
bool StillWaiting(const SharedResource* resource) {
    if (resource->GetWaitingOn() == nullptr) return false;
    std::atomic<const void*>& slot = ResourcePollers::Slot();
    slot.store(resource, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const Resource* object = resource->GetWaitingOn();
    const bool waiting = object != nullptr && resource->GetLoadStatus() == Resource::kLoading &&
                         object->GetLoadStatus() == Resource::kLoading;
    slot.store(nullptr, std::memory_order_release);
    return waiting;
}

// The game object of the one dependency left (the one still loading, since
// the walk found one), null when more are left or it is not a game object.
const Resource* LoneLoadingObject(SharedResource::DependencySet& set) {
    return set.Size() == 1 ? set.Begin()->GetPtr()->GetClientObject() : nullptr;
}

}  // namespace

void ResourceLoader::TickResource(SharedResource* resource, Player* player) {
    // A client resource has no steps and no dependencies: its status is its
    // game object's, polled by whoever reads it.
    if (resource->IsClient()) return;
    if (StillWaiting(resource)) return;
    ResourceLoader loader(player, resource);
    Guard hold(resource->GetLock());
    if (resource->GetLoadStatus() == Resource::kIdle) {
        resource->SetLoadStatus(Resource::kLoading);
        resource->RetireWaitingOn();
        resource->StartLoad(loader);
        if (resource->GetLoadStatus() == Resource::kFailed) resource->OnLoadError();
    }
    for (;;) {
        if (resource->GetLoadStatus() != Resource::kLoading) return;
        bool stillLoading = false;
        SharedResource::DependencySet& set = resource->GetDependencies();
        for (auto it = set.Begin(); !(it == set.End());) {
            SharedResource* dependency = it->GetPtr();
            TickResource(dependency, player);
            std::int32_t status = dependency->GetLoadStatus();
            if (status == Resource::kLoaded) {
                it = set.Erase(it);
            } else if (status == Resource::kFailed) {
                resource->SetDependencyFailed();
                it = set.Erase(it);
            } else {
                if (status == Resource::kLoading) stillLoading = true;
                ++it;
            }
        }
        if (stillLoading) {
            resource->PublishWaitingOn(LoneLoadingObject(set));
            return;
        }
        // What follows may free the objects behind the dependencies.
        resource->RetireWaitingOn();
        if (resource->HasDependencyFailed()) {
            if (resource->GetLoadStatus() == Resource::kLoading) {
                resource->SetLoadStatus(Resource::kFailed);
                resource->OnLoadError();
            }
            return;
        }
        if (resource->GetLoadStatus() != Resource::kLoading) return;
        std::int32_t requests = loader.GetRequestCount();
        resource->OnLoadComplete(loader);
        if (resource->GetLoadStatus() == Resource::kFailed) {
            resource->OnLoadError();
            return;
        }
        if (loader.GetRequestCount() == requests) {
            resource->SetLoadStatus(Resource::kLoaded);
            return;
        }
    }
}

}  // namespace vesk
