#pragma once
// Knot searches: the index of the first knot strictly greater than the key,
// the last index for a key at or beyond the last knot, -1 without knots.
#include "platform/os/OSTypes.h"

namespace marrow {

// Float knots: the key is |Time|; knots and key compare as the unsigned
// integers of their bit patterns (correct order for non-negative floats).
s32 FindKnot(s32 KnotCount, const f32* Knots, f32 Time);
s32 FindKnotUint16(s32 KnotCount, const u16* Knots, u16 Key);
s32 FindKnotUint8(s32 KnotCount, const u8* Knots, u8 Key);

// The start knot is not used: the same result as the plain searches.
s32 FindCloseKnot(s32 KnotCount, const f32* Knots, f32 Time, s32 StartKnotIndex);
s32 FindCloseKnotUint16(s32 KnotCount, const u16* Knots, u16 Key, s32 StartKnotIndex);
s32 FindCloseKnotUint8(s32 KnotCount, const u8* Knots, u8 Key, s32 StartKnotIndex);

// The stored key of a time for a quantised knot scale: the product truncated
// toward zero, minus one when it is negative; saturated instead of undefined
// for products outside int32 (and 0 for a NaN).
s64 QuantizedKnotKey(f32 Time, f32 KnotScale);

}  // namespace marrow
