#pragma once
// F8 and V256: eight floats and four pixels per AVX2 register for the fast
// path's row shading (see GXShadeRows.h). Include it only where the target
// has AVX2 switched on, after GXShadeRows.h; everything here has internal
// linkage, so each including file gets its own copy built for its target.
#include "platform/gx/GXShadeRows.h"

#include <immintrin.h>

namespace gxi {

namespace {

// Eight pixels' floats per AVX register; each lane the steps F4 takes (no
// FMA here, so every product and sum rounds on its own).
struct F8 {
    using T = __m256;
    static constexpr u32 kN = 8;
    static T Set1(f32 v) { return _mm256_set1_ps(v); }
    // Two halves: the pixel groups are written four lanes at a time, and a
    // load spanning two stores waits for them to retire instead of forwarding.
    static T Load(const f32* p) { return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(p)), _mm_load_ps(p + 4), 1); }
    static void Store(f32* p, T v) { _mm256_store_ps(p, v); }
    static T Add(T a, T b) { return _mm256_add_ps(a, b); }
    static T Sub(T a, T b) { return _mm256_sub_ps(a, b); }
    static T Mul(T a, T b) { return _mm256_mul_ps(a, b); }
    static T Div(T a, T b) { return _mm256_div_ps(a, b); }
    static T NotZero(T v) { return _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_NEQ_UQ); }
    static T Select(T mask, T a, T b) { return _mm256_blendv_ps(b, a, mask); }
    // FloorToInt4 of eight lanes.
    static void FloorToInt(T x, s32* out) {
        // Within the range the floor is exact and fits: rounding down, then converting, gives it.
        const __m256i fl = _mm256_cvtps_epi32(_mm256_round_ps(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), fl);
        const __m256 inRange = _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(-1e9f), _CMP_GE_OS),
                                             _mm256_cmp_ps(x, _mm256_set1_ps(1e9f), _CMP_LE_OS));
        if (_mm256_movemask_ps(inRange) == 255) return;
        alignas(32) f32 v[8];
        _mm256_store_ps(v, x);
        for (int k = 0; k < 8; ++k) out[k] = gxi::FloorToInt(v[k]);
    }
    static T FromInt(const s32* p) { return _mm256_cvtepi32_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(p))); }
    static T IndirectWrap(T v, u32 wrap) { return IndirectWrapLanes<F8>(v, wrap); }
    // As F4's: the packs and unpacks work within each half (pixels 0-3, 4-7).
    static void StoreColors(const T c[4], s16 (*out)[4]) {
        const __m256i rg = _mm256_packs_epi32(_mm256_cvttps_epi32(c[0]), _mm256_cvttps_epi32(c[1]));
        const __m256i ba = _mm256_packs_epi32(_mm256_cvttps_epi32(c[2]), _mm256_cvttps_epi32(c[3]));
        StorePixels(rg, ba, out);
    }
    // Channels (r0..r3 g0..g3 | r4..r7 g4..g7) and (b.. a.. | b.. a..) to
    // r, g, b, a per pixel, stored four pixels at a time as the shading reads them.
    static void StorePixels(__m256i rg, __m256i ba, s16 (*out)[4]) {
        const __m256i lo = _mm256_unpacklo_epi16(rg, ba), hi = _mm256_unpackhi_epi16(rg, ba);
        const __m256i a = _mm256_unpacklo_epi16(lo, hi), b = _mm256_unpackhi_epi16(lo, hi);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out[0]), _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out[4]), _mm256_permute2x128_si256(a, b, 0x31));
    }
};

// Byte indices that give lane k of each pixel (two per 128 bits) the pixel's
// lane table[k] (0..3), for a byte shuffle.
inline __m128i SwapBytes(const u8 table[4]) {
    u64 c = 0;
    for (u32 k = 0; k < 4; ++k) c |= u64(0x0100u + 0x0202u * (table[k] & 3u)) << (16 * k);
    return _mm_add_epi8(_mm_set1_epi64x(s64(c)), _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
}

// Four pixels: each 128-bit half holds two as V128 does, so the in-half
// shuffles and packs act as there.
struct V256 {
    using T = __m256i;
    using F = F8;
    static constexpr u32 kPix = 4;
    static constexpr bool kFogLanes = false;
    static constexpr u32 kGroup = 8;
    static T Set1(s16 v) { return _mm256_set1_epi16(v); }
    static T AlphaMask() { return _mm256_broadcastsi128_si256(V128::AlphaMask()); }
    static T Lanes(const s16* p) { return _mm256_broadcastsi128_si256(V128::Lanes(p)); }
    static T LoadPix(const s16* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(s16* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static T Unpack(const u32* w) { return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w))); }
    static T Gather(const __m128i* px) {
        return _mm256_set_m128i(_mm_unpacklo_epi64(px[2], px[3]), _mm_unpacklo_epi64(px[0], px[1]));
    }
    static T Add(T a, T b) { return _mm256_add_epi16(a, b); }
    static T Sub(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T Mullo(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T MulhiU(T a, T b) { return _mm256_mulhi_epu16(a, b); }
    static T Min(T a, T b) { return _mm256_min_epi16(a, b); }
    static T Max(T a, T b) { return _mm256_max_epi16(a, b); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    static T Srli7(T a) { return _mm256_srli_epi16(a, 7); }
    static T Srli8(T a) { return _mm256_srli_epi16(a, 8); }
    static T Srai1(T a) { return _mm256_srai_epi16(a, 1); }
    static T Splat3(T v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF); }
    static T Swap(T v, const u8 table[4]) { return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(SwapBytes(table))); }
    // Four pixels' texels at once, each lane the steps of FetchNearest or
    // FetchLinear for its pixel.
    static T Fetch(const FastStage& g, const s32* u, const s32* v) {
        const __m128i U = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
        const __m128i Vc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
        const int* texels = reinterpret_cast<const int*>(g.texels);
        const __m128i w = _mm_set1_epi32(g.texW), one = _mm_set1_epi32(1);
        if (!g.linear) {
            __m128i x = U, y = Vc;
            Wrap4(g, x, y);
            const __m128i c = _mm_i32gather_epi32(texels, _mm_add_epi32(_mm_mullo_epi32(y, w), x), 4);
            return _mm256_cvtepu8_epi16(c);
        }
        __m128i xa = _mm_srai_epi32(U, 8), ya = _mm_srai_epi32(Vc, 8);
        __m128i xb = _mm_add_epi32(xa, one), yb = _mm_add_epi32(ya, one);
        // Texel pairs (x, x + 1) per pixel and row, laid out as the unpacks below make them.
        __m256i top, bot;
        if (g.pairs && g.maskS >= 0 && g.maskT >= 0) {
            // Repeating powers of two: x + 1 wraps to the copy past each row's end.
            xa = _mm_and_si128(xa, _mm_set1_epi32(g.maskS));
            ya = _mm_and_si128(ya, _mm_set1_epi32(g.maskT));
            yb = _mm_and_si128(yb, _mm_set1_epi32(g.maskT));
            const __m128i stride = _mm_add_epi32(w, one);
            const long long* pairs = reinterpret_cast<const long long*>(g.pairs);
            const __m256i ta = _mm256_i32gather_epi64(pairs, _mm_add_epi32(_mm_mullo_epi32(ya, stride), xa), 4);
            const __m256i tb = _mm256_i32gather_epi64(pairs, _mm_add_epi32(_mm_mullo_epi32(yb, stride), xa), 4);
            // (r0 g0 b0 a0 r1 g1 b1 a1) to (r0 r1 g0 g1 b0 b1 a0 a1) per pixel.
            const __m256i order = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2,
                                                   6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
            top = _mm256_shuffle_epi8(ta, order);
            bot = _mm256_shuffle_epi8(tb, order);
        } else if (g.maskS < 0 && g.wrapS == GX_CLAMP && g.texW >= 2 && (g.maskT >= 0 || g.wrapT == GX_CLAMP)) {
            // Clamped in s: the pair (x, x + 1) is one 64-bit word of the row
            // from x = 0 to w - 2; left of the row both texels are the first
            // (the word at 0, low half twice), right of it both are the last
            // (the word at w - 2, high half twice).
            ya = WrapLanes(ya, g.texH, g.maskT);
            yb = WrapLanes(yb, g.texH, g.maskT);
            const __m128i last = _mm_set1_epi32(g.texW - 2);
            const __m128i x = _mm_min_epi32(_mm_max_epi32(xa, _mm_setzero_si128()), last);
            const __m256i left = _mm256_cvtepi32_epi64(_mm_cmplt_epi32(xa, _mm_setzero_si128()));
            const __m256i right = _mm256_cvtepi32_epi64(_mm_cmpgt_epi32(xa, last));
            const long long* words = reinterpret_cast<const long long*>(g.texels);
            auto pairsAt = [&](__m128i y) {
                const __m256i p = _mm256_i32gather_epi64(words, _mm_add_epi32(_mm_mullo_epi32(y, w), x), 4);
                const __m256i lows = _mm256_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 0, 0));
                const __m256i highs = _mm256_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 1, 1));
                return _mm256_blendv_epi8(_mm256_blendv_epi8(p, lows, left), highs, right);
            };
            const __m256i order = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2,
                                                   6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
            top = _mm256_shuffle_epi8(pairsAt(ya), order);
            bot = _mm256_shuffle_epi8(pairsAt(yb), order);
        } else {
            Wrap4(g, xa, ya);
            Wrap4(g, xb, yb);
            const __m128i ra = _mm_mullo_epi32(ya, w), rb = _mm_mullo_epi32(yb, w);
            const __m128i c00 = _mm_i32gather_epi32(texels, _mm_add_epi32(ra, xa), 4);
            const __m128i c10 = _mm_i32gather_epi32(texels, _mm_add_epi32(ra, xb), 4);
            const __m128i c01 = _mm_i32gather_epi32(texels, _mm_add_epi32(rb, xa), 4);
            const __m128i c11 = _mm_i32gather_epi32(texels, _mm_add_epi32(rb, xb), 4);
            top = _mm256_set_m128i(_mm_unpackhi_epi8(c00, c10), _mm_unpacklo_epi8(c00, c10));
            bot = _mm256_set_m128i(_mm_unpackhi_epi8(c01, c11), _mm_unpacklo_epi8(c01, c11));
        }
        const __m128i m255 = _mm_set1_epi32(255);
        const __m128i ax = _mm_and_si128(U, m255), ay = _mm_and_si128(Vc, m255);
        const __m128i k256 = _mm_set1_epi32(256);
        // (256 - ax, ax) per pixel, then spread to the pixel's half of a register.
        const __m256i wx = _mm256_castsi128_si256(_mm_or_si128(_mm_sub_epi32(k256, ax), _mm_slli_epi32(ax, 16)));
        const __m256i lo = _mm256_set_epi32(1, 1, 1, 1, 0, 0, 0, 0), hi = _mm256_set_epi32(3, 3, 3, 3, 2, 2, 2, 2);
        const __m256i wx01 = _mm256_permutevar8x32_epi32(wx, lo), wx23 = _mm256_permutevar8x32_epi32(wx, hi);
        const __m256 fy0 = _mm256_castps128_ps256(_mm_cvtepi32_ps(_mm_sub_epi32(k256, ay)));
        const __m256 fy1 = _mm256_castps128_ps256(_mm_cvtepi32_ps(ay));
        auto rows = [&](const __m256i& weights, const __m256i& idx, __m128i top, __m128i bot) {
            const __m256 h0 = _mm256_cvtepi32_ps(_mm256_madd_epi16(_mm256_cvtepu8_epi16(top), weights));
            const __m256 h1 = _mm256_cvtepi32_ps(_mm256_madd_epi16(_mm256_cvtepu8_epi16(bot), weights));
            const __m256 sum = _mm256_add_ps(_mm256_mul_ps(h0, _mm256_permutevar8x32_ps(fy0, idx)),
                                             _mm256_mul_ps(h1, _mm256_permutevar8x32_ps(fy1, idx)));
            const __m256i r = _mm256_cvttps_epi32(sum);
            return _mm256_srli_epi32(_mm256_add_epi32(r, _mm256_set1_epi32(32768)), 16);
        };
        const __m256i p01 = rows(wx01, lo, _mm256_castsi256_si128(top), _mm256_castsi256_si128(bot));
        const __m256i p23 = rows(wx23, hi, _mm256_extracti128_si256(top, 1), _mm256_extracti128_si256(bot, 1));
        // packs keeps halves apart: (p0, p2 | p1, p3); put the pixels in order.
        return _mm256_permute4x64_epi64(_mm256_packs_epi32(p01, p23), 0xD8);
    }
    // Wrap of four coordinates of an axis that repeats a power of two (mask
    // >= 0) or clamps, as WrapCoord does.
    static __m128i WrapLanes(__m128i i, s32 n, s32 mask) {
        if (mask >= 0) return _mm_and_si128(i, _mm_set1_epi32(mask));
        return _mm_min_epi32(_mm_max_epi32(i, _mm_setzero_si128()), _mm_set1_epi32(n - 1));
    }
    // Wrap of four coordinate pairs as Wrap does.
    static void Wrap4(const FastStage& g, __m128i& x, __m128i& y) {
        if (g.maskS >= 0 && g.maskT >= 0) {
            x = _mm_and_si128(x, _mm_set1_epi32(g.maskS));
            y = _mm_and_si128(y, _mm_set1_epi32(g.maskT));
            return;
        }
        // Clamped axes in lanes (the blur's copies are clamped and not powers of two).
        if ((g.maskS >= 0 || g.wrapS == GX_CLAMP) && (g.maskT >= 0 || g.wrapT == GX_CLAMP)) {
            x = WrapLanes(x, g.texW, g.maskS);
            y = WrapLanes(y, g.texH, g.maskT);
            return;
        }
        alignas(16) s32 xs[4], ys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
        for (int k = 0; k < 4; ++k) {
            xs[k] = Wrap(xs[k], g.texW, g.maskS, g.wrapS);
            ys[k] = Wrap(ys[k], g.texH, g.maskT, g.wrapT);
        }
        x = _mm_load_si128(reinterpret_cast<const __m128i*>(xs));
        y = _mm_load_si128(reinterpret_cast<const __m128i*>(ys));
    }
    // V128::Depth4's steps on four lanes of one register.
    static __m128i Depth4(__m128i xs, f64 zA, f64 zRow) {
        const __m256d half = _mm256_set1_pd(0.5);
        __m256d z = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(zA), _mm256_add_pd(_mm256_cvtepi32_pd(xs), half)),
                                  _mm256_set1_pd(zRow));
        z = _mm256_add_pd(_mm256_min_pd(_mm256_max_pd(z, _mm256_setzero_pd()), _mm256_set1_pd(16777215.0)), half);
        return _mm256_cvttpd_epi32(z);
    }
    static void Pack(T v, u32* out) {
        // packus works within halves: (p0 p1 p0 p1 | p2 p3 p2 p3); keep quarters 0 and 2.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    }
};


}  // namespace

}  // namespace gxi

// The level-of-detail sampler stores its texels as F8 does.
#include "platform/gx/GXShadeLodAvx2.h"
