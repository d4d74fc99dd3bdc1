#pragma once
// log2 for the texture level of detail, defined by its own steps rather than
// the C library's, so that the general path (TexLod) and the fast path's
// eight-lane copy (GXShadeLodAvx2.h, which must mirror every step) agree to
// the bit: x = m 2^e with m in [sqrt(1/2), sqrt(2)], then the odd series of
// 2 atanh(z) / ln 2 in z = (m - 1) / (m + 1). Exact at powers of two; within
// a few units in the last place elsewhere.
#include "platform/os/OSTypes.h"

#include <cstring>

namespace gxi {

constexpr f32 kLog2C1 = 2.8853900817779268f;   // 2 / ln 2
constexpr f32 kLog2C3 = 0.96179669392597560f;  // 2 / (3 ln 2)
constexpr f32 kLog2C5 = 0.57707801635558536f;  // 2 / (5 ln 2)
constexpr f32 kLog2C7 = 0.41219858311113240f;  // 2 / (7 ln 2)
constexpr f32 kLog2C9 = 0.32059889797532520f;  // 2 / (9 ln 2)
constexpr u32 kLog2Sqrt2 = 0x3FB504F3u;        // sqrt(2)'s bits

// x > 0; infinity gives infinity.
inline f32 LodLog2(f32 x) {
    u32 b;
    std::memcpy(&b, &x, 4);
    if (b >= 0x7F800000u) return x;
    f32 e0 = 0.0f;
    if (b < 0x00800000u) {  // subnormal: scaled into the normal range first
        x *= 8388608.0f;
        std::memcpy(&b, &x, 4);
        e0 = -23.0f;
    }
    s32 e = s32(b >> 23) - 127;
    u32 mb = (b & 0x007FFFFFu) | 0x3F800000u;
    if (mb > kLog2Sqrt2) {  // m / 2, one more in the exponent
        mb -= 0x00800000u;
        ++e;
    }
    f32 m;
    std::memcpy(&m, &mb, 4);
    const f32 z = (m - 1.0f) / (m + 1.0f);
    const f32 z2 = z * z;
    const f32 p = ((((kLog2C9 * z2 + kLog2C7) * z2 + kLog2C5) * z2 + kLog2C3) * z2 + kLog2C1) * z;
    return (f32(e) + e0) + p;
}

}  // namespace gxi
