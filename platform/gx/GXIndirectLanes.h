#pragma once
// An indirect stage's offsets four pixels at a time, from its texels as the
// fast path fetches them (r, g, b, a in 16-bit lanes per pixel): the steps
// of IndirectOffsetLane in 32-bit lanes, in SSE2 and, eight at once, in
// AVX2; internal linkage, so each translation unit keeps the copy built for
// its own target.
#include "platform/gx/GXPixelOps.h"

#include <emmintrin.h>
#include <immintrin.h>

namespace gxi {

namespace {

// One row of an IndirectPlan as register constants.
struct IndirectLanes {
    __m128i weights;                 // per pixel lanes r, g, b, a: 0, row[2], row[1], row[0] (u, t, s)
    __m128i bias;                    // 0, bias[2], bias[1], bias[0]
    __m128i limit, negLimit;
    __m128i shiftRight, shiftLeft;   // counts for the whole-register shifts
};

inline IndirectLanes MakeIndirectLanes(const IndirectPlan& p, u32 r) {
    IndirectLanes l;
    // The state keeps matrix entries in 11 bits and texels are 8-bit: the
    // 16-bit lanes and the 32-bit sums hold them exactly (below 2^20).
    const s16 w0 = s16(p.row[r][0]), w1 = s16(p.row[r][1]), w2 = s16(p.row[r][2]);
    l.weights = _mm_set_epi16(w0, w1, w2, 0, w0, w1, w2, 0);
    const s16 b0 = s16(p.bias[0]), b1 = s16(p.bias[1]), b2 = s16(p.bias[2]);
    l.bias = _mm_set_epi16(b0, b1, b2, 0, b0, b1, b2, 0);
    l.limit = _mm_set1_epi32(p.limit);
    l.negLimit = _mm_set1_epi32(-p.limit);
    l.shiftRight = _mm_cvtsi32_si128(p.shiftRight);
    l.shiftLeft = _mm_cvtsi32_si128(p.shiftLeft);
    return l;
}

// out[k] = IndirectOffsetLane(row, texel k's a, b, g) + prev[k], wrapping, for k = 0..3.
inline void IndirectOffsets4(const IndirectLanes& l, const s16 (*tx)[4], const s32* prev, s32* out) {
    const __m128i x01 = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tx[0])), l.bias);
    const __m128i x23 = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tx[2])), l.bias);
    // Per pixel (0 + row[2] u) and (row[1] t + row[0] s), then their sum.
    const __m128 m01 = _mm_castsi128_ps(_mm_madd_epi16(x01, l.weights));
    const __m128 m23 = _mm_castsi128_ps(_mm_madd_epi16(x23, l.weights));
    const __m128i sum = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(m01, m23, _MM_SHUFFLE(2, 0, 2, 0))),
                                      _mm_castps_si128(_mm_shuffle_ps(m01, m23, _MM_SHUFFLE(3, 1, 3, 1))));
    __m128i acc = _mm_sra_epi32(_mm_srai_epi32(sum, 3), l.shiftRight);
    const __m128i above = _mm_cmpgt_epi32(acc, l.limit);
    acc = _mm_or_si128(_mm_and_si128(above, l.limit), _mm_andnot_si128(above, acc));
    const __m128i below = _mm_cmplt_epi32(acc, l.negLimit);
    acc = _mm_or_si128(_mm_and_si128(below, l.negLimit), _mm_andnot_si128(below, acc));
    acc = _mm_sll_epi32(acc, l.shiftLeft);
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi32(acc, before));
}

// IndirectOffsets4 on eight pixels at once (integer steps, so the same
// offsets). A template, so that only the widths built with AVX2 make it.
template <int = 0>
void IndirectOffsets8(const IndirectLanes& l, const s16 (*tx)[4], const s32* prev, s32* out) {
    const __m256i bias = _mm256_broadcastsi128_si256(l.bias), weights = _mm256_broadcastsi128_si256(l.weights);
    const __m256i x0 = _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(tx[0])), bias);
    const __m256i x4 = _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(tx[4])), bias);
    const __m256 m0 = _mm256_castsi256_ps(_mm256_madd_epi16(x0, weights));
    const __m256 m4 = _mm256_castsi256_ps(_mm256_madd_epi16(x4, weights));
    // Pixels 0 1 4 5 | 2 3 6 7 after the in-lane shuffles: put back in order.
    __m256i sum = _mm256_add_epi32(_mm256_castps_si256(_mm256_shuffle_ps(m0, m4, _MM_SHUFFLE(2, 0, 2, 0))),
                                   _mm256_castps_si256(_mm256_shuffle_ps(m0, m4, _MM_SHUFFLE(3, 1, 3, 1))));
    sum = _mm256_permute4x64_epi64(sum, _MM_SHUFFLE(3, 1, 2, 0));
    __m256i acc = _mm256_sra_epi32(_mm256_srai_epi32(sum, 3), l.shiftRight);
    // The clamp above, then below, as min and max (the same for any limit).
    acc = _mm256_max_epi32(_mm256_min_epi32(acc, _mm256_set1_epi32(_mm_cvtsi128_si32(l.limit))),
                           _mm256_set1_epi32(_mm_cvtsi128_si32(l.negLimit)));
    acc = _mm256_sll_epi32(acc, l.shiftLeft);
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prev));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_add_epi32(acc, before));
}

// Offsets of pixels 0..n-1 (a multiple of four); eight at once when wide
// (only where the shading is built with AVX2).
template <bool kWide>
void IndirectOffsets(const IndirectLanes& l, const s16 (*tx)[4], const s32* prev, s32* out, u32 n) {
    u32 p = 0;
    if constexpr (kWide) {
        for (; p + 8 <= n; p += 8) IndirectOffsets8(l, tx + p, prev + p, out + p);
    }
    for (; p < n; p += 4) IndirectOffsets4(l, tx + p, prev + p, out + p);
}

}  // namespace

}  // namespace gxi
