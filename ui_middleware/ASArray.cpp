/*
 * Reads and extends a script array through the movie that owns it. Each operation yields an error
 * result once that movie is gone; elements are read as variables named by their decimal index, and
 * pushes hand the player a value holder.
 */
#include "ui_middleware/ASArray.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/swf/FI.h"
#include "ui_middleware/MovieAccess.h"

namespace vesk {

namespace {

// The script's unsigned 32-bit conversion: truncated, modulo 2^32; NaN and
// infinities give 0.
std::uint32_t ToUint32(double number) {
    if (!std::isfinite(number)) return 0;
    // fmod keeps the sign, so negatives are shifted up: -1 becomes 4294967295, while 4294967298
    // wraps to 2.
    double m = std::fmod(std::trunc(number), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<std::uint32_t>(m);
}

}  // namespace

ASArray::ASArray(Player* player) : ASObject(player, NewArray{}) {}

Result ASArray::GetLength(unsigned long& length) const {
    return OnMovie(m_movie, [&](Movie& movie) {
        ASValuePrivate* member = FI_GetVariableFromObject(movie.GetCore(), m_object, "length");
        double number = 0;
        const bool ok = member != nullptr && FI_GetAtomDouble(member, &number) != 0;
        FI_ReleaseASValuePrivate(member);
        if (!ok) return Result::kFailed;
        // Written only on success; a failure leaves the caller's variable as it was.
        length = ToUint32(number);
        return Result::kOk;
    });
}

Result ASArray::Get(unsigned long index, ASValue& value) const {
    if (TargetOf(m_movie) == nullptr) return Result::kMovieGone;
    // Indices are 32-bit: a larger one names no element (and must not wrap
    // onto one that exists).
    if (index > UINT32_MAX) return Result::kBadArgument;
    // The largest index, 4294967295, needs ten digits and a terminator, so it fits.
    char name[16];
    std::snprintf(name, sizeof name, "%u", static_cast<unsigned>(index));
    return GetVariable(name, value);
}

Result ASArray::Push(const ASValue& value) {
    if (TargetOf(m_movie) == nullptr) return Result::kMovieGone;
    // An item whose movie is gone has a null target, which differs from the live one checked
    // above, so it is refused here too.
    if (TargetOf(value.GetMovieReference()) != TargetOf(m_movie)) return Result::kOtherPlayer;
    return OnMovie(m_movie, [&](Movie&) {
        FI_PushVariableInArray(m_object, value.GetASValuePrivate());
        return Result::kOk;
    });
}

Result ASArray::Push(const ASObject& object) {
    if (TargetOf(m_movie) == nullptr) return Result::kMovieGone;
    if (TargetOf(object.GetMovieReference()) != TargetOf(m_movie)) return Result::kOtherPlayer;
    return OnMovie(m_movie, [&](Movie& movie) {
        // A bare object has no holder of its own to push, so one is supplied for the call.
        return WithObjectHolder(movie, m_movie, object.GetObject(), [&](ASValuePrivate* holder) {
            FI_PushVariableInArray(m_object, holder);
            return Result::kOk;
        });
    });
}

}  // namespace vesk
