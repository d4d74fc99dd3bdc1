/*
 * Converts one picture row at a time, either from interleaved triples to planes or from planes to
 * texels and texture tiles. Each of these two jobs first runs a vector loop over whole groups of
 * 16 pixels, when allowed, and then a plain loop from the pixel where the vector loop stopped: a
 * width of 40 gives 32 pixels to the first and 8 to the second. Without AVX2 the plain loop starts
 * at 0 and does the whole row. The split between them must not show in the picture, so a change to
 * the arithmetic or layout of one path has to be repeated in the other.
 */
#include "platform/vorn/VornPlaneRows.h"

#include <atomic>

#include <immintrin.h>

#include "platform/vorn/VornJpeg.h"

namespace {

bool VornCpuHasAvx2() {
    // The processor is asked once, on the first call; later rows only read the stored answer.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// A switch on top of the processor test. Relaxed order is enough because no other data is
// published through it, and a change between two rows does not alter the output.
std::atomic<bool> g_VornRowsAvx2{true};

inline bool UseAvx2() { return g_VornRowsAvx2.load(std::memory_order_relaxed) && VornCpuHasAvx2(); }

inline u32 Texel(u8 y, u8 cb, u8 cr) {
    const VornRGB c = VornYCbCrToRGB(y, cb, cr);
    return u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | 0xFF000000u;
}

// A texel's alpha-red pair (bytes a, r) and green-blue pair (bytes g, b).
inline u16 AlphaRed(u32 t) { return u16((t >> 24) | (t << 8)); }
// For r 0x11, g 0x22, b 0x33 the texel is 0xFF332211: the alpha-red pair is 0x11FF and this one
// 0x3322, so their low bytes, stored first, are alpha and green.
inline u16 GreenBlue(u32 t) { return u16(t >> 8); }

// from is a pixel index, and the pointers are those of the row's start, so this can continue after
// the vector loop without moving them.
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
    // A tile takes 64 bytes and a pair 2. Pixel 6 is column 2 of tile 1: alpha-red at 64 + 4 = 68,
    // green-blue 32 bytes on at 100.
    for (u32 x = firstTile * 4; x < width; ++x) {
        u8* q = tiles + (x / 4) * 64 + (x % 4) * 2;
        const u16 ar = AlphaRed(texels[x]), gb = GreenBlue(texels[x]);
        q[0] = u8(ar);
        q[1] = u8(ar >> 8);
        q[32] = u8(gb);
        q[33] = u8(gb >> 8);
    }
}

// A mask entry of -1 makes the shuffle write 0. The three masks of a plane never claim the same
// output byte, so OR merges the parts without mixing them.
__attribute__((target("avx2"))) inline __m128i Gather(__m128i a, __m128i b, __m128i c, __m128i m0, __m128i m1,
                                                      __m128i m2) {
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m0), _mm_shuffle_epi8(b, m1)), _mm_shuffle_epi8(c, m2));
}

// 16 triples a step: three loads, each plane gathered from all three.
__attribute__((target("avx2"))) u32 SplitAvx2(const u8* ycc, u32 width, u8* y, u8* cb, u8* cr) {
    // The 16 Y bytes stand at 0, 3, ... 45 of the 48 loaded. The first load holds six of them (0
    // to 15), the second five (18 is its byte 2), the third five (33 is its byte 1). The cb and cr
    // masks follow the same count from 1 and from 2.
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
    // A step reads exactly 48 bytes and writes 16 to each plane, so the condition keeps it inside
    // the row even without padding.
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

// Sixteen pixels a step in 16-bit lanes. Each product k * v rounded and
// shifted, (k * v + 32768) >> 16, is the high half of k * v plus the low
// half's top bit; the constants above 32767 are split into a whole number of
// v plus a remainder, and green's two products are summed in 32-bit lanes.
// The texels' bytes and the tiles' pairs are both interleaved from the
// packed channels.
__attribute__((target("avx2"))) inline __m256i RoundedProduct(__m256i v, __m256i k) {
    // With k = 26345, v = 2 gives 52690: the high half is 0 and the low half's top bit is 1, so
    // the result is 1, as (52690 + 32768) >> 16 gives.
    return _mm256_add_epi16(_mm256_mulhi_epi16(v, k), _mm256_srli_epi16(_mm256_mullo_epi16(v, k), 15));
}

__attribute__((target("avx2"))) u32 TexelsAndTilesAvx2(const u8* y, const u8* cb, const u8* cr, u32 width,
                                                       u32* texels, u8* tiles) {
    const __m256i k128 = _mm256_set1_epi16(128);
    // Signed 16-bit lanes end at 32767, so one whole v is taken out and added back later. For v =
    // 100 that is 100 + 40 = 140, the same as rounding 100 x 91881 directly, because the whole
    // part does not affect the rounding.
    const __m256i crToR = _mm256_set1_epi16(26345);   // 91881 - 65536
    const __m256i cbToB = _mm256_set1_epi16(-14942);  // 116130 - 2 x 65536
    // The cb factor sits in the low half and the cr factor in the high half, matching the order in
    // which vb and vr are interleaved below. Green must be rounded once, on the sum; rounding each
    // product alone could be off by one.
    const __m256i toG = _mm256_set1_epi32(s32(u32(u16(-22554)) | u32(18734) << 16));  // cb, cr: -46802 + 65536
    const __m256i half = _mm256_set1_epi32(32768);
    const __m256i alpha = _mm256_set1_epi16(255);
    u32 x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i vy = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x)));
        const __m256i vb = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + x))), k128);
        const __m256i vr = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + x))), k128);
        // Sums may leave 0 to 255 here (red reaches about 433) but fit the 16-bit lanes; they are
        // limited only when packed to bytes.
        const __m256i r = _mm256_add_epi16(_mm256_add_epi16(vy, vr), RoundedProduct(vr, crToR));
        const __m256i b =
            _mm256_add_epi16(_mm256_add_epi16(vy, _mm256_add_epi16(vb, vb)), RoundedProduct(vb, cbToB));
        // The unpacks work within each 128-bit half, so gLo holds pixels 0-3 and 8-11 and gHi 4-7
        // and 12-15. The pack further down works within halves too and restores the order 0 to 15.
        const __m256i gLo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(vb, vr), toG), half), 16);
        const __m256i gHi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(vb, vr), toG), half), 16);
        const __m256i g = _mm256_add_epi16(_mm256_sub_epi16(vy, vr), _mm256_packs_epi32(gLo, gHi));
        // Per 128-bit half (pixels 0-7, then 8-15): rg = r bytes | g bytes, ab = a bytes | b bytes.
        const __m256i rg = _mm256_packus_epi16(r, g);
        // The unsigned saturation of the two packs does the clamping of VornYCbCrToRGB: 433
        // becomes 255 and -20 becomes 0.
        const __m256i ab = _mm256_packus_epi16(alpha, b);
        const __m256i ar = _mm256_unpacklo_epi8(ab, rg);  // a r pairs of 8 pixels
        const __m256i gb = _mm256_unpackhi_epi8(rg, ab);  // g b pairs
        // Sixteen pixels span four tiles, 256 bytes.
        u8* tile = tiles + (x / 4) * 64;
        const __m128i ar0 = _mm256_castsi256_si128(ar), ar1 = _mm256_extracti128_si256(ar, 1);
        const __m128i gb0 = _mm256_castsi256_si128(gb), gb1 = _mm256_extracti128_si256(gb, 1);
        // Each store is 8 bytes, one tile's four pairs for this row. The bytes after them belong
        // to the tile's other rows, so a full 16-byte store would overwrite those.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile), ar0);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 32), gb0);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 64), _mm_unpackhi_epi64(ar0, ar0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 96), _mm_unpackhi_epi64(gb0, gb0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 128), ar1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 160), gb1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 192), _mm_unpackhi_epi64(ar1, ar1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(tile + 224), _mm_unpackhi_epi64(gb1, gb1));
        // r g pairs and b a pairs, then whole texels.
        const __m256i rgPairs = _mm256_unpacklo_epi8(rg, _mm256_srli_si256(rg, 8));
        const __m256i baPairs = _mm256_unpacklo_epi8(_mm256_srli_si256(ab, 8), ab);
        const __m256i lo = _mm256_unpacklo_epi16(rgPairs, baPairs);  // pixels 0-3 | 8-11
        const __m256i hi = _mm256_unpackhi_epi16(rgPairs, baPairs);  // pixels 4-7 | 12-15
        // Selector 0x20 joins the lower halves (pixels 0-3 and 4-7) and 0x31 the upper ones (8-11
        // and 12-15), which puts the texels back in row order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(texels + x), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(texels + x + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return x;
}

}  // namespace

// The texels must be complete before the tiles, since TilesPlain reads them. The vector loop stops
// at a multiple of 16, so done / 4 is always a whole tile.
void VornRowToTexelsAndTiles(const u8* y, const u8* cb, const u8* cr, u32 width, u32* texels, u8* tiles) {
    const u32 done = UseAvx2() ? TexelsAndTilesAvx2(y, cb, cr, width, texels, tiles) : 0;
    TexelsPlain(y, cb, cr, done, width, texels);
    TilesPlain(texels, done / 4, width, tiles);
}

// The planes must not overlap the source row: the vector loop writes 16 bytes of each plane before
// it loads the next triples.
void VornSplitRow(const u8* ycc, u32 width, u8* y, u8* cb, u8* cr) {
    const u32 done = UseAvx2() ? SplitAvx2(ycc, width, y, cb, cr) : 0;
    SplitPlain(ycc, done, width, y, cb, cr);
}

void VornTexelsToTiles(const u32* texels, u32 width, u8* tiles) { TilesPlain(texels, 0, width, tiles); }

// Tells what will really run: the switch is on and the processor has AVX2.
bool VornRowsUseAvx2() { return UseAvx2(); }
// Switching on does not force the vector path; UseAvx2 still asks the processor.
void VornSetRowsAvx2(bool on) { g_VornRowsAvx2.store(on, std::memory_order_relaxed); }
