#include "platform/vorn/VornPlaneRows.h"

#include <atomic>
#include <cstring>

#include <immintrin.h>

#include "platform/vorn/VornJpeg.h"

namespace {

bool VornCpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

std::atomic<bool> g_VornRowsAvx2{true};

inline bool UseAvx2() { return g_VornRowsAvx2.load(std::memory_order_relaxed) && VornCpuHasAvx2(); }

inline u32 Texel(u8 y, u8 cb, u8 cr) {
    const VornRGB c = VornYCbCrToRGB(y, cb, cr);
    return u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | 0xFF000000u;
}

// A texel's alpha-red pair (bytes a, r) and green-blue pair (bytes g, b).
inline u16 AlphaRed(u32 t) { return u16((t >> 24) | (t << 8)); }
inline u16 GreenBlue(u32 t) { return u16(t >> 8); }

void SplitPlain(const u8* ycc, u32 from, u32 width, u8* y, u8* cb, u8* cr) {
    for (u32 x = from; x < width; ++x) {
        y[x] = ycc[3 * x];
        cb[x] = ycc[3 * x + 1];
        cr[x] = ycc[3 * x + 2];
    }
}

void TexelsPlain(const u8* y, const u8* cb, const u8* cr, u32 from, u32 width, u32* texels) {
    for (u32 x = from; x < width; ++x) texels[x] = Texel(y[x], cb[x], cr[x]);
}

// Tiles from tile index firstTile on; the last, partial tile only up to width.
void TilesPlain(const u32* texels, u32 firstTile, u32 width, u8* tiles) {
    for (u32 x = firstTile * 4; x < width; ++x) {
        u8* q = tiles + (x / 4) * 64 + (x % 4) * 2;
        const u16 ar = AlphaRed(texels[x]), gb = GreenBlue(texels[x]);
        q[0] = u8(ar);
        q[1] = u8(ar >> 8);
        q[32] = u8(gb);
        q[33] = u8(gb >> 8);
    }
}

__attribute__((target("avx2"))) inline __m128i Gather(__m128i a, __m128i b, __m128i c, __m128i m0, __m128i m1,
                                                      __m128i m2) {
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m0), _mm_shuffle_epi8(b, m1)), _mm_shuffle_epi8(c, m2));
}

__attribute__((target("avx2"))) inline __m256i Widen(const u8* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) inline __m256i Clamp255(__m256i v) {
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// y + ((v * k + 32768) >> 16) for a product sum v * k already formed.
__attribute__((target("avx2"))) inline __m256i AddScaled(__m256i y, __m256i product) {
    return Clamp255(_mm256_add_epi32(y, _mm256_srai_epi32(_mm256_add_epi32(product, _mm256_set1_epi32(32768)), 16)));
}

// 16 triples a step: three loads, each plane gathered from all three.
__attribute__((target("avx2"))) u32 SplitAvx2(const u8* ycc, u32 width, u8* y, u8* cb, u8* cr) {
    const __m128i y0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i y1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i y2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    const __m128i b0 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
    const __m128i b2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
    const __m128i r0 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i r1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
    const __m128i r2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
    u32 x = 0;
    for (; x + 16 <= width; x += 16) {
        const u8* p = ycc + 3 * x;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x), Gather(a, b, c, y0, y1, y2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + x), Gather(a, b, c, b0, b1, b2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + x), Gather(a, b, c, r0, r1, r2));
    }
    return x;
}

// Eight pixels a step, with the plain path's products in 32-bit lanes.
__attribute__((target("avx2"))) u32 TexelsAvx2(const u8* y, const u8* cb, const u8* cr, u32 width, u32* texels) {
    const __m256i k128 = _mm256_set1_epi32(128);
    const __m256i crToR = _mm256_set1_epi32(91881), cbToG = _mm256_set1_epi32(-22554);
    const __m256i crToG = _mm256_set1_epi32(-46802), cbToB = _mm256_set1_epi32(116130);
    const __m256i alpha = _mm256_set1_epi32(s32(0xFF000000u));
    u32 x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i vy = Widen(y + x);
        const __m256i vb = _mm256_sub_epi32(Widen(cb + x), k128);
        const __m256i vr = _mm256_sub_epi32(Widen(cr + x), k128);
        const __m256i r = AddScaled(vy, _mm256_mullo_epi32(vr, crToR));
        const __m256i g = AddScaled(vy, _mm256_add_epi32(_mm256_mullo_epi32(vb, cbToG), _mm256_mullo_epi32(vr, crToG)));
        const __m256i b = AddScaled(vy, _mm256_mullo_epi32(vb, cbToB));
        const __m256i t = _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(g, 8)),
                                          _mm256_or_si256(_mm256_slli_epi32(b, 16), alpha));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(texels + x), t);
    }
    return x;
}

// Four texels (one tile's row) a step: their pairs sorted into the two halves.
__attribute__((target("avx2"))) u32 TilesAvx2(const u32* texels, u32 width, u8* tiles) {
    const __m128i pairs = _mm_setr_epi8(3, 0, 7, 4, 11, 8, 15, 12, 1, 2, 5, 6, 9, 10, 13, 14);
    u32 t = 0;
    for (; 4 * t + 4 <= width; ++t) {
        const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 4 * t)), pairs);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tiles + t * 64), v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tiles + t * 64 + 32), _mm_unpackhi_epi64(v, v));
    }
    return t;
}

}  // namespace

void VornSplitRow(const u8* ycc, u32 width, u8* y, u8* cb, u8* cr) {
    const u32 done = UseAvx2() ? SplitAvx2(ycc, width, y, cb, cr) : 0;
    SplitPlain(ycc, done, width, y, cb, cr);
}

void VornRowToTexels(const u8* y, const u8* cb, const u8* cr, u32 width, u32* texels) {
    const u32 done = UseAvx2() ? TexelsAvx2(y, cb, cr, width, texels) : 0;
    TexelsPlain(y, cb, cr, done, width, texels);
}

void VornTexelsToTiles(const u32* texels, u32 width, u8* tiles) {
    const u32 done = UseAvx2() ? TilesAvx2(texels, width, tiles) : 0;
    TilesPlain(texels, done, width, tiles);
}

bool VornRowsUseAvx2() { return UseAvx2(); }
void VornSetRowsAvx2(bool on) { g_VornRowsAvx2.store(on, std::memory_order_relaxed); }
