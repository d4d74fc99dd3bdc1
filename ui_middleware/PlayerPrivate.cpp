/*
 * Builds and tears down a player's state and takes its one movie through loading and unloading. A
 * load first removes the old movie, then sets up a new Movie apart from the state, publishes it in
 * the movie field and runs two ticks on it. Settings kept here, such as edge anti-aliasing,
 * language and clipping, are applied to the new movie during that set-up. Unloading is refused
 * while the movie reports that it cannot unload, and a load then fails too. Nothing here takes the
 * player's lock, so the caller must hold it.
 */
#include "ui_middleware/PlayerPrivate.h"

#include <cstdint>
#include <new>

#include "ui_middleware/Movie.h"
#include "ui_middleware/NullObject.h"
#include "ui_middleware/Renderer.h"
#include "ui_middleware/SharedBuffer.h"
#include "ui_middleware/gear/MemHelperAlloc.h"

namespace vesk {

PlayerController PlayerPrivate::ms_uninitializedController(nullptr);

PlayerWeakReference* PlayerWeakReference::Make(PlayerPrivate* target) {
    void* memory = VeskGear::MemHelperAlloc<PlayerWeakReference>(1, 0, nullptr, nullptr, 0);
    return memory != nullptr ? new (memory) PlayerWeakReference(target) : nullptr;
}

namespace {

// A null result makes the state unusable: IsUsable() reports it, and a PlayerLock on such a state
// locks nothing.
PlayerMutex::RefCountedMutex* MakeLock(Player* owner) {
    void* memory = VeskGear::MemHelperAlloc<PlayerMutex::RefCountedMutex>(1, 0, owner, nullptr, 0);
    return memory != nullptr ? new (memory) PlayerMutex::RefCountedMutex() : nullptr;
}

}  // namespace

// The bridge, renderer, sound mixer and localizer start as null objects, so these pointers can be
// called through without a null test. The this pointer goes out before the state is complete,
// which works because the controller and the weak reference only store it.
PlayerPrivate::PlayerPrivate(Player* player)
    : owner(player),
      poolManager(player),
      lock(MakeLock(player)),
      stackAllocator(player),
      bridge(&NullObject::GetInstance<ActionScriptBridge>()),
      renderer(&NullObject::GetInstance<Renderer>()),
      soundMixer(&NullObject::GetInstance<SoundMixer>()),
      localizer(&NullObject::GetInstance<Localizer>()),
      controller(this),
      tweener(player),
      resourceManager(player),
      streamManager(player),
      movieElementSlots(DefaultContainerInterface(player)),
      nativeFactory(player),
      language(DefaultContainerInterface(player)),
      weakReference(PlayerWeakReference::Make(this)) {}

PlayerPrivate::~PlayerPrivate() {
    if (movie == nullptr || movie->CanUnload()) UnloadAndClearTweens();
    // Other holders may keep the handle alive, so its target is cleared before this reference is
    // dropped; they then read null instead of a dead state.
    if (weakReference.GetPtr() != nullptr) weakReference->Clear();
    weakReference = {};
    // Members then go in reverse order: stream and resource managers before
    // the stack allocator, the lock reference and the pools.
    if (movie != nullptr) DestroyMovie();
}

void PlayerPrivate::DestroyMovie() {
    // The movie stays current while it goes: closing its streams reaches the
    // core through it.
    Movie* going = movie;
    // LoadMovie builds the movie with placement new in memory from MemAllocStub, so it is
    // destroyed by hand and its block freed separately.
    going->~Movie();
    MemAllocStub::Free(going);
    movie = nullptr;
}

// Without a movie the result is an empty pointer if Make gets no memory, so test the pointer
// before calling GetTarget().
PlayerWeakReference::Ptr PlayerPrivate::GetMovieWeakRef() const {
    if (movie != nullptr) return movie->GetPlayerWeakRef();
    return PlayerWeakReference::Make(nullptr);
}

Result PlayerPrivate::CheckMovie() const {
    if (movie == nullptr) return Result::kNoMovie;
    if (!running) return Result::kPlayerStopped;
    return Result::kOk;
}

void PlayerPrivate::GetViewport(unsigned short& width, unsigned short& height) const {
    // One set dimension is enough to use the pair as it stands: 640 by 0 gives 640 by 0, not the
    // movie's height. With nothing set and no movie the result is 0 by 0.
    if (viewportWidth != 0 || viewportHeight != 0 || movie == nullptr) {
        width = viewportWidth;
        height = viewportHeight;
    } else {
        width = movie->GetWidth();
        height = movie->GetHeight();
    }
}

// Does not ask CanUnload() itself; its callers test that first. The tweener is cleared even when
// there is no movie.
void PlayerPrivate::UnloadAndClearTweens() {
    tweener.ClearAllAutoDelete();
    if (movie != nullptr) DestroyMovie();
    tweener.ClearAll();
}

Result PlayerPrivate::UnloadMovie() {
    // Also from inside the movie's own script (a provider's call): -1.
    if (movie != nullptr && !movie->CanUnload()) return Result::kFailed;
    UnloadAndClearTweens();
    return Result::kOk;
}

Result PlayerPrivate::SetRenderer(Renderer* r) {
    // LoadMovie tests vertex formats against the renderer set at that moment, so a change under a
    // loaded movie would escape the test.
    if (movie != nullptr) return Result::kFailed;
    renderer = r != nullptr ? r : &NullObject::GetInstance<Renderer>();
    return Result::kOk;
}

Result PlayerPrivate::LoadMovie(const char* name) {
    if (UnloadMovie().HasFailed()) return Result::kFailed;
    VeskGear::RefCountedPtr<SharedBuffer> buffer =
        resourceManager.GetSharedResource<SharedBuffer>(name, Player::kMovie, nullptr);
    // The old movie is already gone here, so a missing or still loading resource leaves the player
    // without one.
    if (buffer.GetPtr() == nullptr || buffer->GetLoadStatus() == Resource::kLoading) return Result::kFailed;
    Result result = LoadMovie(buffer->GetDataPtr(), buffer->GetSize(), false);
    // The local reference ends with this function, so the loaded movie is handed the buffer its
    // bytes came from.
    if (!result.HasFailed() && movie != nullptr) movie->SetSharedBuffer(buffer);
    return result;
}

Result PlayerPrivate::LoadMovie(const unsigned char* data, unsigned long size, bool flag) {
    if (UnloadMovie().HasFailed()) return Result::kFailed;
    // Either one of the two formats is enough; the load fails only when the renderer has neither.
    if (edgeAntiAliasingMask != 0 && !renderer->IsVertexFormatSupported(Renderer::VERTEX_XY32C32) &&
        !renderer->IsVertexFormatSupported(Renderer::VERTEX_XY32UV32C32)) {
        return Result::kFailed;
    }
    // The buffer is the whole file: a movie shorter than the length its header
    // declares would wait for the rest for ever (the core holds a cut movie's
    // timeline as a stream that has not arrived), so it is refused here.
    if (data != nullptr && size >= 8) {
        // The length is little-endian: bytes 10 27 00 00 in hex give 10000, so a buffer of 9999
        // bytes is refused and one of 10000 goes on.
        const std::uint32_t declared = std::uint32_t(data[4]) | std::uint32_t(data[5]) << 8 |
                                       std::uint32_t(data[6]) << 16 | std::uint32_t(data[7]) << 24;
        if (declared > size) return Result::kFailed;
    }
    MovieInfo info;
    MovieInfo::GetMovieInfoFromBuffer(data, size, info);
    // Called before the Movie object exists, so the owner may hear of a movie whose set-up then
    // fails.
    owner->OnMovieInfoLoaded(info);
    void* memory = MemAllocStub::AllocAligned(sizeof(Movie), 8, owner, nullptr, 0);
    if (memory == nullptr) return Result::kFailed;
    Movie* fresh = new (memory) Movie(this);
    // A movie that fails any step of its set-up goes at once.
    auto fail = [&](Result r) {
        fresh->~Movie();
        MemAllocStub::Free(fresh);
        return r;
    };
    Result r = fresh->Initialize(0x511);
    if (r.HasFailed()) return fail(r);
    r = fresh->Load(data, size, flag);
    if (r.HasFailed()) return fail(r);
    fresh->SetEdgeAntiAliasingMask(edgeAntiAliasingMask);
    fresh->SetAdvanceIfInvisible(advanceIfInvisible);
    if (language.Length() != 0) {
        r = fresh->SetLanguage(language.CStr());
        if (r.HasFailed()) return fail(r);
    }
    r = fresh->InitRendering(viewportWidth, viewportHeight, maxVertexCountPerCache);
    if (r.HasFailed()) return fail(r);
    // An empty or inverted rectangle sets no clipping; the initial 0, 0, 0, 0 is such a case.
    if (clipLeft < clipRight && clipTop < clipBottom) {
        fresh->SetClipping(Rect16{clipLeft, clipTop, clipRight, clipBottom});
    }
    // Published before the ticks so that code they reach finds the movie through this state. A
    // failure before this point leaves movie null.
    movie = fresh;
    for (int tick = 0; tick < 2; ++tick) {
        r = movie->InternalTick(0, false, 1);
        if (r.HasFailed()) {
            // As UnloadMovie: the tweens the first frames started go too.
            if (movie->CanUnload()) UnloadAndClearTweens();
            return r;
        }
    }
    // Having no frame due on the second tick does not count as a load error.
    return r == Result::kNoFrameDue ? Result(Result::kOk) : r;
}

}  // namespace vesk
