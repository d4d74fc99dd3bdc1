// The fast path's row shading with eight pixels per AVX-512 register, chosen
// at run time where the processor has AVX-512BW (see ShadeWidth). Built as
// GXShadeWide.cpp is: every header outside the target switch but the
// shading's own; texels are fetched eight pixels at a time where both axes
// repeat powers of two or clamp (else as V256 does, four at a time). The
// float steps are F8's, and the build contracts no products into FMAs, so
// every product and sum rounds as the general path's do.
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
    static constexpr bool kFogLanes = true;
    // Two blocks of eight lanes per group: their chains of float steps
    // (1 / w, the level of detail) overlap.
    static constexpr u32 kGroup = 16;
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
    static T Swap(T v, const u8 table[4]) { return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(SwapBytes(table))); }
    // Eight pixels' texels at once where each axis repeats a power of two or
    // clamps; V256's steps lane by lane (other wraps: V256, four at a time).
    static T Fetch(const FastStage& g, const s32* u, const s32* v) {
        const bool lanesWrap = (g.maskS >= 0 || g.wrapS == GX_CLAMP) && (g.maskT >= 0 || g.wrapT == GX_CLAMP);
        const __m256i U = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u));
        const __m256i Vc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v));
        const __m256i w = _mm256_set1_epi32(g.texW), one = _mm256_set1_epi32(1);
        if (!g.linear) {
            if (!lanesWrap) return Join(V256::Fetch(g, u, v), V256::Fetch(g, u + 4, v + 4));
            const __m256i x = WrapLanes(U, g.texW, g.maskS), y = WrapLanes(Vc, g.texH, g.maskT);
            const int* texels = reinterpret_cast<const int*>(g.texels);
            return _mm512_cvtepu8_epi16(_mm256_i32gather_epi32(texels, _mm256_add_epi32(_mm256_mullo_epi32(y, w), x), 4));
        }
        __m256i xa = _mm256_srai_epi32(U, 8), ya = _mm256_srai_epi32(Vc, 8);
        __m256i yb = _mm256_add_epi32(ya, one);
        // Texel pairs (x, x + 1) per pixel and row, one 64-bit word each.
        __m512i top, bot;
        if (g.pairs && g.maskS >= 0 && g.maskT >= 0) {
            // Repeating powers of two: x + 1 wraps to the copy past each row's end.
            xa = _mm256_and_si256(xa, _mm256_set1_epi32(g.maskS));
            ya = _mm256_and_si256(ya, _mm256_set1_epi32(g.maskT));
            yb = _mm256_and_si256(yb, _mm256_set1_epi32(g.maskT));
            const __m256i stride = _mm256_add_epi32(w, one);
            const long long* pairs = reinterpret_cast<const long long*>(g.pairs);
            top = _mm512_i32gather_epi64(_mm256_add_epi32(_mm256_mullo_epi32(ya, stride), xa), pairs, 4);
            bot = _mm512_i32gather_epi64(_mm256_add_epi32(_mm256_mullo_epi32(yb, stride), xa), pairs, 4);
        } else if (g.maskS < 0 && g.wrapS == GX_CLAMP && g.texW >= 2 && (g.maskT >= 0 || g.wrapT == GX_CLAMP)) {
            // Clamped in s: as V256 takes it, the word at x from 0 to w - 2,
            // its first texel twice left of the row, its second twice right of it.
            ya = WrapLanes(ya, g.texH, g.maskT);
            yb = WrapLanes(yb, g.texH, g.maskT);
            const __m256i last = _mm256_set1_epi32(g.texW - 2);
            const __m256i x = _mm256_min_epi32(_mm256_max_epi32(xa, _mm256_setzero_si256()), last);
            const __mmask8 left = _mm256_cmpgt_epi32_mask(_mm256_setzero_si256(), xa);
            const __mmask8 right = _mm256_cmpgt_epi32_mask(xa, last);
            const long long* words = reinterpret_cast<const long long*>(g.texels);
            auto pairsAt = [&](__m256i y) {
                const __m512i p = _mm512_i32gather_epi64(_mm256_add_epi32(_mm256_mullo_epi32(y, w), x), words, 4);
                const __m512i lows = _mm512_shuffle_epi32(p, _MM_PERM_CCAA);
                const __m512i highs = _mm512_shuffle_epi32(p, _MM_PERM_DDBB);
                return _mm512_mask_blend_epi64(right, _mm512_mask_blend_epi64(left, p, lows), highs);
            };
            top = pairsAt(ya);
            bot = pairsAt(yb);
        } else {
            return Join(V256::Fetch(g, u, v), V256::Fetch(g, u + 4, v + 4));
        }
        // (r0 g0 b0 a0 r1 g1 b1 a1) to (r0 r1 g0 g1 b0 b1 a0 a1) per pixel.
        const __m512i order = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15));
        top = _mm512_shuffle_epi8(top, order);
        bot = _mm512_shuffle_epi8(bot, order);
        const __m256i m255 = _mm256_set1_epi32(255), k256 = _mm256_set1_epi32(256);
        const __m256i ax = _mm256_and_si256(U, m255), ay = _mm256_and_si256(Vc, m255);
        // (256 - ax, ax) per pixel, spread over its four channels.
        const __m512i wx = _mm512_castsi256_si512(_mm256_or_si256(_mm256_sub_epi32(k256, ax), _mm256_slli_epi32(ax, 16)));
        const __m512 fy0 = _mm512_castps256_ps512(_mm256_cvtepi32_ps(_mm256_sub_epi32(k256, ay)));
        const __m512 fy1 = _mm512_castps256_ps512(_mm256_cvtepi32_ps(ay));
        const __m512i lo = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
        const __m512i hi = _mm512_add_epi32(lo, _mm512_set1_epi32(4));
        // Rows weighted by x in integers, then by y in floats; every step exact.
        auto rows = [&](const __m512i& idx, __m256i t, __m256i b) {
            const __m512i wts = _mm512_permutexvar_epi32(idx, wx);
            const __m512 h0 = _mm512_cvtepi32_ps(_mm512_madd_epi16(_mm512_cvtepu8_epi16(t), wts));
            const __m512 h1 = _mm512_cvtepi32_ps(_mm512_madd_epi16(_mm512_cvtepu8_epi16(b), wts));
            const __m512 sum = _mm512_add_ps(_mm512_mul_ps(h0, _mm512_permutexvar_ps(idx, fy0)),
                                             _mm512_mul_ps(h1, _mm512_permutexvar_ps(idx, fy1)));
            const __m512i r = _mm512_cvttps_epi32(sum);
            return _mm512_srli_epi32(_mm512_add_epi32(r, _mm512_set1_epi32(32768)), 16);
        };
        const __m512i p0123 = rows(lo, _mm512_castsi512_si256(top), _mm512_castsi512_si256(bot));
        const __m512i p4567 = rows(hi, _mm512_extracti64x4_epi64(top, 1), _mm512_extracti64x4_epi64(bot, 1));
        // packs keeps quarters apart: quarter k holds pixels k and k + 4; put the pixels in order.
        return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), _mm512_packs_epi32(p0123, p4567));
    }
    // Wrap of eight coordinates of an axis that repeats a power of two (mask
    // >= 0) or clamps, as WrapCoord does.
    static __m256i WrapLanes(__m256i i, s32 n, s32 mask) {
        if (mask >= 0) return _mm256_and_si256(i, _mm256_set1_epi32(mask));
        return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), _mm256_set1_epi32(n - 1));
    }
    static __m128i Depth4(__m128i xs, f64 zA, f64 zRow) { return V256::Depth4(xs, zA, zRow); }
    // The fog's weights of the pixels at pos[0..n) (lanes past n repeat the
    // last), each lane FogWeight's and PixelDepth's steps in their order, as
    // (256 - f, 256 - f, 256 - f, 256) and (f, f, f, 0) per pixel; slow is
    // set where a weight lies outside 0..256. False (nothing set) for the
    // exponential fogs, which go pixel by pixel.
    static bool FogWeights(const RasterState& s, const Rasterizer::Tri& t, const u32* pos, u32 n, T& keep, T& add,
                           bool& slow) {
        if ((s.fogType & 7) >= 4) return false;
        const __m256i idx = _mm256_min_epu32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(s32(n - 1)));
        const __m256i p = _mm256_permutexvar_epi32(idx, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos)));
        // Row and column: the quotient by the row width, exact in doubles for any position.
        const __m512d pd = _mm512_cvtepu32_pd(p), width = _mm512_set1_pd(f64(kEfbWidth));
        const __m512d py = _mm512_roundscale_pd(_mm512_div_pd(pd, width), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m512d px = _mm512_sub_pd(pd, _mm512_mul_pd(py, width));
        const __m512d half = _mm512_set1_pd(0.5), top = _mm512_set1_pd(16777215.0);
        const __m512d zRow = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(t.zB), _mm512_add_pd(py, half)), _mm512_set1_pd(t.zC));
        __m512d zf = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(t.zA), _mm512_add_pd(px, half)), zRow);
        zf = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(zf, _mm512_setzero_pd(), _CMP_LT_OQ), zf, _mm512_setzero_pd());
        zf = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(zf, top, _CMP_GT_OQ), zf, top);
        const __m256 zs = _mm512_cvtpd_ps(_mm512_div_pd(zf, top));
        const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
        __m256 ze;
        if (s.fogType >= GX_FOG_ORTHO_LIN) {
            ze = _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(s.fogA), zs), _mm256_set1_ps(s.fogC));
        } else {
            const __m256 den = _mm256_sub_ps(_mm256_set1_ps(s.fogB), zs);
            const __m256 v = _mm256_sub_ps(_mm256_div_ps(_mm256_set1_ps(s.fogA), den), _mm256_set1_ps(s.fogC));
            ze = _mm256_mask_blend_ps(_mm256_cmp_ps_mask(den, zero, _CMP_GT_OQ), one, v);
        }
        // std::clamp(ze, 0, 1): NaN stays.
        ze = _mm256_mask_blend_ps(_mm256_cmp_ps_mask(ze, zero, _CMP_LT_OQ), ze, zero);
        ze = _mm256_mask_blend_ps(_mm256_cmp_ps_mask(one, ze, _CMP_LT_OQ), ze, one);
        const __m256i f8 = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(ze, _mm256_set1_ps(256.0f)), _mm256_set1_ps(0.5f)));
        slow = slow || _mm256_cmpgt_epu32_mask(f8, _mm256_set1_epi32(256)) != 0;
        // f in the r, g and b lanes of each pixel, alpha's lane 0.
        const __m512i f = _mm512_cvtepu32_epi64(f8);
        add = _mm512_or_si512(_mm512_or_si512(f, _mm512_slli_epi64(f, 16)), _mm512_slli_epi64(f, 32));
        keep = _mm512_sub_epi16(_mm512_set1_epi16(256), add);
        return true;
    }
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
