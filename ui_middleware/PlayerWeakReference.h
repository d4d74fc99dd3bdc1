#pragma once
// A counted handle through which others notice that a player state or a
// movie is gone: the target is cleared when what it stands for goes. The
// target is read without the player's lock, so it is atomic.
#include <atomic>

#include "ui_middleware/gear/RefCounted.h"
#include "ui_middleware/gear/RefCountedPtr.h"

namespace vesk {

class PlayerPrivate;

class PlayerWeakReference : public VeskGear::RefCounted {
public:
    using Ptr = VeskGear::RefCountedPtr<PlayerWeakReference>;

    explicit PlayerWeakReference(PlayerPrivate* target) : m_target(target) {}
    PlayerPrivate* GetTarget() const { return m_target.load(std::memory_order_acquire); }
    void Clear() { m_target.store(nullptr, std::memory_order_release); }

    // Made through the allocation hook (alignment 8, no player); null when
    // the hook fails.
    static PlayerWeakReference* Make(PlayerPrivate* target);

private:
    std::atomic<PlayerPrivate*> m_target;
};

}  // namespace vesk
