/*
 * Drives loads that did not finish at once. AddResource ticks a resource and, if it is still
 * loading, keeps it in m_pending or as a dependency of a clip's watch; Tick advances what is kept
 * until it stops loading. A watch is itself a pending resource, so one walk serves both. Code that
 * inserts into m_pending must also set m_tickOrderStale, or the new entry is not ticked.
 */
#include "ui_middleware/ResourceManager.h"

#include <new>

namespace vesk {

ResourceManager::ResourceManager(Player* player)
    : m_player(player), m_pending(DefaultContainerInterface(player)),
      m_tickOrder(DefaultContainerInterface(player)), m_watches(DefaultContainerInterface(player)) {}

ResourceManager::~ResourceManager() {
    // The borrowed pointers go before the references that keep them valid.
    m_tickOrder.Clear();
    m_watches.Clear();
    m_pending.Clear();
}

void ResourceManager::Tick() {
    if (m_tickOrderStale) {
        m_tickOrder.Resize(0);
        m_tickOrder.Grow(m_pending.Size(), 0, true);
        for (auto it = m_pending.Begin(); !(it == m_pending.End()); ++it) m_tickOrder.PushBack(it->GetPtr());
        m_tickOrderStale = false;
    }
    // Resources added meanwhile wait for the next tick; none is erased but here.
    const std::uint32_t count = m_tickOrder.Size();
    // Compacts in place: if B finishes in A, B, C, then C moves to slot 1 and kept ends at 2. kept
    // never passes i, so no unread entry is overwritten.
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        SharedResource* resource = m_tickOrder[i];
        ResourceLoader::TickResource(resource, m_player);
        if (resource->GetLoadStatus() == Resource::kLoading) {
            m_tickOrder[kept++] = resource;
        } else {
            m_pending.Erase(m_pending.Find(SharedResource::Ptr(resource)));
        }
    }
    if (!m_tickOrderStale) m_tickOrder.Resize(kept);
    // Runs after the walk, so a clip stops waiting in the same tick its watch finishes, whether
    // loaded or failed.
    for (auto it = m_watches.Begin(); !(it == m_watches.End());) {
        if (it->second->GetLoadStatus() != Resource::kLoading) {
            it = m_watches.Erase(it);
        } else {
            ++it;
        }
    }
}

void ResourceManager::AddResource(SharedResource* resource, ScriptThread* clip) {
    ResourceLoader::TickResource(resource, m_player);
    if (resource->GetLoadStatus() != Resource::kLoading) return;
    if (clip != nullptr) {
        WatchResource* watch = GetMovieClipWatch(clip);
        // The watch's set changes only under its lock, like every other.
        VeskGear::AutoLock<VeskGear::BlockingLock> hold(watch->GetLock());
        watch->AddDependency(SharedResource::Ptr(resource));
    } else {
        // A resource already pending is not inserted twice and forces no rebuild.
        if (m_pending.Insert(SharedResource::Ptr(resource)).second) m_tickOrderStale = true;
    }
}

bool ResourceManager::IsWaitingForResource(ScriptThread* clip) const {
    return !(m_watches.Find(clip) == m_watches.End());
}

ResourceManager::WatchResource* ResourceManager::GetMovieClipWatch(ScriptThread* clip) {
    auto found = m_watches.Find(clip);
    if (!(found == m_watches.End())) return found->second.GetPtr();
    void* memory = VeskGear::Private::Checked(
        MemAllocStub::AllocAligned(sizeof(WatchResource), 8, m_player, nullptr, 0), sizeof(WatchResource));
    WatchPtr watch(new (memory) WatchResource());
    // Both containers hold a reference: m_pending gets the watch ticked, m_watches finds it by
    // clip.
    m_pending.Insert(SharedResource::Ptr(watch.GetPtr()));
    m_tickOrderStale = true;
    m_watches.Insert(clip, watch);
    return watch.GetPtr();
}

}  // namespace vesk
