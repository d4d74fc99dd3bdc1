#pragma once
// Four floats in one register: matrix rows, positions, quaternions. Every
// operation works lane by lane in the order the scalar loop over the lanes
// would, and the build contracts nothing into fused multiply-adds, so the
// results are bit for bit those of the scalar code they replace. Loads and
// stores go through memcpy: callers' arrays need no alignment.
#include <cstring>

#include "platform/os/OSTypes.h"

namespace marrow {

typedef f32 vector4 __attribute__((vector_size(16)));
typedef u32 vector4_bits __attribute__((vector_size(16)));

inline vector4 Load4(const f32* At) {
    vector4 v;
    std::memcpy(&v, At, sizeof v);
    return v;
}

inline void Store4(f32* At, vector4 Value) { std::memcpy(At, &Value, sizeof Value); }

// Three floats, lane 3 zero; reads exactly 12 bytes.
inline vector4 Load3(const f32* At) {
    vector4 v = {0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(&v, At, 3 * sizeof(f32));
    return v;
}

// Writes lanes 0-2 only (12 bytes).
inline void Store3(f32* At, vector4 Value) { std::memcpy(At, &Value, 3 * sizeof(f32)); }

inline vector4 Splat4(f32 Value) { return vector4{Value, Value, Value, Value}; }

// Lanes of A where Mask is set, of B elsewhere (bit for bit).
inline vector4 SelectLanes(vector4_bits Mask, vector4 A, vector4 B) {
    vector4_bits a, b;
    std::memcpy(&a, &A, sizeof a);
    std::memcpy(&b, &B, sizeof b);
    const vector4_bits bits = (a & Mask) | (b & ~Mask);
    vector4 result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// All ones in the lanes that are not zero (NaN included), as V != 0 would be.
inline vector4_bits NonZeroLanes(vector4 V) {
    const auto unequal = V != Splat4(0.0f);
    vector4_bits mask;
    std::memcpy(&mask, &unequal, sizeof mask);
    return mask;
}

// ((a0 b0 + a1 b1) + a2 b2) + a3 b3, as the scalar sum.
inline f32 Dot4InOrder(vector4 A, vector4 B) {
    const vector4 p = A * B;
    return p[0] + p[1] + p[2] + p[3];
}

// Lanes 0-2 as big-endian floats (12 bytes), for the graphics processor.
inline void StoreBigEndian3(u8* At, vector4 Value) {
    vector4_bits bits;
    std::memcpy(&bits, &Value, sizeof bits);
    bits = (bits << 16) | (bits >> 16);
    bits = ((bits & 0x00FF00FFu) << 8) | ((bits >> 8) & 0x00FF00FFu);
    std::memcpy(At, &bits, 3 * sizeof(u32));
}

}  // namespace marrow
