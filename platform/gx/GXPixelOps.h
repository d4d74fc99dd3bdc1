#pragma once
// Per-pixel operations shared by the general and the fast pixel paths, so the
// two stay the same to the bit.
#include "platform/gx/GXContext.h"

#include <algorithm>
#include <cmath>

namespace gxi {

inline bool Compare(u32 func, s32 a, s32 b) {
    switch (func) {
    case GX_NEVER: return false;
    case GX_LESS: return a < b;
    case GX_EQUAL: return a == b;
    case GX_LEQUAL: return a <= b;
    case GX_GREATER: return a > b;
    case GX_NEQUAL: return a != b;
    case GX_GEQUAL: return a >= b;
    default: return true;
    }
}

inline s32 WrapCoord(s32 i, s32 n, u32 mode) {
    if (u32(i) < u32(n)) return i;
    if (mode == GX_CLAMP) return i < 0 ? 0 : n - 1;
    if (mode == GX_REPEAT && (n & (n - 1)) == 0) return i & (n - 1);
    if (mode == GX_MIRROR) {
        const s32 period = 2 * n;
        s32 m = i % period;
        if (m < 0) m += period;
        return m < n ? m : period - 1 - m;
    }
    s32 m = i % n;
    return m < 0 ? m + n : m;
}

// Offset of a stage from its indirect texel: matrix x (s, t, u) x 2^exp, in
// 1/128 texel; s, t, u are the texel's alpha, blue and green, biased by -128.
inline void IndirectOffset(const RasterState& s, const TevStage& g, const s32 texel[4], s32 off[2]) {
    s32 v[3] = {texel[3], texel[2], texel[1]};
    for (int k = 0; k < 3; ++k) {
        if (g.indBias & (1u << k)) v[k] -= 128;
    }
    if (g.indMtx < GX_ITM_0 || g.indMtx > GX_ITM_2) return;
    const u32 m = g.indMtx - GX_ITM_0;
    const s32 e = std::min<s32>(s.indExp[m], 30);
    for (int r = 0; r < 2; ++r) {
        const s32* row = s.indMtx[m][r];
        s64 acc = (s64(row[0]) * v[0] + s64(row[1]) * v[1] + s64(row[2]) * v[2]) >> 3;
        acc = e >= 0 ? acc * (s64(1) << e) : acc >> -e;
        off[r] = s32(std::clamp<s64>(acc, -(s64(1) << 30), s64(1) << 30));
    }
}

// IndirectOffset for many pixels: the stage's set-up worked out once, then
// one row of the offset per call, in 32 bits (the matrix sum stays below
// 2^20, and 2^e x acc is clamped as acc clamped to 2^(30 - e)), so loops of
// it vectorise. The same values as IndirectOffset.
struct IndirectPlan {
    s32 bias[3];      // subtracted from s, t, u
    s32 row[2][3];    // all zero without a matrix
    s32 shiftLeft, shiftRight, limit;
    bool addPrev;
};

inline IndirectPlan PlanIndirect(const RasterState& s, const TevStage& g) {
    IndirectPlan p{};
    for (int k = 0; k < 3; ++k) p.bias[k] = (g.indBias & (1u << k)) ? 128 : 0;
    p.addPrev = g.indAddPrev != 0;
    p.limit = 1 << 30;
    if (g.indMtx < GX_ITM_0 || g.indMtx > GX_ITM_2) return p;
    const u32 m = g.indMtx - GX_ITM_0;
    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < 3; ++k) p.row[r][k] = s.indMtx[m][r][k];
    }
    const s32 e = std::min<s32>(s.indExp[m], 30);
    p.shiftLeft = e > 0 ? e : 0;
    p.shiftRight = e < 0 ? -e : 0;
    p.limit = s32(1) << (30 - p.shiftLeft);
    return p;
}

inline s32 IndirectOffsetLane(const IndirectPlan& p, u32 r, s32 s, s32 t, s32 u) {
    const s32 acc = (p.row[r][0] * (s - p.bias[0]) + p.row[r][1] * (t - p.bias[1]) + p.row[r][2] * (u - p.bias[2])) >> 3;
    return s32(u32(std::clamp(acc >> p.shiftRight, -p.limit, p.limit)) << p.shiftLeft);
}

// A coordinate in texels wrapped by an indirect stage's wrap setting.
inline f32 IndirectWrap(f32 v, u32 wrap) {
    if (wrap == GX_ITW_OFF) return v;
    if (wrap >= GX_ITW_0) return 0.0f;
    const f32 size = f32(256u >> (wrap - GX_ITW_256));
    return v - std::floor(v / size) * size;
}

// A triangle's depth at pixel (x, y) before quantising, clamped to 0 .. 16777215;
// zRow = zB * (y + 0.5) + zC.
inline f64 PixelDepth(f64 zA, f64 zRow, s32 x) {
    const f64 zf = zA * (f64(x) + 0.5) + zRow;
    return zf < 0 ? 0 : (zf > 16777215.0 ? 16777215.0 : zf);
}

// The fog's weight (0 .. 256, for any fog range) at depth zf (PixelDepth).
inline s32 FogWeight(const RasterState& s, f64 zf) {
    const f32 zs = f32(zf / 16777215.0);
    f32 ze;
    if (s.fogType >= GX_FOG_ORTHO_LIN) {
        ze = s.fogA * zs - s.fogC;
    } else {
        const f32 den = s.fogB - zs;
        ze = den > 0 ? s.fogA / den - s.fogC : 1.0f;
    }
    // A fog range of NaN or infinities (from data) gives a NaN distance,
    // which std::clamp would keep: it reads as no fog, so the weight stays 0 .. 256.
    ze = ze > 0.0f ? std::min(ze, 1.0f) : 0.0f;
    f32 f;
    switch (s.fogType & 7) {
    case 4: f = 1.0f - std::exp2(-8.0f * ze); break;
    case 5: f = 1.0f - std::exp2(-8.0f * ze * ze); break;
    case 6: f = std::exp2(-8.0f * (1.0f - ze)); break;
    case 7: f = std::exp2(-8.0f * (1.0f - ze) * (1.0f - ze)); break;
    default: f = ze; break;
    }
    return s32(f * 256.0f + 0.5f);
}

// Fogs the colour out (r, g, b) of a pixel at depth zf (PixelDepth) with the state's fog.
inline void ApplyFog(const RasterState& s, f64 zf, s32 out[3]) {
    const s32 f8 = FogWeight(s, zf);
    const u8 fc[3] = {s.fogColor.r, s.fogColor.g, s.fogColor.b};
    for (int k = 0; k < 3; ++k) out[k] = (out[k] * (256 - f8) + fc[k] * f8 + 128) >> 8;
}

// Texel (r, g, b, a) of tex at (s, t) for level of detail lod (< 0: none).
void Sample(const DecodedTexture& tex, const TexObjData& o, f32 s, f32 t, f32 lod, s32 out[4]);
// Level of detail at a pixel: ps is the coordinate's plane group, P that of
// 1 / w; sc, tc the coordinate there, w = 1 / (1 / w), qw its q before the
// divide (projected coordinates only).
f32 TexLod(const f32* ps, const f32* P, f32 sc, f32 tc, f32 w, bool proj, f32 qw, const DecodedTexture& tex,
           const TexObjData& o);

// Blends a shaded pixel (r, g, b, a in 0..255) into the frame buffer word dst
// at (x, y) and returns the new word: blending, dithering, the pixel format's
// quantisation and the update masks.
u32 BlendPixel(const RasterState& s, const s32 out[4], u32 dst, s32 x, s32 y);

}  // namespace gxi
