/*
 * Carries numbers, booleans, strings, objects and arrays between C++ and holders in the core. A
 * value owns one holder, tracked by its movie's ASFactory: constructors and assignment obtain it,
 * Drop gives it back, and Adopt swaps in one the core has already made. OnMovie guards core
 * access, so a value without a live movie skips the work and its getters and setters report the
 * failure. Transfers of objects and arrays also compare the two weak references, which keeps an
 * object inside the movie that owns it.
 */
#include "ui_middleware/ASValue.h"

#include "platform/swf/ASValuePrivate.h"
#include "platform/swf/FI.h"
#include "ui_middleware/ASArray.h"
#include "ui_middleware/MovieAccess.h"
#include "ui_middleware/ReturnStringWrapper.h"

namespace vesk {

// The port's holders answer their type in these numbers.
static_assert(int(ASValue::kUndefined) == ASValuePrivate::kUndefined && int(ASValue::kNumber) == ASValuePrivate::kNumber &&
              int(ASValue::kBoolean) == ASValuePrivate::kBoolean && int(ASValue::kString) == ASValuePrivate::kString &&
              int(ASValue::kObject) == ASValuePrivate::kObject && int(ASValue::kArray) == ASValuePrivate::kArray &&
              int(ASValue::kOther) == ASValuePrivate::kOther);

ASValue::ASValue(Player* player) : m_movie(player->GetPrivate()->GetMovieWeakRef()) {
    OnMovie(m_movie, [&](Movie& movie) {
        m_holder = movie.GetASFactory().CreateASValuePrivate(movie.GetCore());
        return Result::kOk;
    });
}

// The copy is registered with the player's current movie; a null holder yields a fresh value
// instead of a copy.
ASValue::ASValue(const ASValuePrivate* holder, Player* player) : m_movie(player->GetPrivate()->GetMovieWeakRef()) {
    OnMovie(m_movie, [&](Movie& movie) {
        m_holder = holder != nullptr ? movie.GetASFactory().CreateASValuePrivateCopy(holder)
                                     : movie.GetASFactory().CreateASValuePrivate(movie.GetCore());
        return Result::kOk;
    });
}

// Follows other's movie, not the one the player has loaded now, so copying a value of an unloaded
// movie gives another dead value. A live other can still lack a holder if the core gave none; the
// copy then asks for a new one.
ASValue::ASValue(const ASValue& other) : m_movie(other.m_movie) {
    OnMovie(m_movie, [&](Movie& movie) {
        m_holder = other.m_holder != nullptr ? movie.GetASFactory().CreateASValuePrivateCopy(other.m_holder)
                                             : movie.GetASFactory().CreateASValuePrivate(movie.GetCore());
        return Result::kOk;
    });
}

ASValue::~ASValue() { Drop(); }

void ASValue::Drop() {
    // A gone movie's registry has released the holder already.
    OnMovie(m_movie, [&](Movie& movie) {
        movie.GetASFactory().Delete(m_holder);
        return Result::kOk;
    });
    // Cleared even when the step above was skipped, since the pointer is stale once the registry
    // has released the holder.
    m_holder = nullptr;
}

ASValue& ASValue::operator=(const ASValue& other) {
    // Drop would delete the very holder that the copy is then made from.
    if (this == &other) return *this;
    // Has to come before m_movie changes, because the holder sits in the old movie's registry.
    Drop();
    m_movie = other.m_movie;
    OnMovie(m_movie, [&](Movie& movie) {
        m_holder = other.m_holder != nullptr ? movie.GetASFactory().CreateASValuePrivateCopy(other.m_holder)
                                             : movie.GetASFactory().CreateASValuePrivate(movie.GetCore());
        return Result::kOk;
    });
    return *this;
}

// The reference and movie must name the same movie, as the holder is tracked in one and later
// deleted through the other.
void ASValue::Adopt(ASValuePrivate* holder, const PlayerWeakReference::Ptr& reference, Movie& movie) {
    if (m_movie.GetPtr() == reference.GetPtr()) {
        // The caller already has the movie and its lock, so the registry is used directly.
        // Deleting before adopting lets the freed slot be reused: with slots 0 to 2 taken and the
        // old holder in 1, the new one lands in 1.
        movie.GetASFactory().Delete(m_holder);
    } else {
        Drop();
        m_movie = reference;
    }
    // May end up null when the registry cannot track the holder.
    m_holder = movie.GetASFactory().Adopt(holder);
}

Player* ASValue::GetPlayer() const {
    PlayerPrivate* state = TargetOf(m_movie);
    return state != nullptr ? state->owner : nullptr;
}

Result ASValue::GetType(ValueType& type) const {
    return OnMovie(m_movie, [&](Movie&) {
        // A plain cast is enough because the static_assert above ties both numberings together.
        type = static_cast<ValueType>(FI_GetType(m_holder));
        return Result::kOk;
    });
}

Result ASValue::Get(double& number) const {
    return OnMovie(m_movie, [&](Movie&) {
        return FI_GetAtomDouble(m_holder, &number) != 0 ? Result::kOk : Result::kFailed;
    });
}

Result ASValue::Get(bool& flag) const {
    return OnMovie(m_movie, [&](Movie&) {
        return FI_GetAtomBool(m_holder, &flag) != 0 ? Result::kOk : Result::kFailed;
    });
}

Result ASValue::Get(BasicStringInterface<char16_t>& text) const {
    return OnMovie(m_movie, [&](Movie&) {
        ReturnStringWrapper out(text);
        return FI_GetAtomString(m_holder, &out) != 0 ? Result::kOk : Result::kFailed;
    });
}

Result ASValue::GetScriptObject(int wanted, void*& object) const {
    return OnMovie(m_movie, [&](Movie&) {
        // The type test comes first so that an array (5) is not handed out where an object (4) was
        // asked for, or the reverse.
        if (FI_GetType(m_holder) != wanted || FI_GetAtomScriptObject(m_holder, &object) == 0) return Result::kFailed;
        return Result::kOk;
    });
}

Result ASValue::Get(ASObject& object) const {
    void* core = nullptr;
    // A gone movie already fails here, so in the comparison below a dead output reference cannot
    // match by both being null.
    Result result = GetScriptObject(kObject, core);
    if (result.HasFailed()) return result;
    // The output must be a live handle of this very movie.
    if (TargetOf(object.GetMovieReference()) != TargetOf(m_movie)) return Result::kOtherPlayer;
    return OnMovie(m_movie, [&](Movie& movie) {
        // The temporary takes one core reference and the assignment a second; the temporary then
        // drops its own, leaving object with exactly one.
        object = ASObject(movie.GetPlayer(), core);
        return Result::kOk;
    });
}

Result ASValue::Get(ASArray& array) const {
    void* core = nullptr;
    Result result = GetScriptObject(kArray, core);
    if (result.HasFailed()) return result;
    if (TargetOf(array.GetMovieReference()) != TargetOf(m_movie)) return Result::kOtherPlayer;
    return OnMovie(m_movie, [&](Movie& movie) {
        array = ASArray(movie.GetPlayer(), core);
        return Result::kOk;
    });
}

Result ASValue::Set(double number) {
    return OnMovie(m_movie, [&](Movie&) {
        return FI_SetAtomDouble(m_holder, number) != 0 ? Result::kOk : Result::kFailed;
    });
}

Result ASValue::Set(bool flag) {
    return OnMovie(m_movie, [&](Movie&) {
        return FI_SetAtomBool(m_holder, flag) != 0 ? Result::kOk : Result::kFailed;
    });
}

Result ASValue::Set(const char16_t* text) {
    return OnMovie(m_movie, [&](Movie&) {
        // Null text fails without reaching the core, so the old value stays.
        return text != nullptr && FI_SetAtomString(m_holder, text) != 0 ? Result::kOk : Result::kFailed;
    });
}

// Does not check whose object it is; the caller must have done that.
Result ASValue::SetScriptObject(void* object) {
    return OnMovie(m_movie, [&](Movie&) {
        return FI_SetAtomScriptObject(m_holder, object) != 0 ? Result::kOk : Result::kFailed;
    });
}

// Another player's object in this movie's value would outlive its core.
Result ASValue::Set(const ASObject& object) {
    // Two gone movies would both resolve to null and look like the same player in the next test.
    if (TargetOf(m_movie) == nullptr) return Result::kMovieGone;
    if (TargetOf(object.GetMovieReference()) != TargetOf(m_movie)) return Result::kOtherPlayer;
    return SetScriptObject(object.GetObject());
}

// The cast selects the ASObject overload; without it this function would call itself forever.
Result ASValue::Set(const ASArray& array) { return Set(static_cast<const ASObject&>(array)); }

}  // namespace vesk
