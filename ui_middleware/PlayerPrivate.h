#pragma once
// A player's state, made only while the engine runs (Player()). Fields in the
// order they are built; the lock is counted so that the player's destructor
// and movie elements can hold it while the state goes. Everything here is
// used under that lock.
#include <cstdint>

#include "ui_middleware/NativeObject.h"
#include "ui_middleware/PlayerController.h"
#include "ui_middleware/PlayerMutex.h"
#include "ui_middleware/PlayerWeakReference.h"
#include "ui_middleware/PoolAllocatorManager.h"
#include "ui_middleware/ResourceManager.h"
#include "ui_middleware/StackAllocator.h"
#include "ui_middleware/StreamManager.h"
#include "ui_middleware/Tweener.h"
#include "ui_middleware/gear/BaseSacVector.h"
#include "ui_middleware/gear/GearBasicString.h"
#include "ui_middleware/gear/RefCountedPtr.h"

namespace vesk {

class ActionScriptBridge;
class Localizer;
class Movie;
class Renderer;
class SoundMixer;

class MovieElementPrivate;

class PlayerPrivate {
public:
    // A registry entry: free while element is null.
    struct MovieElementSlot {
        std::uint32_t crc = 0;
        MovieElementPrivate* element = nullptr;
    };

    // Makes its own lock; the weak reference comes last. A state whose lock
    // or weak reference could not be made is not usable (IsUsable()).
    explicit PlayerPrivate(Player* owner);
    // Unloads (unless the core is inside a call), clears the weak reference
    // and frees the parts in the documented order.
    ~PlayerPrivate();
    PlayerPrivate(const PlayerPrivate&) = delete;
    PlayerPrivate& operator=(const PlayerPrivate&) = delete;

    bool IsUsable() const { return lock.GetPtr() != nullptr && weakReference.GetPtr() != nullptr; }

    // The Player forms without lock and state checks.
    Result LoadMovie(const char* name);
    Result LoadMovie(const unsigned char* data, unsigned long size, bool flag);
    Result UnloadMovie();
    Result SetRenderer(Renderer* renderer);

    // A new counted reference to the player's own weak reference.
    PlayerWeakReference::Ptr GetPlayerWeakRef() const { return weakReference; }
    // The current movie's reference, or a new dead one without a movie.
    PlayerWeakReference::Ptr GetMovieWeakRef() const;

    // -11 without a movie, -31 when stopped, else 0.
    Result CheckMovie() const;
    // The viewport: set size, else the movie's.
    void GetViewport(unsigned short& width, unsigned short& height) const;

    Player* owner;
    PoolAllocator::Manager poolManager;
    VeskGear::RefCountedPtr<PlayerMutex::RefCountedMutex> lock;
    StackAllocator stackAllocator;
    Movie* movie = nullptr;
    ActionScriptBridge* bridge;
    Renderer* renderer;
    SoundMixer* soundMixer;
    Localizer* localizer;
    PlayerController controller;
    Tweener tweener;
    ResourceManager resourceManager;
    StreamManager streamManager;
    std::int16_t viewportX = 0, viewportY = 0;
    std::uint16_t viewportWidth = 0, viewportHeight = 0;
    std::int16_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    bool bitmapListRendering = false;
    bool vertexCachesEnabled = false;
    std::uint32_t minVertexCountPerCache = 12;
    std::uint32_t maxVertexCountPerCache = 8192;
    std::uint32_t rendererCacheBudget = 262144;
    std::uint32_t clientCacheBudget = 262144;
    std::uint32_t rendererCacheBytes = 0;
    std::uint32_t clientCacheBytes = 0;
    std::uint32_t edgeAntiAliasingMask = 0;
    bool advanceIfInvisible = true;
    bool running = true;  // cleared for good by error -30
    VeskGear::BaseSacVector<MovieElementSlot> movieElementSlots;
    NativeObject::Factory nativeFactory;
    VeskGear::GearBasicString<char> language;
    PlayerWeakReference::Ptr weakReference;

    // Handed out by players without private state.
    static PlayerController ms_uninitializedController;

private:
    void DestroyMovie();
    // One-shot tweens go while their clips exist, the rest after the movie.
    void UnloadAndClearTweens();
};

// Holds a player's lock for a scope (the lock object is kept alive too).
class PlayerLock {
public:
    explicit PlayerLock(const PlayerPrivate* state) : m_lock(state->lock) {
        if (m_lock.GetPtr() != nullptr) m_lock->Lock();
    }
    explicit PlayerLock(VeskGear::RefCountedPtr<PlayerMutex::RefCountedMutex> lock) : m_lock(lock) {
        if (m_lock.GetPtr() != nullptr) m_lock->Lock();
    }
    ~PlayerLock() {
        if (m_lock.GetPtr() != nullptr) m_lock->Unlock();
    }
    PlayerLock(const PlayerLock&) = delete;
    PlayerLock& operator=(const PlayerLock&) = delete;

private:
    VeskGear::RefCountedPtr<PlayerMutex::RefCountedMutex> m_lock;
};

}  // namespace vesk
