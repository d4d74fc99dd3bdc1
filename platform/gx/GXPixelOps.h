#pragma once
// Per-pixel operations shared by the general and the fast pixel paths, so the
// two stay the same to the bit.
#include "platform/gx/GXContext.h"

namespace gxi {

inline bool Compare(u32 func, s32 a, s32 b) {
    switch (func) {
    case GX_NEVER: return false;
    case GX_LESS: return a < b;
    case GX_EQUAL: return a == b;
    case GX_LEQUAL: return a <= b;
    case GX_GREATER: return a > b;
    case GX_NEQUAL: return a != b;
    case GX_GEQUAL: return a >= b;
    default: return true;
    }
}

inline s32 WrapCoord(s32 i, s32 n, u32 mode) {
    if (u32(i) < u32(n)) return i;
    if (mode == GX_CLAMP) return i < 0 ? 0 : n - 1;
    if (mode == GX_REPEAT && (n & (n - 1)) == 0) return i & (n - 1);
    if (mode == GX_MIRROR) {
        const s32 period = 2 * n;
        s32 m = i % period;
        if (m < 0) m += period;
        return m < n ? m : period - 1 - m;
    }
    s32 m = i % n;
    return m < 0 ? m + n : m;
}

// Blends a shaded pixel (r, g, b, a in 0..255) into the frame buffer word dst
// at (x, y) and returns the new word: blending, dithering, the pixel format's
// quantisation and the update masks.
u32 BlendPixel(const RasterState& s, const s32 out[4], u32 dst, s32 x, s32 y);

}  // namespace gxi
