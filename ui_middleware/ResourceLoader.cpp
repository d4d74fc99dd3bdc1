#include "ui_middleware/ResourceLoader.h"

namespace vesk {

namespace {
using Guard = VeskGear::AutoLock<VeskGear::BlockingLock>;
}

void ResourceLoader::TickResource(SharedResource* resource, Player* player) {
    // A client resource has no steps and no dependencies: its status is its
    // game object's, polled by whoever reads it.
    if (resource->IsClient()) return;
    ResourceLoader loader(player, resource);
    Guard hold(resource->GetLock());
    if (resource->GetLoadStatus() == Resource::kIdle) {
        resource->SetLoadStatus(Resource::kLoading);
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
        if (stillLoading) return;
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
