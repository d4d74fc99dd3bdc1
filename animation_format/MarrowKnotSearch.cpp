/*
 * Bisects ascending knot arrays for the knot that bounds a key from above. The plain searches
 * supply a loader that turns their knot type into an unsigned number, and the close variants
 * forward to them. QuantizedKnotKey separately converts a float time to an integer key.
 */
#include "animation_format/MarrowKnotSearch.h"

#include <bit>
#include <cmath>

namespace marrow {

namespace {

// Bisection for the upper bound of Key in Knots[0, Count), clamped to the last knot.
template <typename T, typename Load>
s32 UpperBound(s32 Count, const T* Knots, u32 Key, Load load) {
    if (Count <= 0) {
        return -1;
    }
    s32 low = 0;
    s32 high = Count - 1;  // the answer never passes the last knot
    while (low < high) {
        s32 middle = (low + high) >> 1;
        if (load(Knots[middle]) <= Key) {
            low = middle + 1;
        } else {
            // The middle may itself be the answer, so it stays in range. With knots 0, 10, 20, key
            // 10 moves low from 0 to 2 and returns 2; key 5 returns 1.
            high = middle;
        }
    }
    return low;
}

}  // namespace

s32 FindKnot(s32 KnotCount, const f32* Knots, f32 Time) {
    u32 key = std::bit_cast<u32>(Time) & 0x7FFFFFFFu;
    return UpperBound(KnotCount, Knots, key, [](f32 k) { return std::bit_cast<u32>(k); });
}

s32 FindKnotUint16(s32 KnotCount, const u16* Knots, u16 Key) {
    return UpperBound(KnotCount, Knots, Key, [](u16 k) { return u32(k); });
}

s32 FindKnotUint8(s32 KnotCount, const u8* Knots, u8 Key) {
    return UpperBound(KnotCount, Knots, Key, [](u8 k) { return u32(k); });
}

s32 FindCloseKnot(s32 KnotCount, const f32* Knots, f32 Time, s32) { return FindKnot(KnotCount, Knots, Time); }
s32 FindCloseKnotUint16(s32 KnotCount, const u16* Knots, u16 Key, s32) { return FindKnotUint16(KnotCount, Knots, Key); }
s32 FindCloseKnotUint8(s32 KnotCount, const u8* Knots, u8 Key, s32) { return FindKnotUint8(KnotCount, Knots, Key); }

s64 QuantizedKnotKey(f32 Time, f32 KnotScale) {
    f32 product = Time * KnotScale;
    if (std::isnan(product)) {
        return 0;
    }
    s64 whole;
    if (product >= 2147483648.0f) {
        whole = 2147483647;
    } else if (product <= -2147483648.0f) {
        whole = -2147483648LL;
    } else {
        whole = s64(s32(product));
    }
    // -0.5 gives -1 and -2.0 gives -3; the saturated low end gives -2147483649, which needs s64.
    return product < 0.0f ? whole - 1 : whole;
}

}  // namespace marrow
