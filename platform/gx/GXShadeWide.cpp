// The fast path's row shading with four pixels per AVX2 register, chosen at
// run time (WideShading). Every library and project header is included
// before the target switch, so only this file's own functions and the
// internal copies from GXShadeRows.h are built for AVX2. No FMA: float
// steps must round as the general path's do.
#include "platform/gx/GXPixelOps.h"
#include "platform/gx/GXRaster.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// clang takes the target as a function attribute over the same span.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "platform/gx/GXShadeRows.h"
#include "platform/gx/GXShadeAvx2.h"

namespace gxi {

void ShadeRowsWide(const Rasterizer::Tri& t, const RasterState& s, const f32* planes, s32 y0, s32 y1, s64 r0,
                   s64 r1, s64 r2, u32* color, u32* depth, PixMetrics& metrics) {
    ShadeRowsWith<V256>(t, s, planes, y0, y1, r0, r1, r2, color, depth, metrics);
}

}  // namespace gxi

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
