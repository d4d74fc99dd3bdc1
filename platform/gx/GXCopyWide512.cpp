// The display copy's filter and YUV encoding, sixteen pixels per AVX-512
// register. Every 128-bit quarter does what one SSE2 register of
// EncodeYuvRow in GXCopy.cpp does for four pixels, with the same integer
// products, so the bytes are the same.
#include "platform/gx/GXCopyRows.h"

#include <immintrin.h>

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

namespace gxi {

namespace {

__m512i Quarters(__m128i v) { return _mm512_broadcast_i32x4(v); }

// Per quarter: the four pixels' sums from their two 32-bit halves (lo holds
// pixels 0 and 1, hi pixels 2 and 3), in pixel order.
__m512i Sum4(__m512i lo, __m512i hi) {
    const __m512 a = _mm512_castsi512_ps(lo), b = _mm512_castsi512_ps(hi);
    return _mm512_add_epi32(_mm512_castps_si512(_mm512_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                            _mm512_castps_si512(_mm512_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}

}  // namespace

u32 EncodeDispRow512(const u32* above, const u32* at, const u32* below, u32 n, u32 wPrev, u32 wCur, u32 wNext,
                     u8* out) {
    const bool filtered = wPrev != 0 || wNext != 0 || wCur != 64;
    const __m512i zero = _mm512_setzero_si512();
    const __m512i wA = _mm512_set1_epi16(s16(wPrev)), wB = _mm512_set1_epi16(s16(wCur));
    const __m512i wC = _mm512_set1_epi16(s16(wNext));
    const __m512i round = _mm512_set1_epi16(32), top = _mm512_set1_epi16(255);
    // Green is doubled for luma since 33030 does not fit a signed 16-bit factor.
    const __m512i gMask = Quarters(_mm_set_epi16(0, 0, -1, 0, 0, 0, -1, 0));
    const __m512i kY = Quarters(_mm_set_epi16(0, 6422, 16515, 16842, 0, 6422, 16515, 16842));
    const __m512i kCb = Quarters(_mm_set_epi16(0, 28770, -19070, -9699, 0, 28770, -19070, -9699));
    const __m512i kCr = Quarters(_mm_set_epi16(0, -4653, -24117, 28770, 0, -4653, -24117, 28770));
    u32 x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m512i b = _mm512_loadu_si512(at + x);
        __m512i lo = _mm512_unpacklo_epi8(b, zero), hi = _mm512_unpackhi_epi8(b, zero);
        if (filtered) {
            // Weights of at most 256 in all keep every sum below 65536.
            const __m512i a = _mm512_loadu_si512(above + x), c = _mm512_loadu_si512(below + x);
            auto filter = [&](__m512i a16, __m512i b16, __m512i c16) {
                const __m512i s = _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(a16, wA), _mm512_mullo_epi16(b16, wB)),
                                                   _mm512_add_epi16(_mm512_mullo_epi16(c16, wC), round));
                return _mm512_min_epu16(_mm512_srli_epi16(s, 6), top);
            };
            lo = filter(_mm512_unpacklo_epi8(a, zero), lo, _mm512_unpacklo_epi8(c, zero));
            hi = filter(_mm512_unpackhi_epi8(a, zero), hi, _mm512_unpackhi_epi8(c, zero));
        }
        const __m512i lo2 = _mm512_add_epi16(lo, _mm512_and_si512(lo, gMask));
        const __m512i hi2 = _mm512_add_epi16(hi, _mm512_and_si512(hi, gMask));
        const __m512i y = _mm512_add_epi32(
            _mm512_srai_epi32(Sum4(_mm512_madd_epi16(lo2, kY), _mm512_madd_epi16(hi2, kY)), 16), _mm512_set1_epi32(16));
        const __m512i cb = _mm512_srai_epi32(Sum4(_mm512_madd_epi16(lo, kCb), _mm512_madd_epi16(hi, kCb)), 16);
        const __m512i cr = _mm512_srai_epi32(Sum4(_mm512_madd_epi16(lo, kCr), _mm512_madd_epi16(hi, kCr)), 16);
        // Pair sums (the +128 of both halves is added after); Cb on even pixels, Cr on odd ones.
        const __m512i cbs = _mm512_add_epi32(cb, _mm512_shuffle_epi32(cb, _MM_PERM_CDAB));
        const __m512i crs = _mm512_add_epi32(cr, _mm512_shuffle_epi32(cr, _MM_PERM_CDAB));
        __m512i chroma = _mm512_mask_blend_epi32(0xAAAA, cbs, crs);
        chroma = _mm512_srai_epi32(_mm512_add_epi32(chroma, _mm512_set1_epi32(256 + 1)), 1);
        // Each pixel's two bytes are the low 16 bits of its word.
        const __m512i words = _mm512_or_si512(y, _mm512_slli_epi32(chroma, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(x) * 2), _mm512_cvtepi32_epi16(words));
    }
    return x;
}

}  // namespace gxi

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
