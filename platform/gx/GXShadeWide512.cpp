// The fast path's row shading with eight pixels per AVX-512 register, chosen
// at run time where the processor has AVX-512BW (see ShadeWidth). Built as
// GXShadeWide.cpp is: every header outside the target switch but the
// shading's own; texel lookups are V256's, four pixels at a time. The float
// steps are F8's, and the build contracts no products into FMAs, so every
// product and sum rounds as the general path's do.
#include "platform/gx/GXPixelOps.h"
#include "platform/gx/GXRaster.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// clang takes the target as a function attribute over the same span.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")
// GCC 12's own AVX-512 intrinsics start from _mm512_undefined values, which
// its flow analysis then reports as (maybe) uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include "platform/gx/GXShadeRows.h"
#include "platform/gx/GXShadeAvx2.h"

namespace gxi {

namespace {

// Eight pixels: each 128-bit quarter holds two as V128 does, so the
// in-quarter shuffles and packs act as there.
struct V512 {
    using T = __m512i;
    using F = F8;
    static constexpr u32 kPix = 8;
    static T Set1(s16 v) { return _mm512_set1_epi16(v); }
    static T AlphaMask() { return _mm512_broadcast_i32x4(V128::AlphaMask()); }
    static T Lanes(const s16* p) { return _mm512_broadcast_i32x4(V128::Lanes(p)); }
    // Two halves, as F8 stores them (a load spanning two stores waits for them).
    static T LoadPix(const s16* p) {
        return Join(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)));
    }
    static void Store(s16* p, T v) { _mm512_storeu_si512(p, v); }
    static T Unpack(const u32* w) { return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w))); }
    static T Join(__m256i lo, __m256i hi) { return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1); }
    static T Gather(const __m128i* px) { return Join(V256::Gather(px), V256::Gather(px + 4)); }
    static T Add(T a, T b) { return _mm512_add_epi16(a, b); }
    static T Sub(T a, T b) { return _mm512_sub_epi16(a, b); }
    static T Mullo(T a, T b) { return _mm512_mullo_epi16(a, b); }
    static T MulhiU(T a, T b) { return _mm512_mulhi_epu16(a, b); }
    static T Min(T a, T b) { return _mm512_min_epi16(a, b); }
    static T Max(T a, T b) { return _mm512_max_epi16(a, b); }
    static T And(T a, T b) { return _mm512_and_si512(a, b); }
    static T Or(T a, T b) { return _mm512_or_si512(a, b); }
    static T Xor(T a, T b) { return _mm512_xor_si512(a, b); }
    static T Srli7(T a) { return _mm512_srli_epi16(a, 7); }
    static T Srli8(T a) { return _mm512_srli_epi16(a, 8); }
    static T Srai1(T a) { return _mm512_srai_epi16(a, 1); }
    static T Splat3(T v) { return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(v, 0xFF), 0xFF); }
    static T Swap(T v, const u8 table[4]) {
        alignas(64) s16 in[32], out[32];
        _mm512_store_si512(in, v);
        for (int p = 0; p < 32; p += 4) {
            for (int k = 0; k < 4; ++k) out[p + k] = in[p + table[k]];
        }
        return _mm512_load_si512(out);
    }
    static T Fetch(const FastStage& g, const s32* u, const s32* v) {
        return Join(V256::Fetch(g, u, v), V256::Fetch(g, u + 4, v + 4));
    }
    static __m128i Depth4(__m128i xs, f64 zA, f64 zRow) { return V256::Depth4(xs, zA, zRow); }
    // Lanes 0..255 (every caller clamps first) to one RGBA word per pixel.
    static void Pack(T v, u32* out) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi16_epi8(v));
    }
};

}  // namespace

void ShadeRowsWide512(const Rasterizer::Tri& t, const RasterState& s, const f32* planes, s32 y0, s32 y1, s64 r0,
                      s64 r1, s64 r2, u32* color, u32* depth, PixMetrics& metrics) {
    ShadeRowsWith<V512>(t, s, planes, y0, y1, r0, r1, r2, color, depth, metrics);
}

}  // namespace gxi

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
