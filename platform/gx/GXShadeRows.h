#pragma once
// The fast pixel path's per-row shading (see GXRasterFast.cpp), written once
// over a vector type V holding V::kPix pixels of four 16-bit lanes: SSE2
// everywhere, AVX2 (GXShadeWide.cpp) and AVX-512 (GXShadeWide512.cpp) where
// the processor has them. All run the same integer steps lane by lane and
// the same scalar or lane-wise float steps, so they give the same pixels.
// Everything here has internal linkage so the translation units' copies
// never mix.
#include "platform/gx/GXIndirectLanes.h"
#include "platform/gx/GXPixelOps.h"
#include "platform/gx/GXRaster.h"
#include "platform/gx/GXShadeLod.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace gxi {

// The shading below with four pixels per AVX2 register; call only where
// the processor has AVX2.
void ShadeRowsWide(const Rasterizer::Tri& t, const RasterState& s, const f32* planes, s32 y0, s32 y1, s64 r0,
                   s64 r1, s64 r2, u32* color, u32* depth, PixMetrics& metrics);
// ... with eight pixels per AVX-512 register; only where the processor has AVX-512BW.
void ShadeRowsWide512(const Rasterizer::Tri& t, const RasterState& s, const f32* planes, s32 y0, s32 y1, s64 r0,
                      s64 r1, s64 r2, u32* color, u32* depth, PixMetrics& metrics);

namespace {

// Register-file slots: registers, their alpha splatted to r, g, b, the
// stage's texture and raster colours (and splats), constants.
enum : u8 {
    kRegs = 0, kRegSplat = 4, kTex = 8, kTexSplat = 9, kRas = 10, kRasSplat = 11,
    kKonst = 12, kOne = 13, kHalf = 14, kZero = 15, kSlots = 16
};

// floor() to an integer without the library call; the same result as
// s32(std::floor(x)) wherever that is defined. Beyond the s32 range the
// nearest end, and NaN (a coordinate nothing defines) 0.
inline s32 FloorToInt(f32 x) {
    if (x >= -1e9f && x <= 1e9f) {
        const s32 i = s32(x);
        return f32(i) > x ? i - 1 : i;
    }
    if (x >= -2147483648.0f && x < 2147483648.0f) return s32(std::floor(x));
    if (x != x) return 0;
    return x < 0.0f ? INT32_MIN : INT32_MAX;
}

inline bool IsPowerOfTwo(s32 n) { return n > 0 && (n & (n - 1)) == 0; }

inline s32 Wrap(s32 i, s32 n, s32 mask, u32 mode) { return mask >= 0 ? (i & mask) : WrapCoord(i, n, mode); }

inline __m128i Unpack(u32 texel) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(texel)), _mm_setzero_si128());
}

// Texel (x, y) before wrapping, nearest filtering.
inline __m128i FetchNearest(const FastStage& g, s32 x, s32 y) {
    x = Wrap(x, g.texW, g.maskS, g.wrapS);
    y = Wrap(y, g.texH, g.maskT, g.wrapT);
    return Unpack(g.texels[size_t(y) * u32(g.texW) + size_t(x)]);
}

// Bilinear texel at (u, v) in 1/256 texel from the first texel centre.
inline __m128i FetchLinear(const FastStage& g, s32 u, s32 v) {
    const u32* T = g.texels;
    const s32 x0 = u >> 8, y0 = v >> 8;
    const s32 ax = u & 255, ay = v & 255;
    const s32 xa = Wrap(x0, g.texW, g.maskS, g.wrapS), xb = Wrap(x0 + 1, g.texW, g.maskS, g.wrapS);
    const s32 ya = Wrap(y0, g.texH, g.maskT, g.wrapT), yb = Wrap(y0 + 1, g.texH, g.maskT, g.wrapT);
    const u32* r0 = T + size_t(ya) * u32(g.texW);
    const u32* r1 = T + size_t(yb) * u32(g.texW);
    const __m128i zero = _mm_setzero_si128();
    const __m128i wx = _mm_set1_epi32(s32(u32(ax) << 16 | u32(256 - ax)));
    const __m128i top = _mm_unpacklo_epi8(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(r0[xa])), _mm_cvtsi32_si128(s32(r0[xb]))), zero);
    const __m128i bot = _mm_unpacklo_epi8(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(r1[xa])), _mm_cvtsi32_si128(s32(r1[xb]))), zero);
    // Rows weighted by x (exact in 32 bits), then by y in floats: every
    // partial sum stays below 2^24, so the float steps are exact.
    const __m128 h0 = _mm_cvtepi32_ps(_mm_madd_epi16(top, wx));
    const __m128 h1 = _mm_cvtepi32_ps(_mm_madd_epi16(bot, wx));
    const __m128 sum = _mm_add_ps(_mm_mul_ps(h0, _mm_set1_ps(f32(256 - ay))), _mm_mul_ps(h1, _mm_set1_ps(f32(ay))));
    __m128i r = _mm_cvttps_epi32(sum);
    r = _mm_srli_epi32(_mm_add_epi32(r, _mm_set1_epi32(32768)), 16);
    return _mm_packs_epi32(r, r);
}

// Texel at (s, t) on level 0 as 16-bit lanes, as Sample() gives it without a level of detail.
inline __m128i SampleFast(const FastStage& g, f32 s, f32 t) {
    if (!g.linear) return FetchNearest(g, FloorToInt(s * g.fW), FloorToInt(t * g.fH));
    return FetchLinear(g, FloorToInt((s * g.fW - 0.5f) * 256.0f), FloorToInt((t * g.fH - 0.5f) * 256.0f));
}

// FloorToInt of four lanes.
inline void FloorToInt4(__m128 x, s32* out) {
    const __m128i i = _mm_cvttps_epi32(x);
    // Truncation rounds up below zero: step back where the result is above x.
    const __m128i fl = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), fl);
    const __m128 inRange = _mm_and_ps(_mm_cmpge_ps(x, _mm_set1_ps(-1e9f)), _mm_cmple_ps(x, _mm_set1_ps(1e9f)));
    if (_mm_movemask_ps(inRange) == 15) return;
    alignas(16) f32 v[4];
    _mm_store_ps(v, x);
    for (int k = 0; k < 4; ++k) out[k] = FloorToInt(v[k]);
}

// Compare(func, z, b) on four lanes.
inline __m128i DepthPass(u32 func, __m128i z, __m128i b) {
    const __m128i ones = _mm_set1_epi32(-1);
    switch (func) {
    case GX_NEVER: return _mm_setzero_si128();
    case GX_LESS: return _mm_cmplt_epi32(z, b);
    case GX_EQUAL: return _mm_cmpeq_epi32(z, b);
    case GX_LEQUAL: return _mm_xor_si128(_mm_cmpgt_epi32(z, b), ones);
    case GX_GREATER: return _mm_cmpgt_epi32(z, b);
    case GX_NEQUAL: return _mm_xor_si128(_mm_cmpeq_epi32(z, b), ones);
    case GX_GEQUAL: return _mm_xor_si128(_mm_cmplt_epi32(z, b), ones);
    default: return ones;
    }
}

// The run x0..x1 (in: the bounds) of pixels whose three edge values
// e = r + stepX (x - minX) are all >= 0; false when there is none. The same
// run as stepping pixel by pixel: each edge bounds the run on one side.
inline bool CoveredRun(const Rasterizer::Tri& t, s64 r0, s64 r1, s64 r2, s32& x0, s32& x1) {
    const s64 r[3] = {r0, r1, r2};
    s64 lo = 0, hi = s64(x1) - t.minX;
    for (int i = 0; i < 3; ++i) {
        const s64 step = t.stepX[i];
        if (step > 0) {
            if (r[i] < 0) lo = std::max(lo, (-r[i] + step - 1) / step);  // first x with e >= 0
        } else if (step < 0) {
            if (r[i] < 0) return false;
            hi = std::min(hi, r[i] / -step);  // last x with e >= 0
        } else if (r[i] < 0) {
            return false;
        }
    }
    if (lo > hi) return false;
    x0 = t.minX + s32(lo);
    x1 = t.minX + s32(hi);
    return true;
}

// gxi::IndirectWrap on every lane of F's v.
template <class F>
typename F::T IndirectWrapLanes(typename F::T v, u32 wrap) {
    if (wrap == GX_ITW_OFF) return v;
    if (wrap >= GX_ITW_0) return F::Set1(0.0f);  // every value, NaN too, wraps to zero
    alignas(32) f32 lanes[F::kN];
    F::Store(lanes, v);
    for (f32& x : lanes) x = IndirectWrap(x, wrap);
    return F::Load(lanes);
}

// Four pixels' floats per SSE register, for the interpolation.
struct F4 {
    using T = __m128;
    static constexpr u32 kN = 4;
    static T Set1(f32 v) { return _mm_set1_ps(v); }
    static T Load(const f32* p) { return _mm_load_ps(p); }
    static void Store(f32* p, T v) { _mm_store_ps(p, v); }
    static T Add(T a, T b) { return _mm_add_ps(a, b); }
    static T Sub(T a, T b) { return _mm_sub_ps(a, b); }
    static T Mul(T a, T b) { return _mm_mul_ps(a, b); }
    static T Div(T a, T b) { return _mm_div_ps(a, b); }
    static T NotZero(T v) { return _mm_cmpneq_ps(v, _mm_setzero_ps()); }
    static T Select(T mask, T a, T b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
    static void FloorToInt(T x, s32* out) { FloorToInt4(x, out); }
    static T FromInt(const s32* p) { return _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(p))); }
    static T IndirectWrap(T v, u32 wrap) { return IndirectWrapLanes<F4>(v, wrap); }
    // Truncated r, g, b, a channels of kN pixels to lanes per pixel (saturated to 16 bits).
    static void StoreColors(const T c[4], s16 (*out)[4]) {
        const __m128i rg = _mm_packs_epi32(_mm_cvttps_epi32(c[0]), _mm_cvttps_epi32(c[1]));
        const __m128i ba = _mm_packs_epi32(_mm_cvttps_epi32(c[2]), _mm_cvttps_epi32(c[3]));
        const __m128i lo = _mm_unpacklo_epi16(rg, ba), hi = _mm_unpackhi_epi16(rg, ba);
        _mm_store_si128(reinterpret_cast<__m128i*>(out[0]), _mm_unpacklo_epi16(lo, hi));
        _mm_store_si128(reinterpret_cast<__m128i*>(out[2]), _mm_unpackhi_epi16(lo, hi));
    }
};

// Two pixels per SSE2 register: lanes 0-3 the first, 4-7 the second.
struct V128 {
    using T = __m128i;
    using F = F4;
    static constexpr u32 kPix = 2;
    static constexpr bool kFogLanes = false;  // fog weights pixel by pixel
    static constexpr u32 kGroup = 8;  // pixels prepared at once (whole registers of V and of F)
    static T Set1(s16 v) { return _mm_set1_epi16(v); }
    static T AlphaMask() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }
    // Eight lanes as FastPlan keeps them (two pixels' worth).
    static T Lanes(const s16* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    // kPix pixels' lanes, one pixel after the other.
    static T LoadPix(const s16* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(s16* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // kPix RGBA words to lanes.
    static T Unpack(const u32* w) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w)), _mm_setzero_si128());
    }
    // Pixel p from the low 64 bits of px[p].
    static T Gather(const __m128i* px) { return _mm_unpacklo_epi64(px[0], px[1]); }
    static T Add(T a, T b) { return _mm_add_epi16(a, b); }
    static T Sub(T a, T b) { return _mm_sub_epi16(a, b); }
    static T Mullo(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T MulhiU(T a, T b) { return _mm_mulhi_epu16(a, b); }
    static T Min(T a, T b) { return _mm_min_epi16(a, b); }
    static T Max(T a, T b) { return _mm_max_epi16(a, b); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
    static T Srli7(T a) { return _mm_srli_epi16(a, 7); }
    static T Srli8(T a) { return _mm_srli_epi16(a, 8); }
    static T Srai1(T a) { return _mm_srai_epi16(a, 1); }
    // Alpha to r, g, b of every pixel.
    static T Splat3(T v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
    static T Swap(T v, const u8 table[4]) {
        alignas(16) s16 in[8], out[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(in), v);
        for (int p = 0; p < 8; p += 4) {
            for (int k = 0; k < 4; ++k) out[p + k] = in[p + table[k]];
        }
        return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
    }
    // Level-0 texels of g at kPix pixels' coordinates (see SampleFast).
    static T Fetch(const FastStage& g, const s32* u, const s32* v) {
        __m128i px[2];
        for (u32 p = 0; p < 2; ++p) px[p] = g.linear ? FetchLinear(g, u[p], v[p]) : FetchNearest(g, u[p], v[p]);
        return Gather(px);
    }
    // Lanes 0..255 to one RGBA word per pixel.
    static void Pack(T v, u32* out) { _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v)); }
    // Depths of the four pixels at xs, as the general path works them out:
    // zA (x + 0.5) + zRow clamped to 0 .. 16777215, plus a half, truncated.
    static __m128i Depth4(__m128i xs, f64 zA, f64 zRow) {
        const __m128d a = _mm_set1_pd(zA), row = _mm_set1_pd(zRow), half = _mm_set1_pd(0.5);
        const __m128d lo = _mm_setzero_pd(), hi = _mm_set1_pd(16777215.0);
        __m128d za = _mm_add_pd(_mm_mul_pd(a, _mm_add_pd(_mm_cvtepi32_pd(xs), half)), row);
        __m128d zb = _mm_add_pd(_mm_mul_pd(a, _mm_add_pd(_mm_cvtepi32_pd(_mm_srli_si128(xs, 8)), half)), row);
        za = _mm_add_pd(_mm_min_pd(_mm_max_pd(za, lo), hi), half);
        zb = _mm_add_pd(_mm_min_pd(_mm_max_pd(zb, lo), hi), half);
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(za), _mm_cvttpd_epi32(zb));
    }
};

// Rows y0..y1 of t (edge values r0..r2 at (minX, y0)) into color and depth,
// for a state whose fast plan is on.
template <class V>
void ShadeRowsWith(const Rasterizer::Tri& t, const RasterState& s, const f32* planes, s32 y0, s32 y1, s64 r0,
                   s64 r1, s64 r2, u32* color, u32* depth, PixMetrics& metrics) {
    // Small triangles land anywhere on the screen: ask for all their rows'
    // depth and colour at once rather than miss the cache row after row
    // (wide ones stream along their rows, which the processor foresees).
    for (s32 y = y0; y <= y1 && t.maxX - t.minX < 16; ++y) {
        const u32 row = u32(y) * kEfbWidth;
        _mm_prefetch(reinterpret_cast<const char*>(depth + row + t.minX), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(depth + row + t.maxX), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(color + row + t.minX), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(color + row + t.maxX), _MM_HINT_T0);
    }
    const f32* P = planes + t.planes;
    // A level of detail that is the same on every pixel (flat quads: the
    // letterbox, full-screen copies) picks its level once for the triangle.
    FastPlan flat;
    const FastPlan& plan = *(s.fast.lodStages && PlanConstantLod(t, s, P, flat) ? &flat : &s.fast);
    PixMetrics m;
    const bool early = s.early != 0;
    const bool zTest = s.zEnable != 0;
    const bool zWrite = s.zEnable && s.zUpdate;
    const u32 zFunc = s.zFunc, pixelFmt = s.pixelFmt;
    const u32 numStages = s.numStages;

    // V::kPix pixels share each register, four 16-bit lanes (r, g, b, a)
    // each; every step is lane by lane, so each pixel gets what it would get alone.
    using T = typename V::T;
    constexpr u32 kPix = V::kPix;
    const T zero = V::Set1(0);
    const T c255 = V::Set1(255);
    const T alphaMask = V::AlphaMask();
    const T rgbMask = V::Xor(alphaMask, V::Set1(-1));
    const __m128i zero128 = _mm_setzero_si128();

    T file[kSlots];
    for (int r = 0; r < 8; ++r) file[r] = V::Lanes(plan.init[r]);  // registers no stage writes keep these
    file[kOne] = c255;
    file[kHalf] = V::Set1(128);
    file[kZero] = zero;
    const s16 fogLanes[8] = {s.fogColor.r, s.fogColor.g, s.fogColor.b, 0, s.fogColor.r, s.fogColor.g, s.fogColor.b, 0};
    const T fogColor = V::Lanes(fogLanes);

    // Pixels that reached the combiner: gathered V::kGroup at a time, their
    // 1 / w and plain texture coordinates worked out four lanes at once
    // (each lane the general path's operations in its order), then shaded
    // V::kPix at a time.
    constexpr u32 kGroup = V::kGroup;
    static_assert(kGroup % kPix == 0 && kGroup % V::F::kN == 0, "a group is whole registers");
    // Four more than a group: four pixels are added at once, the overflow
    // moved to the front once the group is shaded.
    u32 livePos[kGroup + 4] = {};  // y * kEfbWidth + x
    u32 liveZ[kGroup + 4] = {};
    u32 liveZPass = 0;    // bit i: pixel i passed the depth test
    alignas(32) f32 gfx[kGroup + 4] = {}, gfy[kGroup + 4] = {};
    alignas(32) f32 gw[kGroup];
    alignas(32) s32 gu[kMaxStages][kGroup], gv[kMaxStages][kGroup];
    alignas(32) s32 giu[4][kGroup], giv[4][kGroup];  // the same for indirect stages
    // Indirect stages: their coordinate before the offset, and the offset (1/128 texel) per pixel.
    alignas(32) f32 gs[kMaxStages][kGroup], gt[kMaxStages][kGroup];
    alignas(32) s32 goff[kMaxStages][2][kGroup];
    bool anyInd = false;
    IndirectLanes indLanes[kMaxStages][2];  // per indirect stage, its offset's rows
    u32 offsetOnly = 0;  // bit st: the stage's offset replaces its coordinate on both axes
    for (u32 st = 0; st < numStages; ++st) {
        if (!plan.stages[st].ind) continue;
        anyInd = true;
        if (s.stages[st].indWrapS >= GX_ITW_0 && s.stages[st].indWrapT >= GX_ITW_0) offsetOnly |= 1u << st;
        const IndirectPlan ip = PlanIndirect(s, s.stages[st]);
        indLanes[st][0] = MakeIndirectLanes(ip, 0);
        indLanes[st][1] = MakeIndirectLanes(ip, 1);
    }
    alignas(32) s16 gras[2][kGroup][4];  // rasterised colours, r, g, b, a per pixel
    u32 nLive = 0;
    u32 prepared = 0;  // pixels of the group prepare() last worked out

    // The planes read F::kN pixels at a time, their A, B and C splatted once
    // per triangle: coef[group][lane] = {A, B, C}.
    constexpr u32 kGroups = 1 + 2 + kMaxTexGens;
    typename V::F::T coef[kGroups][4][3];
    for (u32 groups = plan.planeGroups; groups; groups &= groups - 1) {
        const u32 gi = u32(__builtin_ctz(groups));
        const f32* g = P + gi * kPlaneGroup;
        for (u32 k = 0; k < 4; ++k) {
            coef[gi][k][0] = V::F::Set1(g[k]);
            coef[gi][k][1] = V::F::Set1(g[4 + k]);
            coef[gi][k][2] = V::F::Set1(g[8 + k]);
        }
    }

    auto prepare = [&](u32 count) {
        prepared = count;
        using F = typename V::F;
        using FT = typename F::T;
        const FT one = F::Set1(1.0f), half = F::Set1(0.5f);
        // (C + A fx) + B fy, the general path's order.
        auto plane = [&](u32 group, u32 lane, FT fx, FT fy) {
            const FT* c = coef[group][lane];
            return F::Add(F::Add(c[2], F::Mul(c[0], fx)), F::Mul(c[1], fy));
        };
        // s / q and t / q where q is not zero, as the general path divides.
        auto project = [&](u32 group, FT fx, FT fy, FT w, FT& sc, FT& tc) {
            const FT q = F::Mul(plane(group, 2, fx, fy), w);
            const FT nz = F::NotZero(q);
            sc = F::Select(nz, F::Div(sc, q), sc);
            tc = F::Select(nz, F::Div(tc, q), tc);
        };
        // Texel coordinates: 1/256 texel from the first centre (bilinear) or texels.
        auto texels = [&](const FastStage& g, FT& sc, FT& tc) {
            const FT fW = F::Set1(g.fW), fH = F::Set1(g.fH);
            if (g.linear) {
                const FT k256 = F::Set1(256.0f);
                sc = F::Mul(F::Sub(F::Mul(sc, fW), half), k256);
                tc = F::Mul(F::Sub(F::Mul(tc, fH), half), k256);
            } else {
                sc = F::Mul(sc, fW);
                tc = F::Mul(tc, fH);
            }
        };
        FT indScale[4][2];  // the indirect coordinates' scales, once per group
        for (u32 j = 0; j < 4; ++j) {
            indScale[j][0] = F::Set1(1.0f / f32(1u << plan.indScale[j][0]));
            indScale[j][1] = F::Set1(1.0f / f32(1u << plan.indScale[j][1]));
        }
        for (u32 i = 0; i < count; i += F::kN) {
            const FT fx = F::Load(gfx + i), fy = F::Load(gfy + i);
            const FT w = F::Div(one, plane(0, 0, fx, fy));
            F::Store(gw + i, w);
            for (u32 ch = 0; ch < 2; ++ch) {
                if (!plan.usesColor[ch]) continue;
                FT c[4];
                // (C + A fx) + B fy, times w, plus a half: the general path's steps.
                for (u32 k = 0; k < 4; ++k) c[k] = F::Add(F::Mul(plane(1 + ch, k, fx, fy), w), half);
                F::StoreColors(c, gras[ch] + i);
            }
            for (u32 st = 0; st < numStages; ++st) {
                const FastStage& g = plan.stages[st];
                if (!g.tex || g.lod || g.texFrom != 0xFF || (offsetOnly >> st & 1)) continue;
                FT sc = F::Mul(plane(g.texGroup, 0, fx, fy), w);
                FT tc = F::Mul(plane(g.texGroup, 1, fx, fy), w);
                if (g.proj) project(g.texGroup, fx, fy, w, sc, tc);
                if (g.ind) {
                    // Offset once the indirect texels are read (below).
                    F::Store(gs[st] + i, sc);
                    F::Store(gt[st] + i, tc);
                    continue;
                }
                texels(g, sc, tc);
                F::FloorToInt(sc, gu[st] + i);
                F::FloorToInt(tc, gv[st] + i);
            }
            // Indirect stages' texel coordinates the same way, after their divisor.
            for (u32 j = 0; j < 4 && plan.indUsed; ++j) {
                const FastStage& im = plan.ind[j];
                if (!(plan.indUsed & (1u << j)) || !im.texels) continue;
                FT sc = F::Mul(plane(im.texGroup, 0, fx, fy), w);
                FT tc = F::Mul(plane(im.texGroup, 1, fx, fy), w);
                if (im.proj) project(im.texGroup, fx, fy, w, sc, tc);
                sc = F::Mul(sc, indScale[j][0]);
                tc = F::Mul(tc, indScale[j][1]);
                texels(im, sc, tc);
                F::FloorToInt(sc, giu[j] + i);
                F::FloorToInt(tc, giv[j] + i);
            }
        }
        if (!anyInd) return;
        // Every lane up to a whole register: those past count hold earlier pixels' values.
        const u32 lanes = (count + F::kN - 1) / F::kN * F::kN;
        // Per indirect stage, its texels (r, g, b, a by pixel); zero where
        // the stage reads no texture.
        alignas(32) s16 indTexels[4][kGroup][4];
        for (u32 j = 0; j < 4; ++j) {
            const FastStage& im = plan.ind[j];
            if (!(plan.indUsed & (1u << j)) || !im.texels) {
                if (plan.indRead & (1u << j)) std::memset(indTexels[j], 0, sizeof indTexels[j]);
                continue;
            }
            for (u32 i = 0; i < lanes; i += kPix) V::Store(indTexels[j][i], V::Fetch(im, giu[j] + i, giv[j] + i));
        }
        // Offsets in stage order, as the general path chains them (a stage
        // that is not indirect passes on zero).
        static const s32 kNoOffset[kGroup] = {};
        const s32* prevOff[2] = {kNoOffset, kNoOffset};
        for (u32 st = 0; st < numStages; ++st) {
            if (!plan.stages[st].ind) {
                prevOff[0] = prevOff[1] = kNoOffset;
                continue;
            }
            const s16(*tx)[4] = indTexels[s.stages[st].indStage & 3];
            const bool addPrev = s.stages[st].indAddPrev != 0;
            for (u32 r = 0; r < 2; ++r) {
                const s32* prev = addPrev ? prevOff[r] : kNoOffset;
                s32* out = goff[st][r];
                // The sum wraps as the general path's does.
                IndirectOffsets<(kPix >= 4)>(indLanes[st][r], tx, prev, out, lanes);  // four pixels a register: AVX2
                prevOff[r] = out;
            }
        }
        // The offset coordinates of stages sampled without a level of detail, F::kN lanes at once.
        for (u32 st = 0; st < numStages; ++st) {
            const FastStage& g = plan.stages[st];
            if (!g.tex || g.lod || !g.ind) continue;
            const TevStage& ts = s.stages[st];
            const FT fW = F::Set1(g.fW), fH = F::Set1(g.fH), k128 = F::Set1(1.0f / 128);
            // Both axes wrapped to zero: the coordinate was not worked out.
            const bool only = offsetOnly >> st & 1;
            // Power-of-two sizes: x / size is x times the exact reciprocal,
            // and bilinear's (x / size) size - 1/2 is x - 1/2 (x / size loses
            // bits only below 2^-116, where both are -1/2).
            const bool pow2 = IsPowerOfTwo(g.texW) && IsPowerOfTwo(g.texH);
            const bool undivided = pow2 && g.linear;
            const FT invW = F::Set1(1.0f / g.fW), invH = F::Set1(1.0f / g.fH);
            for (u32 i = 0; i < lanes; i += F::kN) {
                const FT ws = only ? F::Set1(0.0f) : F::IndirectWrap(F::Mul(F::Load(gs[st] + i), fW), ts.indWrapS);
                const FT wt = only ? F::Set1(0.0f) : F::IndirectWrap(F::Mul(F::Load(gt[st] + i), fH), ts.indWrapT);
                FT sc = F::Add(ws, F::Mul(F::FromInt(goff[st][0] + i), k128));
                FT tc = F::Add(wt, F::Mul(F::FromInt(goff[st][1] + i), k128));
                if (undivided) {
                    const FT k256 = F::Set1(256.0f);
                    sc = F::Mul(F::Sub(sc, half), k256);
                    tc = F::Mul(F::Sub(tc, half), k256);
                    F::FloorToInt(sc, gu[st] + i);
                    F::FloorToInt(tc, gv[st] + i);
                    continue;
                }
                sc = pow2 ? F::Mul(sc, invW) : F::Div(sc, fW);
                tc = pow2 ? F::Mul(tc, invH) : F::Div(tc, fH);
                texels(g, sc, tc);
                F::FloorToInt(sc, gu[st] + i);
                F::FloorToInt(tc, gv[st] + i);
            }
        }
    };

    // Texels of a stage sampled by its level of detail: a group at once where
    // LodSampler has the width, else pixel by pixel as the general path does.
    LodSampler<V::F::kN> lodSampler;
    auto lodTexels = [&](u32 st, const FastStage& g, u32 base, u32 n) {
        if constexpr (LodSampler<V::F::kN>::kOn) {
            return V::LoadPix(lodSampler.template Texels<kGroup>(s, st, g, P, gfx, gfy, gw, goff[st], base, prepared));
        }
        __m128i tx[kPix];
        for (u32 p = 0; p < kPix; ++p) tx[p] = zero128;
        const TevStage& ts = s.stages[st];
        const f32* ps = P + g.texGroup * kPlaneGroup;
        for (u32 p = 0; p < n; ++p) {
            const f32 w = gw[base + p];
            // value = (C + A * fx) + B * fy, the general path's order.
            const __m128 fxv = _mm_set1_ps(gfx[base + p]), fyv = _mm_set1_ps(gfy[base + p]);
            alignas(16) f32 lanes[4];
            _mm_store_ps(lanes, _mm_add_ps(_mm_add_ps(_mm_loadu_ps(ps + 8), _mm_mul_ps(_mm_loadu_ps(ps), fxv)),
                                           _mm_mul_ps(_mm_loadu_ps(ps + 4), fyv)));
            f32 sc = lanes[0] * w, tc = lanes[1] * w;
            if (g.proj) {
                const f32 q = lanes[2] * w;
                if (q != 0.0f) { sc /= q; tc /= q; }
            }
            const f32 lod = TexLod(ps, P, sc, tc, w, g.proj != 0, lanes[2], *s.maps[ts.texMap], s.mapObj[ts.texMap]);
            if (g.ind) {
                sc = (IndirectWrap(sc * g.fW, ts.indWrapS) + f32(goff[st][0][base + p]) * (1.0f / 128)) / g.fW;
                tc = (IndirectWrap(tc * g.fH, ts.indWrapT) + f32(goff[st][1][base + p]) * (1.0f / 128)) / g.fH;
            }
            alignas(16) s32 texel[4];
            Sample(*s.maps[ts.texMap], s.mapObj[ts.texMap], sc, tc, lod, texel);
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(texel));
            tx[p] = _mm_packs_epi32(v, v);
        }
        return V::Gather(tx);
    };

    // Start values of the registers some stage writes.
    u8 written[4];
    u32 numWritten = 0;
    for (u32 r = 0; r < 4; ++r) {
        if (plan.regsWritten & (1u << r)) written[numWritten++] = u8(r);
    }

    auto shade = [&](u32 base, u32 n) {
        T ras[2] = {zero, zero};
        for (u32 ch = 0; ch < 2; ++ch) {
            if (plan.usesColor[ch]) ras[ch] = V::Min(V::Max(V::LoadPix(gras[ch][base]), zero), c255);
        }
        for (u32 i = 0; i < numWritten; ++i) {
            const u32 r = written[i];
            file[r] = V::Lanes(plan.init[r]);
            file[4 + r] = V::Lanes(plan.init[4 + r]);
        }
        T raw[kMaxStages];  // texels of stages a later one reuses (texKeep), before any swap
        for (u32 st = 0; st < numStages; ++st) {
            const FastStage& g = plan.stages[st];
            if (g.tex) {
                // Every lane is fetched: those past n hold coordinates of earlier pixels.
                T both;
                if (g.texFrom != 0xFF) {
                    both = raw[g.texFrom];
                } else {
                    both = g.lod ? lodTexels(st, g, base, n) : V::Fetch(g, gu[st] + base, gv[st] + base);
                    if (g.texKeep) raw[st] = both;
                }
                if (!g.texSwapId) both = V::Swap(both, g.texSwap);
                file[kTex] = both;
                if (g.reads & (1u << kTexSplat)) file[kTexSplat] = V::Splat3(both);
            } else {
                file[kTex] = file[kTexSplat] = zero;
            }
            if (g.ras >= 0) {
                T rv = ras[g.ras];
                if (!g.rasSwapId) rv = V::Swap(rv, g.rasSwap);
                file[kRas] = rv;
                if (g.reads & (1u << kRasSplat)) file[kRasSplat] = V::Splat3(rv);
            } else {
                file[kRas] = file[kRasSplat] = zero;
            }
            if (g.reads & (1u << kKonst)) file[kKonst] = V::Lanes(g.konst);
            auto operand = [&](int k) {
                if (g.sameSrc & (1u << k)) return file[g.colorSrc[k]];
                return V::Or(V::And(file[g.colorSrc[k]], rgbMask), V::And(file[g.alphaSrc[k]], alphaMask));
            };
            // lerp(0, b, c) = (b cc + 128) >> 8, which is 0..255.
            auto lerp0 = [&](T b, T c) {
                if (g.clampBC) {
                    b = V::Min(V::Max(b, zero), c255);
                    c = V::Min(V::Max(c, zero), c255);
                }
                return V::Srli8(V::Add(V::Mullo(b, V::Add(c, V::Srli7(c))), V::Set1(128)));
            };
            T v;
            if (g.kind == kStageLerp) {
                // No sum, scale or clamp changes the lerp.
                v = lerp0(file[g.colorSrc[1]], file[g.colorSrc[2]]);
            } else if (g.kind == kStageLerpAdd) {
                // Times 2 and halved, d + lerp stays itself (at most 1278 in size).
                v = V::Add(operand(3), lerp0(operand(1), operand(2)));
                v = V::Min(V::Max(v, V::Lanes(g.lo)), V::Lanes(g.hi));
            } else if (g.kind == kStageD) {
                // The lerp of zeros is 0; times 2 and halved, d stays d.
                v = V::Min(V::Max(operand(3), V::Lanes(g.lo)), V::Lanes(g.hi));
            } else {
                const T a = V::Min(V::Max(operand(0), zero), c255);
                const T b = V::Min(V::Max(operand(1), zero), c255);
                const T c = V::Min(V::Max(operand(2), zero), c255);
                const T d = operand(3);
                const T cc = V::Add(c, V::Srli7(c));
                T l = V::Add(V::Mullo(a, V::Sub(V::Set1(256), cc)), V::Mullo(b, cc));
                l = V::Srli8(V::Add(l, V::Set1(128)));
                const T neg = V::Lanes(g.neg);
                l = V::Sub(V::Xor(l, neg), neg);
                v = V::Add(V::Add(d, l), V::Lanes(g.bias));
                v = V::Srai1(V::Mullo(v, V::Lanes(g.mul)));
                v = V::Min(V::Max(v, V::Lanes(g.lo)), V::Lanes(g.hi));
            }
            if (g.colorReg == g.alphaReg) {
                file[kRegs + g.colorReg] = v;
            } else {
                T& cr = file[kRegs + g.colorReg];
                cr = V::Or(V::And(cr, alphaMask), V::And(v, rgbMask));
                T& ar = file[kRegs + g.alphaReg];
                ar = V::Or(V::And(ar, rgbMask), V::And(v, alphaMask));
            }
            // A register's splat is only read as a colour operand of a later stage.
            if (g.splatNeeded & (1u << g.colorReg)) file[kRegSplat + g.colorReg] = V::Splat3(file[kRegs + g.colorReg]);
            if (g.splatNeeded & (1u << g.alphaReg)) file[kRegSplat + g.alphaReg] = V::Splat3(file[kRegs + g.alphaReg]);
        }
        T res = V::Min(V::Max(file[kRegs], zero), c255);
        // Fog: (c (256 - f) + fog f + 128) >> 8 on r, g, b, which stays below
        // 2^16 for weights 0..256; other weights (depths out of range) go the
        // general path's way, pixel by pixel, below.
        bool fogSlow = false;
        if (plan.fog) {
            // Per pixel (256 - f, 256 - f, 256 - f, 256) and (f, f, f, 0):
            // all lanes at once where V has the steps, else pixel by pixel.
            T keepV, addV;
            bool lanes = false;
            if constexpr (V::kFogLanes) lanes = V::FogWeights(s, t, livePos + base, n, keepV, addV, fogSlow);
            if (!lanes) {
                alignas(64) s16 keep[kPix][4], add[kPix][4];
                for (u32 p = 0; p < kPix; ++p) {
                    const u32 pos = livePos[base + std::min(p, n - 1)];
                    const s32 py = s32(pos / kEfbWidth);
                    const s32 f8 = FogWeight(s, PixelDepth(t.zA, t.zB * (f64(py) + 0.5) + t.zC, s32(pos % kEfbWidth)));
                    fogSlow = fogSlow || f8 < 0 || f8 > 256;
                    keep[p][0] = keep[p][1] = keep[p][2] = s16(256 - f8);
                    keep[p][3] = 256;
                    add[p][0] = add[p][1] = add[p][2] = s16(f8);
                    add[p][3] = 0;
                }
                keepV = V::LoadPix(keep[0]);
                addV = V::LoadPix(add[0]);
            }
            if (!fogSlow) {
                res = V::Srli8(V::Add(V::Add(V::Mullo(res, keepV), V::Mullo(fogColor, addV)), V::Set1(128)));
            }
        }
        // The pixels lie side by side in one row: their words are read and written at once.
        const bool run = n == kPix && livePos[base + kPix - 1] - livePos[base] == kPix - 1;
        T src = res;  // what is written (blended or not)
        const bool inlineBlend = plan.alphaBlend || plan.addBlend;
        if (inlineBlend && !fogSlow) {
            // BlendPixel's (src a + dst (255 - a) + 127) / 255 per channel: the
            // sum stays below 65153, so it fits 16 unsigned bits, and there
            // x / 255 == (x * 32897) >> 23.
            T dst;
            if (run) {
                dst = V::Unpack(color + livePos[base]);
            } else {
                u32 words[kPix] = {};
                for (u32 p = 0; p < n; ++p) words[p] = color[livePos[base + p]];
                dst = V::Unpack(words);
            }
            if (plan.addBlend) {
                // Both 0..255: the sum fits, clamped as BlendPixel clamps it.
                src = V::Min(V::Add(res, dst), c255);
            } else {
                const T a = V::Splat3(res);
                T v = V::Add(V::Add(V::Mullo(res, a), V::Mullo(dst, V::Sub(c255, a))), V::Set1(127));
                src = V::Srli7(V::MulhiU(v, V::Set1(s16(32897))));
            }
        }
        if (early && plan.storeWhole && (plan.plainWrite || inlineBlend) && !fogSlow) {
            // Every alpha passes, and QuantizeColor of RGB8 under a full mask is the word with alpha 255.
            const T word = V::Or(src, V::And(alphaMask, c255));
            if (run) {
                V::Pack(word, color + livePos[base]);
            } else {
                u32 words[kPix];
                V::Pack(word, words);
                for (u32 p = 0; p < n; ++p) color[livePos[base + p]] = words[p];
            }
            m.clearIn += n;
            return;
        }
        if (early && plan.alphaAlways && (plan.plainWrite || inlineBlend) && !fogSlow) {
            // Every alpha passes: the format's quantisation and the masks on
            // whole runs of words, without a test per pixel.
            u32 words[kPix];
            V::Pack(src, words);
            const u32 keep = ~plan.writeMask, mask = plan.writeMask;
            if (run) {
                u32* d = color + livePos[base];
                for (u32 p = 0; p < kPix; ++p) d[p] = (d[p] & keep) | (Rasterizer::QuantizeColor(words[p], pixelFmt) & mask);
            } else {
                for (u32 p = 0; p < n; ++p) {
                    u32& d = color[livePos[base + p]];
                    d = (d & keep) | (Rasterizer::QuantizeColor(words[p], pixelFmt) & mask);
                }
            }
            m.clearIn += n;
            return;
        }
        u32 out[kPix], blended[kPix];
        V::Pack(res, out);
        V::Pack(src, blended);
        if (early && (plan.plainWrite || inlineBlend) && !fogSlow) {
            // The usual case: only the alpha test is left.
            const u32* src = plan.plainWrite ? out : blended;
            const u32 keep = ~plan.writeMask;
            for (u32 p = 0; p < n; ++p) {
                if (!plan.alphaPass[out[p] >> 24]) continue;
                ++m.clearIn;
                u32& d = color[livePos[base + p]];
                d = (d & keep) | (Rasterizer::QuantizeColor(src[p], pixelFmt) & plan.writeMask);
            }
            return;
        }
        for (u32 p = 0; p < n; ++p) {
            const u32 pos = livePos[base + p];
            const u32 packed = out[p];
            if (!plan.alphaPass[packed >> 24]) continue;
            if (!early) {
                ++m.bottomIn;
                if (!(liveZPass & (1u << (base + p)))) continue;
                ++m.bottomOut;
                if (zWrite) depth[pos] = liveZ[base + p];
            }
            ++m.clearIn;
            u32* dstp = color + pos;
            if (fogSlow) {
                // Fogged after the tests, before blending, as the general path does.
                s32 o[4] = {s32(packed & 255), s32((packed >> 8) & 255), s32((packed >> 16) & 255), s32(packed >> 24)};
                const s32 px = s32(pos % kEfbWidth), py = s32(pos / kEfbWidth);
                ApplyFog(s, PixelDepth(t.zA, t.zB * (f64(py) + 0.5) + t.zC, px), o);
                *dstp = BlendPixel(s, o, *dstp, px, py);
            } else if (plan.plainWrite) {
                const u32 q = Rasterizer::QuantizeColor(packed, pixelFmt);
                *dstp = (*dstp & ~plan.writeMask) | (q & plan.writeMask);
            } else if (inlineBlend) {
                const u32 q = Rasterizer::QuantizeColor(blended[p], pixelFmt);
                *dstp = (*dstp & ~plan.writeMask) | (q & plan.writeMask);
            } else {
                const s32 o[4] = {s32(packed & 255), s32((packed >> 8) & 255), s32((packed >> 16) & 255),
                                  s32(packed >> 24)};
                *dstp = BlendPixel(s, o, *dstp, s32(pos % kEfbWidth), s32(pos / kEfbWidth));
            }
        }
    };

    // A row's covered pixels are one run (the edge values are linear in x).
    // Narrow triangles, the usual small ones, find it from a mask of the
    // three edges' signs at up to 16 pixels at once, in 32 bits where every
    // edge value within the bounds fits; wider ones by division.
    const s32 span = t.maxX - t.minX;
    bool narrow = span < 16;
    __m128i edgeOff[3][4];  // stepX * (4 c + lane), wrapping past the bounds (those lanes are masked)
    const u32 spanMask = span < 16 ? (2u << span) - 1 : 0;
    const u32 spanChunks = u32(span) / 4 + 1;
    if (narrow) {
        const s64 r[3] = {r0, r1, r2};
        for (int i = 0; i < 3; ++i) {
            // |e| at any pixel of the bounds is at most this (the edge is linear).
            const s64 bound = std::abs(r[i]) + std::abs(t.stepX[i]) * span + std::abs(t.stepY[i]) * (y1 - y0);
            narrow = narrow && bound < (s64(1) << 30);
            // Wrapping u32 steps: lanes past the bounds may overflow, and are masked.
            const u32 sx = u32(u64(t.stepX[i]));
            __m128i off = _mm_setr_epi32(0, s32(sx), s32(2 * sx), s32(3 * sx));
            const __m128i four = _mm_set1_epi32(s32(4 * sx));
            for (u32 c = 0; c < spanChunks; ++c, off = _mm_add_epi32(off, four)) edgeOff[i][c] = off;
        }
    }
    const __m128i zMask = _mm_set1_epi32(s32(Rasterizer::QuantizeDepth(0xFFFFFFu, pixelFmt)));
    const __m128 refX = _mm_set1_ps(t.refX);
    for (s32 y = y0; y <= y1; ++y, r0 += t.stepY[0], r1 += t.stepY[1], r2 += t.stepY[2]) {
        s32 x0 = t.minX, x1 = t.maxX;
        if (narrow) {
            const __m128i e0 = _mm_set1_epi32(s32(r0)), e1 = _mm_set1_epi32(s32(r1)), e2 = _mm_set1_epi32(s32(r2));
            u32 outside = 0;  // bit k: pixel minX + k has an edge value below zero
            for (u32 c = 0; c < spanChunks; ++c) {
                const __m128i any = _mm_or_si128(
                    _mm_or_si128(_mm_add_epi32(e0, edgeOff[0][c]), _mm_add_epi32(e1, edgeOff[1][c])),
                    _mm_add_epi32(e2, edgeOff[2][c]));
                outside |= u32(_mm_movemask_ps(_mm_castsi128_ps(any))) << (4 * c);
            }
            const u32 inside = ~outside & spanMask;
            if (!inside) continue;
            x0 = t.minX + s32(__builtin_ctz(inside));
            x1 = t.minX + 31 - s32(__builtin_clz(inside));
        } else if (!CoveredRun(t, r0, r1, r2, x0, x1)) {
            continue;
        }
        const u32 rowPos = u32(y) * kEfbWidth;
        u32* zrow = depth + rowPos;
        const f32 fy = f32(y) + 0.5f - t.refY;
        const f64 zRow = t.zB * (f64(y) + 0.5) + t.zC;
        const __m128 fxLast = _mm_set1_ps(f32(x1) + 0.5f - t.refX);
        for (s32 x = x0; x <= x1; x += 4) {
            // Four pixels' depths as the general path works them out, lane by lane.
            const u32 count = u32(std::min(4, x1 - x + 1));
            const __m128i xs = _mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0));
            const __m128i z = _mm_and_si128(V::Depth4(xs, t.zA, zRow), zMask);
            alignas(16) u32 zl[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(zl), z);
            __m128i zOld;
            // Past the run, still this row's pixels: this band's thread alone touches them.
            const bool whole = count == 4 || x + 4 <= s32(kEfbWidth);
            if (whole) {
                zOld = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zrow + x));
            } else {
                // At the right edge: the run's last depth repeated (lanes past it are not covered).
                auto old = [&](s32 k) { return s32(zrow[std::min(x + k, x1)]); };
                zOld = _mm_setr_epi32(old(0), old(1), old(2), old(3));
            }
            const u32 covered = (1u << count) - 1;
            const u32 passBits =
                zTest ? u32(_mm_movemask_ps(_mm_castsi128_ps(DepthPass(zFunc, z, zOld)))) & covered : covered;
            u32 bits = covered;
            if (early) {
                m.topIn += count;
                m.topOut += u32(__builtin_popcount(passBits));
                bits = passBits;
                if (zWrite && passBits) {
                    if (whole) {
                        // Lanes that did not pass (or lie past the run) get their own depth back.
                        const __m128i keep = _mm_cmpeq_epi32(
                            _mm_and_si128(_mm_set1_epi32(s32(passBits)), _mm_set_epi32(8, 4, 2, 1)),
                            _mm_setzero_si128());
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(zrow + x),
                                         _mm_or_si128(_mm_and_si128(keep, zOld), _mm_andnot_si128(keep, z)));
                    } else {
                        for (u32 k = 0; k < count; ++k) {
                            if (passBits & (1u << k)) zrow[x + s32(k)] = zl[k];
                        }
                    }
                }
            }
            if ((bits & (bits + 1)) == 0) {
                // The first pixels of the four (all of them, or the run's
                // end), each as the loop below would add it; lanes past them
                // repeat the run's last x, so that they stay inside the
                // triangle's bounds, and are overwritten by the next pixels.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(livePos + nLive),
                                 _mm_add_epi32(_mm_set1_epi32(s32(rowPos)), xs));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(liveZ + nLive), z);
                if (!early) liveZPass = (liveZPass & ~(15u << nLive)) | (passBits & 15) << nLive;
                const __m128 fx = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(xs), _mm_set1_ps(0.5f)), refX);
                _mm_storeu_ps(gfx + nLive, _mm_min_ps(fx, fxLast));
                _mm_storeu_ps(gfy + nLive, _mm_set1_ps(fy));
                nLive += u32(__builtin_popcount(bits));
            } else {
                while (bits) {
                    const u32 k = u32(__builtin_ctz(bits));
                    bits &= bits - 1;
                    livePos[nLive] = rowPos + u32(x) + k;
                    liveZ[nLive] = zl[k];
                    // Only a late depth test reads it: early, every live pixel passed.
                    if (!early) liveZPass = (liveZPass & ~(1u << nLive)) | ((passBits >> k) & 1) << nLive;
                    gfx[nLive] = f32(x + s32(k)) + 0.5f - t.refX;
                    gfy[nLive] = fy;
                    ++nLive;
                }
            }
            if (nLive >= kGroup) {
                prepare(kGroup);
                for (u32 i = 0; i < kGroup; i += kPix) shade(i, kPix);
                // Up to three pixels past the group start the next one.
                nLive -= kGroup;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(livePos),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(livePos + kGroup)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(liveZ),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(liveZ + kGroup)));
                _mm_store_ps(gfx, _mm_loadu_ps(gfx + kGroup));
                _mm_store_ps(gfy, _mm_loadu_ps(gfy + kGroup));
                liveZPass >>= kGroup;
            }
        }
    }
    if (nLive) {
        prepare(nLive);  // lanes past nLive (up to a multiple of F::kN) hold earlier pixels' values, which are unused
        for (u32 i = 0; i < nLive; i += kPix) shade(i, std::min<u32>(kPix, nLive - i));
    }
    metrics.topIn += m.topIn;
    metrics.topOut += m.topOut;
    metrics.bottomIn += m.bottomIn;
    metrics.bottomOut += m.bottomOut;
    metrics.clearIn += m.clearIn;
}

}  // namespace

}  // namespace gxi
