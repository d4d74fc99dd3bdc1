#pragma once
// An indirect stage's offsets four pixels at a time, from its texels as the
// fast path fetches them (r, g, b, a in 16-bit lanes per pixel): the steps
// of IndirectOffsetLane in 32-bit lanes. SSE2 only, so every shading width
// runs the same code; internal linkage, so each translation unit keeps the
// copy built for its own target.
#include "platform/gx/GXPixelOps.h"

#include <emmintrin.h>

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

}  // namespace

}  // namespace gxi
