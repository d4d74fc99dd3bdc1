/*
 * Holds one counted reference on a core script object and reads or writes its members by name.
 * Work on the core runs inside OnMovie, so it is skipped once the movie is gone; the constructors
 * ignore that result, and a handle made without a movie keeps a null object. Reads pass the core's
 * new holder on to the ASValue, while writes first check that both sides belong to the same live
 * movie.
 */
#include "ui_middleware/ASObject.h"

#include "platform/swf/FI.h"
#include "ui_middleware/ASArray.h"
#include "ui_middleware/MovieAccess.h"

namespace vesk {

ASObject::ASObject(Player* player) : m_movie(player->GetPrivate()->GetMovieWeakRef()) {
    OnMovie(m_movie, [&](Movie& movie) {
        // No FI_AddRefScriptObject here: the reference that comes with creation is the one the
        // destructor releases.
        m_object = FI_CreateScriptObject(movie.GetCore());
        return Result::kOk;
    });
}

ASObject::ASObject(Player* player, NewArray) : m_movie(player->GetPrivate()->GetMovieWeakRef()) {
    OnMovie(m_movie, [&](Movie& movie) {
        m_object = FI_CreateArray(movie.GetCore());
        return Result::kOk;
    });
}

// Adds a reference of its own, so whatever reference the caller holds is still the caller's to
// release.
ASObject::ASObject(Player* player, void* object) : m_movie(player->GetPrivate()->GetMovieWeakRef()) {
    OnMovie(m_movie, [&](Movie&) {
        m_object = object;
        FI_AddRefScriptObject(m_object);
        return Result::kOk;
    });
}

ASObject::ASObject(const ASObject& other) : m_movie(other.m_movie) {
    OnMovie(m_movie, [&](Movie&) {
        m_object = other.m_object;
        FI_AddRefScriptObject(m_object);
        return Result::kOk;
    });
}

ASObject::~ASObject() {
    // A gone movie's core took its objects with it.
    OnMovie(m_movie, [&](Movie&) {
        FI_ReleaseScriptObject(m_object);
        return Result::kOk;
    });
}

ASObject& ASObject::operator=(const ASObject& other) {
    // Without this test the release below could drop the last reference to the object that is
    // about to be taken again.
    if (this == &other) return *this;
    OnMovie(m_movie, [&](Movie&) {
        // Must run while m_movie still names the old movie, whose core owns this object.
        FI_ReleaseScriptObject(m_object);
        return Result::kOk;
    });
    // If other's movie is gone, the second step is skipped and the handle must not keep the
    // released pointer.
    m_object = nullptr;
    m_movie = other.m_movie;
    OnMovie(m_movie, [&](Movie&) {
        m_object = other.m_object;
        FI_AddRefScriptObject(m_object);
        return Result::kOk;
    });
    return *this;
}

Player* ASObject::GetPlayer() const {
    PlayerPrivate* state = TargetOf(m_movie);
    return state != nullptr ? state->owner : nullptr;
}

Result ASObject::GetVariable(const char* name, ASValue& value) const {
    return OnMovie(m_movie, [&](Movie& movie) {
        // A null name ends like a missing member, with value left untouched.
        ASValuePrivate* member = name != nullptr ? FI_GetVariableFromObject(movie.GetCore(), m_object, name) : nullptr;
        if (member == nullptr) return Result::kBadArgument;
        value.Adopt(member, m_movie, movie);  // the new holder is the value's now
        return Result::kOk;
    });
}

Result ASObject::SetVariable(const char* name, const ASValue& value) {
    // Tested first because two dead references both resolve to null and would pass the comparison
    // below as equal.
    if (TargetOf(m_movie) == nullptr) return Result::kMovieGone;
    if (TargetOf(value.GetMovieReference()) != TargetOf(m_movie)) return Result::kOtherPlayer;
    return OnMovie(m_movie, [&](Movie& movie) {
        return name != nullptr && FI_SetVariableInObject(movie.GetCore(), m_object, name, value.GetASValuePrivate()) != 0
                   ? Result::kOk
                   : Result::kFailed;
    });
}

Result ASObject::SetObjectMember(const char* name, void* object, const PlayerWeakReference::Ptr& reference) {
    if (TargetOf(m_movie) == nullptr) return Result::kMovieGone;
    if (TargetOf(reference) != TargetOf(m_movie)) return Result::kOtherPlayer;
    return OnMovie(m_movie, [&](Movie& movie) {
        // The core sets members from holders, not raw objects, so WithObjectHolder supplies one
        // for the call.
        return WithObjectHolder(movie, m_movie, object, [&](ASValuePrivate* holder) {
            return name != nullptr && FI_SetVariableInObject(movie.GetCore(), m_object, name, holder) != 0
                       ? Result::kOk
                       : Result::kFailed;
        });
    });
}

Result ASObject::SetVariable(const char* name, const ASObject& object) {
    return SetObjectMember(name, object.GetObject(), object.GetMovieReference());
}

Result ASObject::SetVariable(const char* name, const ASArray& array) {
    return SetObjectMember(name, array.GetObject(), array.GetMovieReference());
}

}  // namespace vesk
