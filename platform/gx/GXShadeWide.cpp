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

#pragma GCC push_options
#pragma GCC target("avx2")

#include "platform/gx/GXShadeRows.h"

namespace gxi {

namespace {

// Four pixels: each 128-bit half holds two as V128 does, so the in-half
// shuffles and packs act as there.
struct V256 {
    using T = __m256i;
    static constexpr u32 kPix = 4;
    static T Set1(s16 v) { return _mm256_set1_epi16(v); }
    static T AlphaMask() { return _mm256_broadcastsi128_si256(V128::AlphaMask()); }
    static T Lanes(const s16* p) { return _mm256_broadcastsi128_si256(V128::Lanes(p)); }
    static T Gather(const __m128i* px) {
        return _mm256_set_m128i(_mm_unpacklo_epi64(px[2], px[3]), _mm_unpacklo_epi64(px[0], px[1]));
    }
    static T Add(T a, T b) { return _mm256_add_epi16(a, b); }
    static T Sub(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T Mullo(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T Min(T a, T b) { return _mm256_min_epi16(a, b); }
    static T Max(T a, T b) { return _mm256_max_epi16(a, b); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    static T Srli7(T a) { return _mm256_srli_epi16(a, 7); }
    static T Srli8(T a) { return _mm256_srli_epi16(a, 8); }
    static T Srai1(T a) { return _mm256_srai_epi16(a, 1); }
    static T Splat3(T v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF); }
    static T Swap(T v, const u8 table[4]) {
        alignas(32) s16 in[16], out[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(in), v);
        for (int p = 0; p < 16; p += 4) {
            for (int k = 0; k < 4; ++k) out[p + k] = in[p + table[k]];
        }
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(out));
    }
    static void Pack(T v, u32* out) {
        V128::Pack(_mm256_castsi256_si128(v), out);
        V128::Pack(_mm256_extracti128_si256(v, 1), out + 2);
    }
};

}  // namespace

void ShadeRowsWide(const Rasterizer::Tri& t, const RasterState& s, const f32* planes, s32 y0, s32 y1, s64 r0,
                   s64 r1, s64 r2, u32* color, u32* depth, PixMetrics& metrics) {
    ShadeRowsWith<V256>(t, s, planes, y0, y1, r0, r1, r2, color, depth, metrics);
}

}  // namespace gxi

#pragma GCC pop_options
