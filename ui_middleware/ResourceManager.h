#pragma once
// One per player: keeps the resources its movie asked for that are still
// loading, ticks them, and tells the core which clips still wait. Used only
// under the player's lock; it has no lock of its own.
#include "ui_middleware/ResourceLoader.h"
#include "ui_middleware/gear/BaseSacVector.h"
#include "ui_middleware/gear/SacRBTree.h"

class ScriptThread;

namespace vesk {

class ResourceManager {
public:
    // Loads nothing itself: finished when all its dependencies have finished.
    class WatchResource : public SharedResource {
    public:
        void StartLoad(ResourceLoader&) override {}
        void OnLoadError() override {}
    };

    explicit ResourceManager(Player* player);
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    void Tick();
    // Starts or advances the resource; keeps it while it loads (in the
    // clip's watch when a clip is given).
    void AddResource(SharedResource* resource, ScriptThread* clip);
    bool IsWaitingForResource(ScriptThread* clip) const;
    // Created on first use; the pointer is borrowed.
    WatchResource* GetMovieClipWatch(ScriptThread* clip);

    template <typename T>
    VeskGear::RefCountedPtr<T> GetSharedResource(const char* name, Player::FileType type, ScriptThread* clip) {
        ResourceLoader loader(m_player, nullptr);
        return AddResource<T>(loader.GetSharedResource<T>(name, type), clip);
    }
    template <typename T>
    VeskGear::RefCountedPtr<T> GetSharedResource(const GradientInfo& info, ScriptThread* clip) {
        ResourceLoader loader(m_player, nullptr);
        return AddResource<T>(loader.GetSharedResource<T>(info), clip);
    }
    template <typename T>
    VeskGear::RefCountedPtr<T> GetSharedResource(const FileId& id, ScriptThread* clip) {
        ResourceLoader loader(m_player, nullptr);
        return AddResource<T>(loader.GetSharedResource<T>(id), clip);
    }
    // Null for a null or failed resource.
    template <typename T>
    VeskGear::RefCountedPtr<T> AddResource(VeskGear::RefCountedPtr<T> resource, ScriptThread* clip) {
        if (resource.GetPtr() == nullptr) return {};
        AddResource(resource.GetPtr(), clip);
        if (resource->GetLoadStatus() == Resource::kFailed) return {};
        return resource;
    }

    std::uint32_t GetPendingCount() const { return m_pending.Size(); }
    std::uint32_t GetWatchCount() const { return m_watches.Size(); }

private:
    using WatchPtr = VeskGear::RefCountedPtr<WatchResource>;

    Player* m_player;
    VeskGear::SacRBTree<SharedResource::Ptr, SharedResource::Ptr> m_pending;
    // m_pending's resources in its order, for the tick's walk: an array walk
    // instead of a tree walk. Rebuilt when m_pending has changed; the
    // pointers are borrowed from m_pending, which alone erases them.
    VeskGear::BaseSacVector<SharedResource*> m_tickOrder;
    bool m_tickOrderStale = true;
    mutable VeskGear::SacMap<ScriptThread*, WatchPtr> m_watches;
};

}  // namespace vesk
