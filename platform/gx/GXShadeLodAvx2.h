#pragma once
// LodSampler<8>: a stage's level of detail and mipmapped texels for eight
// pixels per AVX2 register. Each lane takes TexLod's and Sample's float
// steps in their order (no FMA), so the pixels are the general path's to
// the bit. Include it only where the target has AVX2 switched on, after
// GXShadeRows.h.
#include "platform/gx/GXShadeRows.h"
#include "platform/gx/GXShadeAvx2.h"
#include "platform/gx/GXLodLog2.h"
#include "platform/gx/GXShadeLod.h"

#include <immintrin.h>

#include <cstdint>

namespace gxi {

namespace {

template <>
struct LodSampler<8> {
    static constexpr bool kOn = true;
    static constexpr u32 kMaxLevels = 16;

    static constexpr u32 kMaxGroup = 16;

    // The stage's texels (r, g, b, a per pixel) for pixels base.. of a group
    // of count: all of them, eight lanes at a time, are worked out when base
    // is 0 (blocks one after the other overlap in the processor). Every
    // lane is read; lanes past the group's pixels hold earlier pixels' inputs.
    template <u32 kGroup>
    const s16* Texels(const RasterState& s, u32 st, const FastStage& g, const f32* P, const f32* gfx,
                      const f32* gfy, const f32* gw, const s32 (*off)[kGroup], u32 base, u32 count) {
        static_assert(kGroup % 8 == 0 && kGroup <= kMaxGroup, "a group is whole blocks of eight");
        if (base == 0) {
            for (u32 b = 0; b < count; b += 8) Run(s, st, g, P, gfx + b, gfy + b, gw + b, off[0] + b, off[1] + b, b);
        }
        return out[st][base];
    }

private:
    // A texture's levels as gathers read them.
    // Filled by Build when first read (no initialisers: a sampler is made for
    // every run of rows, most of which never sample by level of detail).
    struct Levels {
        u32 count;
        bool pow2S, pow2T;  // every level's width (height) a power of two
        const int* base;    // level 0's texels
        alignas(32) s32 w[kMaxLevels], h[kMaxLevels];
        alignas(32) long long offset[kMaxLevels];  // bytes from base to each level's texels
        const int* texels[kMaxLevels];
        const long long* pairs;                    // DecodedTexture::pairs, or null
        alignas(32) s32 pairStart[kMaxLevels];     // each level's first pair, in texels
        // The texture object's settings as every group reads them.
        f32 w0, h0, bias, minLod, maxLod;  // level 0's size; bias and clamp in levels
        bool minLinear, magLinear;          // bilinear when minified, magnified
        bool level0;                        // minified lanes read level 0 alone
    };

    alignas(32) s16 out[kMaxStages][kMaxGroup][4];
    Levels levels[kMaxStages];
    u32 built = 0;  // bit st: levels[st] filled

    static __m256 Set1(f32 v) { return _mm256_set1_ps(v); }
    static __m256 Sq(__m256 a) { return _mm256_mul_ps(a, a); }

    // LodLog2 per lane, step by step (lanes not above zero give something unused).
    static __m256 Log2(__m256 x) {
        const __m256i sub = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x00800000), _mm256_castps_si256(x));
        const __m256i inf = _mm256_cmpgt_epi32(_mm256_castps_si256(x), _mm256_set1_epi32(0x7F7FFFFF));
        const __m256 xs = _mm256_blendv_ps(x, _mm256_mul_ps(x, Set1(8388608.0f)), _mm256_castsi256_ps(sub));
        const __m256 e0 = _mm256_and_ps(Set1(-23.0f), _mm256_castsi256_ps(sub));
        const __m256i b = _mm256_castps_si256(xs);
        __m256i e = _mm256_sub_epi32(_mm256_srli_epi32(b, 23), _mm256_set1_epi32(127));
        __m256i mb = _mm256_or_si256(_mm256_and_si256(b, _mm256_set1_epi32(0x007FFFFF)), _mm256_set1_epi32(0x3F800000));
        const __m256i big = _mm256_cmpgt_epi32(mb, _mm256_set1_epi32(s32(kLog2Sqrt2)));
        mb = _mm256_sub_epi32(mb, _mm256_and_si256(big, _mm256_set1_epi32(0x00800000)));
        e = _mm256_sub_epi32(e, big);  // big is -1 where set
        const __m256 m = _mm256_castsi256_ps(mb), one = Set1(1.0f);
        const __m256 z = _mm256_div_ps(_mm256_sub_ps(m, one), _mm256_add_ps(m, one));
        const __m256 z2 = _mm256_mul_ps(z, z);
        __m256 p = _mm256_add_ps(_mm256_mul_ps(Set1(kLog2C9), z2), Set1(kLog2C7));
        p = _mm256_add_ps(_mm256_mul_ps(p, z2), Set1(kLog2C5));
        p = _mm256_add_ps(_mm256_mul_ps(p, z2), Set1(kLog2C3));
        p = _mm256_add_ps(_mm256_mul_ps(p, z2), Set1(kLog2C1));
        p = _mm256_mul_ps(p, z);
        const __m256 r = _mm256_add_ps(_mm256_add_ps(_mm256_cvtepi32_ps(e), e0), p);
        return _mm256_blendv_ps(r, x, _mm256_castsi256_ps(inf));
    }

    // s32(std::floor(x)) per lane, as FloorToInt.
    static __m256i Floor(__m256 x) {
        // Within the range the floor is exact and fits: rounding down, then converting, gives it.
        const __m256i fl = _mm256_cvtps_epi32(_mm256_round_ps(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
        const __m256 inRange = _mm256_and_ps(_mm256_cmp_ps(x, Set1(-1e9f), _CMP_GE_OS),
                                             _mm256_cmp_ps(x, Set1(1e9f), _CMP_LE_OS));
        if (_mm256_movemask_ps(inRange) == 255) return fl;
        alignas(32) f32 v[8];
        alignas(32) s32 r[8];
        _mm256_store_ps(v, x);
        for (int k = 0; k < 8; ++k) r[k] = FloorToInt(v[k]);
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(r));
    }

    // WrapCoord(i, n, mode) per lane, n per lane too.
    static __m256i Wrap(__m256i i, __m256i n, u32 mode, bool pow2) {
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i last = _mm256_sub_epi32(n, one);
        if (mode == GX_CLAMP) return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), last);
        if (pow2 && mode == GX_REPEAT) return _mm256_and_si256(i, last);
        if (pow2 && mode == GX_MIRROR) {
            // The period 2n is a power of two: i mod 2n is a mask, then folded back.
            const __m256i periodLast = _mm256_add_epi32(n, last);
            const __m256i m = _mm256_and_si256(i, periodLast);
            // (GCC 12 at -O2 with AVX-512 got this wrong written as an inverted compare.)
            return _mm256_blendv_epi8(_mm256_sub_epi32(periodLast, m), m, _mm256_cmpgt_epi32(n, m));
        }
        alignas(32) s32 iv[8], nv[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(iv), i);
        _mm256_store_si256(reinterpret_cast<__m256i*>(nv), n);
        for (int k = 0; k < 8; ++k) iv[k] = WrapCoord(iv[k], nv[k], mode);
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(iv));
    }

    // Texels at index idx of each lane's level (its byte offset from base in levelOff).
    static __m256i GatherTexels(const Levels& L, const __m256i levelOff[2], __m256i idx) {
        const __m256i lo = _mm256_add_epi64(levelOff[0], _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(idx)), 2));
        const __m256i hi = _mm256_add_epi64(levelOff[1], _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(idx, 1)), 2));
        return _mm256_set_m128i(_mm256_i64gather_epi32(L.base, hi, 1), _mm256_i64gather_epi32(L.base, lo, 1));
    }

    // Channel pairs (first texel's, second's) per lane for r, g, b, a, weighted by wx: c0 (256 - ax) + c1 ax.
    static void RowSums(__m256i c0, __m256i c1, __m256i wx, __m256 h[4]) {
        const __m256i m = _mm256_set1_epi32(0x00FF00FF);
        const __m256i a = _mm256_and_si256(c0, m), b = _mm256_and_si256(c1, m);  // (r, b) words
        const __m256i a2 = _mm256_and_si256(_mm256_srli_epi32(c0, 8), m), b2 = _mm256_and_si256(_mm256_srli_epi32(c1, 8), m);
        const __m256i r = _mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xAA);
        const __m256i bl = _mm256_blend_epi16(_mm256_srli_epi32(a, 16), b, 0xAA);
        const __m256i gr = _mm256_blend_epi16(a2, _mm256_slli_epi32(b2, 16), 0xAA);
        const __m256i al = _mm256_blend_epi16(_mm256_srli_epi32(a2, 16), b2, 0xAA);
        h[0] = _mm256_cvtepi32_ps(_mm256_madd_epi16(r, wx));
        h[1] = _mm256_cvtepi32_ps(_mm256_madd_epi16(gr, wx));
        h[2] = _mm256_cvtepi32_ps(_mm256_madd_epi16(bl, wx));
        h[3] = _mm256_cvtepi32_ps(_mm256_madd_epi16(al, wx));
    }

    // SampleLevel per lane: level lv, bilinear where linear (a lane mask), at (sc, tc).
    [[gnu::always_inline]] static void SampleLevels(const Levels& L, const TexObjData& o, __m256i lv, __m256 linear,
                                                    __m256 sc, __m256 tc, __m256 c[4]) {
        // Neighbouring pixels mostly share a level: then its texels are gathered directly.
        const s32 l = _mm256_cvtsi256_si32(lv);
        const bool same = _mm256_movemask_epi8(_mm256_cmpeq_epi32(lv, _mm256_set1_epi32(l))) == -1;
        const __m256i wi = same ? _mm256_set1_epi32(L.w[l]) : _mm256_i32gather_epi32(L.w, lv, 4);
        const __m256i hi = same ? _mm256_set1_epi32(L.h[l]) : _mm256_i32gather_epi32(L.h, lv, 4);
        const __m256 W = _mm256_cvtepi32_ps(wi), H = _mm256_cvtepi32_ps(hi);
        const __m256 half = Set1(0.5f), k256 = Set1(256.0f);
        // Nearest lanes: the texel at (nx, ny) with all the weight. Only the
        // coordinates some lane uses are worked out.
        const int linLanes = _mm256_movemask_ps(linear);
        const __m256i zi = _mm256_setzero_si256();
        const __m256i u = linLanes ? Floor(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(sc, W), half), k256)) : zi;
        const __m256i v = linLanes ? Floor(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(tc, H), half), k256)) : zi;
        const __m256i nx = linLanes != 255 ? Floor(_mm256_mul_ps(sc, W)) : zi;
        const __m256i ny = linLanes != 255 ? Floor(_mm256_mul_ps(tc, H)) : zi;
        const __m256i lin = _mm256_castps_si256(linear);
        const __m256i m255 = _mm256_set1_epi32(255), one = _mm256_set1_epi32(1);
        __m256i x0 = _mm256_srai_epi32(u, 8), y0 = _mm256_srai_epi32(v, 8);
        __m256i ax = _mm256_and_si256(u, m255), ay = _mm256_and_si256(v, m255);
        if (linLanes != 255) {  // nearest lanes: (nx, ny) with no weight on the neighbours
            x0 = _mm256_blendv_epi8(nx, x0, lin);
            y0 = _mm256_blendv_epi8(ny, y0, lin);
            ax = _mm256_and_si256(ax, lin);
            ay = _mm256_and_si256(ay, lin);
        }
        __m256i c00, c10, c01, c11;
        if (L.pairs && L.pow2S && L.pow2T && o.wrapS == GX_REPEAT && o.wrapT == GX_REPEAT) {
            // Repeating powers of two: x + 1 wraps to the copy past each row's
            // end, so each row's two texels are one 64-bit gather lane (half
            // the gathered lanes of four 32-bit texel gathers).
            const __m256i start = same ? _mm256_set1_epi32(L.pairStart[l]) : _mm256_i32gather_epi32(L.pairStart, lv, 4);
            const __m256i xa = _mm256_and_si256(x0, _mm256_sub_epi32(wi, one));
            const __m256i hm = _mm256_sub_epi32(hi, one), stride = _mm256_add_epi32(wi, one);
            const __m256i rowA = _mm256_and_si256(y0, hm), rowB = _mm256_and_si256(_mm256_add_epi32(y0, one), hm);
            const __m256i ia = _mm256_add_epi32(_mm256_add_epi32(start, xa), _mm256_mullo_epi32(rowA, stride));
            const __m256i ib = _mm256_add_epi32(_mm256_add_epi32(start, xa), _mm256_mullo_epi32(rowB, stride));
            SplitPairs(_mm256_i32gather_epi64(L.pairs, _mm256_castsi256_si128(ia), 4),
                       _mm256_i32gather_epi64(L.pairs, _mm256_extracti128_si256(ia, 1), 4), c00, c10);
            SplitPairs(_mm256_i32gather_epi64(L.pairs, _mm256_castsi256_si128(ib), 4),
                       _mm256_i32gather_epi64(L.pairs, _mm256_extracti128_si256(ib, 1), 4), c01, c11);
            RowsToColors(c00, c10, c01, c11, ax, ay, c);
            return;
        }
        const __m256i xa = Wrap(x0, wi, o.wrapS, L.pow2S), xb = Wrap(_mm256_add_epi32(x0, one), wi, o.wrapS, L.pow2S);
        const __m256i ra = _mm256_mullo_epi32(Wrap(y0, hi, o.wrapT, L.pow2T), wi);
        const __m256i rb = _mm256_mullo_epi32(Wrap(_mm256_add_epi32(y0, one), hi, o.wrapT, L.pow2T), wi);
        if (same) {
            const int* t = L.texels[l];
            c00 = _mm256_i32gather_epi32(t, _mm256_add_epi32(ra, xa), 4);
            c10 = _mm256_i32gather_epi32(t, _mm256_add_epi32(ra, xb), 4);
            c01 = _mm256_i32gather_epi32(t, _mm256_add_epi32(rb, xa), 4);
            c11 = _mm256_i32gather_epi32(t, _mm256_add_epi32(rb, xb), 4);
        } else {
            __m256i levelOff[2];
            levelOff[0] = _mm256_i32gather_epi64(L.offset, _mm256_castsi256_si128(lv), 8);
            levelOff[1] = _mm256_i32gather_epi64(L.offset, _mm256_extracti128_si256(lv, 1), 8);
            c00 = GatherTexels(L, levelOff, _mm256_add_epi32(ra, xa));
            c10 = GatherTexels(L, levelOff, _mm256_add_epi32(ra, xb));
            c01 = GatherTexels(L, levelOff, _mm256_add_epi32(rb, xa));
            c11 = GatherTexels(L, levelOff, _mm256_add_epi32(rb, xb));
        }
        RowsToColors(c00, c10, c01, c11, ax, ay, c);
    }

    // Pairs of texels (x, x + 1) of pixels 0-3 and 4-7 to the first and the second texels in pixel order.
    static void SplitPairs(__m256i p0123, __m256i p4567, __m256i& first, __m256i& second) {
        const __m256 a = _mm256_castsi256_ps(p0123), b = _mm256_castsi256_ps(p4567);
        // shuffle_ps leaves pixels (0 1 4 5 | 2 3 6 7); the 64-bit permute puts them in order.
        first = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88)), 0xD8);
        second = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD)), 0xD8);
    }

    // The four texels per lane weighted as SampleLevel weights them: rows by
    // x in integers, then by y in floats; every step exact.
    static void RowsToColors(__m256i c00, __m256i c10, __m256i c01, __m256i c11, __m256i ax, __m256i ay, __m256 c[4]) {
        const __m256i k256i = _mm256_set1_epi32(256);
        const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(k256i, ax), _mm256_slli_epi32(ax, 16));
        __m256 h0[4], h1[4];
        RowSums(c00, c10, wx, h0);
        RowSums(c01, c11, wx, h1);
        const __m256 fy0 = _mm256_cvtepi32_ps(_mm256_sub_epi32(k256i, ay)), fy1 = _mm256_cvtepi32_ps(ay);
        for (int k = 0; k < 4; ++k) {
            c[k] = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(h0[k], fy0), _mm256_mul_ps(h1[k], fy1)),
                                 Set1(1.0f / 65536.0f));
        }
    }

    static bool AllPow2(const Levels& L, const s32* n) {
        for (u32 l = 0; l < L.count; ++l) {
            if ((n[l] & (n[l] - 1)) != 0) return false;
        }
        return true;
    }

    void Build(u32 st, const DecodedTexture& tex, const TexObjData& o) {
        Levels& L = levels[st];
        L.count = u32(tex.levels.size());
        L.base = reinterpret_cast<const int*>(tex.levels[0].texels.data());
        for (u32 l = 0; l < L.count && l < kMaxLevels; ++l) {
            const DecodedTexture::Level& lv = tex.levels[l];
            L.w[l] = s32(lv.w);
            L.h[l] = s32(lv.h);
            L.texels[l] = reinterpret_cast<const int*>(lv.texels.data());
            // Integer distance between the arrays: the gather adds it back to base.
            L.offset[l] = static_cast<long long>(reinterpret_cast<std::uintptr_t>(lv.texels.data()) -
                                                 reinterpret_cast<std::uintptr_t>(L.base));
        }
        L.pow2S = L.count <= kMaxLevels && AllPow2(L, L.w);
        L.pow2T = L.count <= kMaxLevels && AllPow2(L, L.h);
        L.w0 = f32(tex.levels[0].w);
        L.h0 = f32(tex.levels[0].h);
        L.bias = f32(o.lodBias) / 256.0f;
        const u32 minF = o.minFilter;
        L.minLinear = minF == GX_LINEAR || minF == GX_LIN_MIP_NEAR || minF == GX_LIN_MIP_LIN;
        L.magLinear = o.magFilter == GX_LINEAR;
        L.level0 = !o.mipmap || L.count == 1 || minF <= GX_LINEAR;
        L.minLod = f32(o.minLod) / 256.0f;
        L.maxLod = std::min(f32(o.maxLod) / 256.0f, f32(L.count - 1));
        L.pairs = nullptr;
        if (L.count <= kMaxLevels && tex.pairStart.size() == L.count) {
            size_t need = 0;
            for (u32 l = 0; l < L.count; ++l) {
                L.pairStart[l] = s32(tex.pairStart[l]);
                need = size_t(tex.pairStart[l]) + size_t(L.w[l] + 1) * u32(L.h[l]);
            }
            if (tex.pairs.size() >= need && need < (size_t(1) << 31)) {
                L.pairs = reinterpret_cast<const long long*>(tex.pairs.data());
            }
        }
        built |= 1u << st;
    }

    // Pixels first.. of the group, eight lanes: gfx.. and offS.. are theirs.
    void Run(const RasterState& s, u32 st, const FastStage& g, const f32* P, const f32* gfx, const f32* gfy,
             const f32* gw, const s32* offS, const s32* offT, u32 first) {
        const TevStage& ts = s.stages[st];
        const DecodedTexture& tex = *s.maps[ts.texMap];
        const TexObjData& o = s.mapObj[ts.texMap];
        if (!(built & (1u << st))) Build(st, tex, o);
        const Levels& L = levels[st];
        const f32* ps = P + g.texGroup * kPlaneGroup;
        const __m256 fx = F8::Load(gfx), fy = F8::Load(gfy), w = _mm256_load_ps(gw);
        const __m256 zero = _mm256_setzero_ps();
        // value = (C + A * fx) + B * fy, the general path's order.
        auto plane = [&](u32 k) {
            return _mm256_add_ps(_mm256_add_ps(Set1(ps[8 + k]), _mm256_mul_ps(Set1(ps[k]), fx)),
                                 _mm256_mul_ps(Set1(ps[4 + k]), fy));
        };
        const __m256 qw = plane(2);
        __m256 sc = _mm256_mul_ps(plane(0), w), tc = _mm256_mul_ps(plane(1), w);
        if (g.proj) {
            const __m256 q = _mm256_mul_ps(qw, w);
            const __m256 nz = _mm256_cmp_ps(q, zero, _CMP_NEQ_UQ);
            sc = _mm256_blendv_ps(sc, _mm256_div_ps(sc, q), nz);
            tc = _mm256_blendv_ps(tc, _mm256_div_ps(tc, q), nz);
        }

        // TexLod: screen derivatives of the texel coordinates, then rho.
        __m256 dsdx, dtdx, dsdy, dtdy;
        if (!g.proj) {
            const __m256 px = Set1(P[0]), py = Set1(P[4]);
            dsdx = _mm256_mul_ps(w, _mm256_sub_ps(Set1(ps[0]), _mm256_mul_ps(sc, px)));
            dtdx = _mm256_mul_ps(w, _mm256_sub_ps(Set1(ps[1]), _mm256_mul_ps(tc, px)));
            dsdy = _mm256_mul_ps(w, _mm256_sub_ps(Set1(ps[4]), _mm256_mul_ps(sc, py)));
            dtdy = _mm256_mul_ps(w, _mm256_sub_ps(Set1(ps[5]), _mm256_mul_ps(tc, py)));
        } else {
            const __m256 iq = _mm256_blendv_ps(zero, _mm256_div_ps(Set1(1.0f), qw), _mm256_cmp_ps(qw, zero, _CMP_NEQ_UQ));
            const __m256 qx = Set1(ps[2]), qy = Set1(ps[6]);
            dsdx = _mm256_mul_ps(iq, _mm256_sub_ps(Set1(ps[0]), _mm256_mul_ps(sc, qx)));
            dtdx = _mm256_mul_ps(iq, _mm256_sub_ps(Set1(ps[1]), _mm256_mul_ps(tc, qx)));
            dsdy = _mm256_mul_ps(iq, _mm256_sub_ps(Set1(ps[4]), _mm256_mul_ps(sc, qy)));
            dtdy = _mm256_mul_ps(iq, _mm256_sub_ps(Set1(ps[5]), _mm256_mul_ps(tc, qy)));
        }
        const __m256 W0 = Set1(L.w0), H0 = Set1(L.h0);
        const __m256 rx = _mm256_add_ps(Sq(_mm256_mul_ps(dsdx, W0)), Sq(_mm256_mul_ps(dtdx, H0)));
        const __m256 ry = _mm256_add_ps(Sq(_mm256_mul_ps(dsdy, W0)), Sq(_mm256_mul_ps(dtdy, H0)));
        // std::max(rx, ry): rx unless ry is greater (rx where either is NaN).
        const __m256 rho2 = _mm256_max_ps(ry, rx);
        __m256 lod = _mm256_blendv_ps(Set1(-16.0f), _mm256_mul_ps(Set1(0.5f), Log2(rho2)),
                                      _mm256_cmp_ps(rho2, zero, _CMP_GT_OQ));
        lod = _mm256_add_ps(lod, Set1(L.bias));
        const __m256 mag = _mm256_cmp_ps(lod, zero, _CMP_LE_OQ);
        lod = _mm256_blendv_ps(lod, Set1(1e-6f), _mm256_cmp_ps(lod, Set1(1e-6f), _CMP_LT_OQ));
        lod = _mm256_blendv_ps(lod, zero, mag);

        if (g.ind) {
            // The offset (1/128 texel) after the wrap, as the general path adds it.
            const __m256 fW = Set1(g.fW), fH = Set1(g.fH), k128 = Set1(1.0f / 128);
            __m256 ws = _mm256_mul_ps(sc, fW), wt = _mm256_mul_ps(tc, fH);
            if (ts.indWrapS != GX_ITW_OFF || ts.indWrapT != GX_ITW_OFF) {
                alignas(32) f32 a[8], b[8];
                _mm256_store_ps(a, ws);
                _mm256_store_ps(b, wt);
                for (int k = 0; k < 8; ++k) {
                    a[k] = IndirectWrap(a[k], ts.indWrapS);
                    b[k] = IndirectWrap(b[k], ts.indWrapT);
                }
                ws = _mm256_load_ps(a);
                wt = _mm256_load_ps(b);
            }
            const __m256 os = _mm256_cvtepi32_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(offS)));
            const __m256 ot = _mm256_cvtepi32_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(offT)));
            sc = _mm256_div_ps(_mm256_add_ps(ws, _mm256_mul_ps(os, k128)), fW);
            tc = _mm256_div_ps(_mm256_add_ps(wt, _mm256_mul_ps(ot, k128)), fH);
        }

        __m256 c[4];
        if (L.count > kMaxLevels) {
            // Longer chains than the tables hold: Sample() lane by lane.
            alignas(32) f32 sv[8], tv[8], lv[8];
            _mm256_store_ps(sv, sc);
            _mm256_store_ps(tv, tc);
            _mm256_store_ps(lv, lod);
            for (u32 p = 0; p < 8; ++p) {
                alignas(16) s32 texel[4];
                Sample(tex, o, sv[p], tv[p], lv[p], texel);
                for (int k = 0; k < 4; ++k) out[st][first + p][k] = s16(texel[k]);
            }
            return;
        }
        // Sample per lane: the filter and levels each lane's lod chooses.
        const u32 minF = o.minFilter;
        const __m256 linear = _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_set1_epi32(L.minLinear ? -1 : 0)),
                                               _mm256_castsi256_ps(_mm256_set1_epi32(L.magLinear ? -1 : 0)), mag);
        const bool level0 = L.level0;
        __m256i l0 = _mm256_setzero_si256(), l1 = l0;
        __m256 f = zero;
        bool blend = false;
        if (!level0 && _mm256_movemask_ps(mag) != 255) {
            const f32 lo = L.minLod, hi = L.maxLod;
            // std::clamp(lod, lo, hi), then no lower than 0.
            __m256 cl = _mm256_blendv_ps(lod, Set1(hi), _mm256_cmp_ps(Set1(hi), lod, _CMP_LT_OQ));
            cl = _mm256_blendv_ps(cl, Set1(lo), _mm256_cmp_ps(lod, Set1(lo), _CMP_LT_OQ));
            cl = _mm256_blendv_ps(cl, zero, _mm256_cmp_ps(cl, zero, _CMP_LT_OQ));
            const __m256i maxL = _mm256_set1_epi32(s32(L.count - 1));
            const __m256i minLanes = _mm256_castps_si256(_mm256_xor_ps(mag, _mm256_castsi256_ps(_mm256_set1_epi32(-1))));
            if (minF == GX_NEAR_MIP_NEAR || minF == GX_LIN_MIP_NEAR) {
                l0 = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(cl, Set1(0.5f))), maxL);
                l0 = _mm256_and_si256(l0, minLanes);
                l1 = l0;
            } else {
                l0 = _mm256_and_si256(_mm256_min_epi32(_mm256_cvttps_epi32(cl), maxL), minLanes);
                l1 = _mm256_and_si256(_mm256_min_epi32(_mm256_add_epi32(l0, _mm256_set1_epi32(1)), maxL), minLanes);
                f = _mm256_andnot_ps(mag, _mm256_sub_ps(cl, _mm256_cvtepi32_ps(l0)));
                blend = true;
            }
        }
        SampleLevels(L, o, l0, linear, sc, tc, c);
        // Lanes of one level have f 0 and l1 = l0: c0 (1 - 0) + c1 0 is c0 exactly.
        if (blend && _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(l0, l1))) != 255) {
            __m256 c1[4];
            SampleLevels(L, o, l1, linear, sc, tc, c1);
            const __m256 nf = _mm256_sub_ps(Set1(1.0f), f);
            for (int k = 0; k < 4; ++k) c[k] = _mm256_add_ps(_mm256_mul_ps(c[k], nf), _mm256_mul_ps(c1[k], f));
        } else if (blend) {
            // Same level for both: still c0 (1 - f) + c0 f, as the general path rounds it.
            const __m256 nf = _mm256_sub_ps(Set1(1.0f), f);
            for (int k = 0; k < 4; ++k) c[k] = _mm256_add_ps(_mm256_mul_ps(c[k], nf), _mm256_mul_ps(c[k], f));
        }
        // s32(c + 0.5) per channel, then r, g, b, a per pixel.
        const __m256 h = Set1(0.5f);
        const __m256i rg = _mm256_packs_epi32(_mm256_cvttps_epi32(_mm256_add_ps(c[0], h)),
                                              _mm256_cvttps_epi32(_mm256_add_ps(c[1], h)));
        const __m256i ba = _mm256_packs_epi32(_mm256_cvttps_epi32(_mm256_add_ps(c[2], h)),
                                              _mm256_cvttps_epi32(_mm256_add_ps(c[3], h)));
        F8::StorePixels(rg, ba, out[st] + first);
    }
};

}  // namespace

}  // namespace gxi
