#pragma once
// How the ActionScript handles reach their movie: through its weak reference,
// under the player's lock, -34 once the movie is gone (checked again with the
// lock held). The lock is taken through the state without a counted
// reference: a handle whose player is being destroyed on another thread has
// lost its state anyway, and the hot path stays free of atomic counts.
#include "platform/swf/FI.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/PlayerPrivate.h"

namespace vesk {

inline PlayerPrivate* TargetOf(const PlayerWeakReference::Ptr& reference) {
    return reference.GetPtr() != nullptr ? reference->GetTarget() : nullptr;
}

template <typename Work>
Result OnMovie(const PlayerWeakReference::Ptr& reference, Work work) {
    PlayerPrivate* state = TargetOf(reference);
    if (state == nullptr) return Result::kMovieGone;
    PlayerMutex::RefCountedMutex* lock = state->lock.GetPtr();
    // Handles are mostly used inside a player call that holds the lock
    // already; taking it again would only count up and down.
    const bool held = lock->IsHeldHere();
    if (!held) lock->Lock();
    Result result = TargetOf(reference) == nullptr || state->movie == nullptr ? Result(Result::kMovieGone)
                                                                              : Result(work(*state->movie));
    if (!held) lock->Unlock();
    return result;
}

// Inside OnMovie for reference: hands store a holder of the movie's registry
// that holds object, and gives the holder back afterwards unless the movie
// went meanwhile (its unload released the holder). Storing an object member
// or array item goes through one lock this way instead of a temporary handle.
template <typename Store>
Result WithObjectHolder(Movie& movie, const PlayerWeakReference::Ptr& reference, void* object, Store store) {
    ASValuePrivate* holder = movie.GetASFactory().CreateASValuePrivate(movie.GetCore());
    Result result = FI_SetAtomScriptObject(holder, object) != 0 ? Result(store(holder)) : Result(Result::kFailed);
    if (TargetOf(reference) != nullptr) movie.GetASFactory().Delete(holder);
    return result;
}

}  // namespace vesk
