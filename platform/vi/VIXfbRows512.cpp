// The frame buffer's YUV to the window's XRGB, 32 pixels per AVX-512
// register: every 128-bit quarter does for eight pixels what one SSE2
// register of ConvertRow in VI.cpp does, with the same products, so the
// pixels are the same.
#include "platform/vi/VIXfbRows.h"

#include <immintrin.h>

bool VIHostHasWideRows() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    }();
    return has;
}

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

u32 VIHostXfbRowToXRGB512(const u8* row, u32 width, u32* out) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lowByte = _mm512_set1_epi16(0xFF), k16 = _mm512_set1_epi16(16), k128 = _mm512_set1_epi16(128);
    const __m512i round = _mm512_set1_epi32(128);
    const __m512i wR = _mm512_set1_epi32(298 | 409 << 16), wG = _mm512_set1_epi32(298 | (-100 * 65536));
    const __m512i wG2 = _mm512_set1_epi32(u16(-208)), wB = _mm512_set1_epi32(298 | 516 << 16);
    // Quarter q of the two results holds pixels 8q .. 8q + 3 and 8q + 4 .. 8q + 7.
    const __m512i first = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
    const __m512i second = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
    auto channel = [&](__m512i a, __m512i b, __m512i w, const __m512i* extra) {
        __m512i lo = _mm512_madd_epi16(_mm512_unpacklo_epi16(a, b), w);
        __m512i hi = _mm512_madd_epi16(_mm512_unpackhi_epi16(a, b), w);
        if (extra) {
            lo = _mm512_add_epi32(lo, _mm512_madd_epi16(_mm512_unpacklo_epi16(*extra, zero), wG2));
            hi = _mm512_add_epi32(hi, _mm512_madd_epi16(_mm512_unpackhi_epi16(*extra, zero), wG2));
        }
        lo = _mm512_srai_epi32(_mm512_add_epi32(lo, round), 8);
        hi = _mm512_srai_epi32(_mm512_add_epi32(hi, round), 8);
        const __m512i v = _mm512_packs_epi32(lo, hi);
        return _mm512_packus_epi16(v, v);
    };
    u32 x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m512i q = _mm512_loadu_si512(row + size_t(x) * 2);
        const __m512i c = _mm512_sub_epi16(_mm512_and_si512(q, lowByte), k16);
        const __m512i ch = _mm512_sub_epi16(_mm512_srli_epi16(q, 8), k128);  // d0 e0 d1 e1 ...
        const __m512i d = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(ch, 0xA0), 0xA0);
        const __m512i e = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(ch, 0xF5), 0xF5);
        const __m512i r = channel(c, e, wR, nullptr), g = channel(c, d, wG, &e), b = channel(c, d, wB, nullptr);
        // B, G, R, 0 bytes are the words 0x00RRGGBB.
        const __m512i bg = _mm512_unpacklo_epi8(b, g), r0 = _mm512_unpacklo_epi8(r, zero);
        const __m512i lo = _mm512_unpacklo_epi16(bg, r0), hi = _mm512_unpackhi_epi16(bg, r0);
        _mm512_storeu_si512(out + x, _mm512_permutex2var_epi64(lo, first, hi));
        _mm512_storeu_si512(out + x + 16, _mm512_permutex2var_epi64(lo, second, hi));
    }
    return x;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
