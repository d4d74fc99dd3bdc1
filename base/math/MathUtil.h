#pragma once
// MathUtil is a namespace: its helpers live with the types they serve
// (angles here, checksums in base/core), and each header adds its own.

namespace MathUtil
{
// Signed shortest turn from angle a to angle b (radians), in (-pi, pi].
float GetAngleDifference(float a, float b);

// A single bit set. Written out rather than std::has_single_bit, which
// becomes a library call without the popcount instruction.
constexpr bool IsPowerOfTwo(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }
}
