#include "platform/gx/GXRaster.h"
#include "platform/gx/GXLodLog2.h"
#include "platform/gx/GXPixelOps.h"
#include "platform/gx/GXTexFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace gxi {

namespace {

constexpr s32 kSub = 16;      // sub-pixel steps per pixel

// s64(std::floor(x)) without the library call, where that is defined;
// beyond the s64 range the nearest end, NaN 0.
inline s64 FloorToS64(f64 x) {
    if (x >= -1e15 && x <= 1e15) {
        const s64 i = s64(x);
        return f64(i) > x ? i - 1 : i;
    }
    if (x >= -9223372036854775808.0 && x < 9223372036854775808.0) return s64(std::floor(x));
    if (x != x) return 0;
    return x < 0.0 ? INT64_MIN : INT64_MAX;
}

inline s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline u32 Fetch(const DecodedTexture::Level& lv, s32 x, s32 y, u32 ws, u32 wt) {
    x = WrapCoord(x, s32(lv.w), ws);
    y = WrapCoord(y, s32(lv.h), wt);
    return lv.texels[size_t(y) * lv.w + size_t(x)];
}

// s32(std::floor(x)) without the library call, where that is defined;
// beyond the s32 range the nearest end, and NaN (a texture coordinate
// nothing defines) 0.
inline s32 FloorToS32(f32 x) {
    if (x >= -1e9f && x <= 1e9f) {
        const s32 i = s32(x);
        return f32(i) > x ? i - 1 : i;
    }
    if (x >= -2147483648.0f && x < 2147483648.0f) return s32(std::floor(x));
    if (x != x) return 0;
    return x < 0.0f ? INT32_MIN : INT32_MAX;
}

// r, g, b, a of one level at (s, t) as floats, in register lanes.
__m128 SampleLevel(const DecodedTexture::Level& lv, const TexObjData& o, f32 s, f32 t, bool linear) {
    const __m128i zero = _mm_setzero_si128();
    if (!linear) {
        const u32 c = Fetch(lv, FloorToS32(s * f32(lv.w)), FloorToS32(t * f32(lv.h)), o.wrapS, o.wrapT);
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(c)), zero), zero));
    }
    // Bilinear weights in 1/256 steps.
    const s32 u = FloorToS32((s * f32(lv.w) - 0.5f) * 256.0f);
    const s32 v = FloorToS32((t * f32(lv.h) - 0.5f) * 256.0f);
    const s32 x0 = u >> 8, y0 = v >> 8;
    const u32 ax = u32(u & 255), ay = u32(v & 255);
    // Each row and column wrapped once (WrapCoord leaves those inside alone).
    const u32 xa = u32(WrapCoord(x0, s32(lv.w), o.wrapS)), xb = u32(WrapCoord(x0 + 1, s32(lv.w), o.wrapS));
    const u32* r0 = lv.texels.data() + size_t(WrapCoord(y0, s32(lv.h), o.wrapT)) * lv.w;
    const u32* r1 = lv.texels.data() + size_t(WrapCoord(y0 + 1, s32(lv.h), o.wrapT)) * lv.w;
    const u32 c00 = r0[xa], c10 = r0[xb], c01 = r1[xa], c11 = r1[xb];
    // The sum c00 w00 + c10 w10 + c01 w01 + c11 w11 (w00 = (256 - ax)(256 - ay), ...)
    // as rows weighted by x in integers, then by y in floats: every partial
    // sum stays below 2^24, so each step is exact.
    const __m128i wx = _mm_set1_epi32(s32(ax << 16 | (256 - ax)));
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(c00)), _mm_cvtsi32_si128(s32(c10))), zero);
    const __m128i bot = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(c01)), _mm_cvtsi32_si128(s32(c11))), zero);
    const __m128 h0 = _mm_cvtepi32_ps(_mm_madd_epi16(top, wx));
    const __m128 h1 = _mm_cvtepi32_ps(_mm_madd_epi16(bot, wx));
    const __m128 sum = _mm_add_ps(_mm_mul_ps(h0, _mm_set1_ps(f32(256 - ay))), _mm_mul_ps(h1, _mm_set1_ps(f32(ay))));
    return _mm_mul_ps(sum, _mm_set1_ps(1.0f / 65536.0f));
}

}  // namespace

// lod < 0 means "not computed": magnification filter on level 0 when the
// filters agree, else the minification filter's level-0 behaviour.
void Sample(const DecodedTexture& tex, const TexObjData& o, f32 s, f32 t, f32 lod, s32 out[4]) {
    __m128 c;
    const bool mag = lod <= 0.0f;
    u32 filter = mag ? o.magFilter : o.minFilter;
    if (mag || !o.mipmap || tex.levels.size() == 1 || filter <= GX_LINEAR) {
        const bool linear = mag ? (o.magFilter == GX_LINEAR)
                                : (filter == GX_LINEAR || filter == GX_LIN_MIP_NEAR || filter == GX_LIN_MIP_LIN);
        c = SampleLevel(tex.levels[0], o, s, t, linear);
    } else {
        const f32 maxLevel = f32(tex.levels.size() - 1);
        lod = std::clamp(lod, f32(o.minLod) / 256.0f, std::min(f32(o.maxLod) / 256.0f, maxLevel));
        if (lod < 0) lod = 0;
        const bool linear = filter == GX_LIN_MIP_NEAR || filter == GX_LIN_MIP_LIN;
        if (filter == GX_NEAR_MIP_NEAR || filter == GX_LIN_MIP_NEAR) {
            const u32 level = std::min(u32(lod + 0.5f), u32(maxLevel));
            c = SampleLevel(tex.levels[level], o, s, t, linear);
        } else {
            const u32 l0 = std::min(u32(lod), u32(maxLevel));
            const u32 l1 = std::min(l0 + 1, u32(maxLevel));
            const f32 f = lod - f32(l0);
            const __m128 c0 = SampleLevel(tex.levels[l0], o, s, t, linear);
            const __m128 c1 = SampleLevel(tex.levels[l1], o, s, t, linear);
            c = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(1 - f)), _mm_mul_ps(c1, _mm_set1_ps(f)));
        }
    }
    // s32(c + 0.5) per channel (all of them 0 .. 255.5).
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(_mm_add_ps(c, _mm_set1_ps(0.5f))));
}

f32 TexLod(const f32* ps, const f32* P, f32 sc, f32 tc, f32 w, bool proj, f32 qw, const DecodedTexture& tex,
           const TexObjData& o) {
    // Screen derivatives of the texel coordinates.
    f32 dsdx, dtdx, dsdy, dtdy;
    if (!proj) {
        dsdx = w * (ps[0] - sc * P[0]);
        dtdx = w * (ps[1] - tc * P[0]);
        dsdy = w * (ps[4] - sc * P[4]);
        dtdy = w * (ps[5] - tc * P[4]);
    } else {
        const f32 iq = qw != 0.0f ? 1.0f / qw : 0.0f;
        dsdx = iq * (ps[0] - sc * ps[2]);
        dtdx = iq * (ps[1] - tc * ps[2]);
        dsdy = iq * (ps[4] - sc * ps[6]);
        dtdy = iq * (ps[5] - tc * ps[6]);
    }
    const f32 W = f32(tex.levels[0].w), H = f32(tex.levels[0].h);
    const f32 rx = (dsdx * W) * (dsdx * W) + (dtdx * H) * (dtdx * H);
    const f32 ry = (dsdy * W) * (dsdy * W) + (dtdy * H) * (dtdy * H);
    const f32 rho2 = std::max(rx, ry);
    f32 lod = rho2 > 0 ? 0.5f * LodLog2(rho2) : -16.0f;
    lod += f32(o.lodBias) / 256.0f;
    if (lod <= 0.0f) lod = 0.0f;  // magnification
    else if (lod < 1e-6f) lod = 1e-6f;
    return lod;
}

namespace {

constexpr u8 kKonstFraction[8] = {255, 224, 192, 160, 128, 96, 64, 32};

inline void Konst(const RasterState& s, u32 sel, s32 out[3]) {
    if (sel < 8) {
        out[0] = out[1] = out[2] = kKonstFraction[sel];
    } else if (sel >= 0x0C && sel <= 0x0F) {
        const u8* k = s.konst[sel - 0x0C];
        out[0] = k[0]; out[1] = k[1]; out[2] = k[2];
    } else if (sel >= 0x10) {
        const u32 ch = (sel - 0x10) / 4, id = (sel - 0x10) % 4;
        out[0] = out[1] = out[2] = s.konst[id][ch];
    } else {
        out[0] = out[1] = out[2] = 0;
    }
}

inline s32 KonstAlpha(const RasterState& s, u32 sel) {
    if (sel < 8) return kKonstFraction[sel];
    if (sel >= 0x10) return s.konst[(sel - 0x10) % 4][(sel - 0x10) / 4];
    return 0;
}

inline s32 Clamp8(s32 v) { return Clamp(v, 0, 255); }

inline s32 Lerp(s32 a, s32 b, s32 c) {
    const s32 cc = c + (c >> 7);
    return (a * (256 - cc) + b * cc + 128) >> 8;
}

inline s32 ApplyBiasScale(s32 v, u32 bias, u32 scale) {
    if (bias == GX_TB_ADDHALF) v += 128;
    else if (bias == GX_TB_SUBHALF) v -= 128;
    switch (scale) {
    case GX_CS_SCALE_2: return v * 2;
    case GX_CS_SCALE_4: return v * 4;
    case GX_CS_DIVIDE_2: return v >> 1;
    default: return v;
    }
}

inline bool CompareScalar(u32 op, const s32 a[3], const s32 b[3]) {
    const u32 kind = (op - 8) / 2;  // 0 R8, 1 GR16, 2 BGR24
    const bool eq = (op & 1) != 0;
    u32 va = u32(Clamp8(a[0])), vb = u32(Clamp8(b[0]));
    if (kind >= 1) { va |= u32(Clamp8(a[1])) << 8; vb |= u32(Clamp8(b[1])) << 8; }
    if (kind >= 2) { va |= u32(Clamp8(a[2])) << 16; vb |= u32(Clamp8(b[2])) << 16; }
    return eq ? va == vb : va > vb;
}

struct TevInputs {
    s32 tex[4];
    s32 ras[4];
};

inline void ColorArg(u32 arg, const s32 reg[4][4], const TevInputs& in, const s32 konst[3],
                     s32 out[3]) {
    switch (arg) {
    case GX_CC_CPREV: case GX_CC_C0: case GX_CC_C1: case GX_CC_C2: {
        const s32* r = reg[arg / 2];
        out[0] = r[0]; out[1] = r[1]; out[2] = r[2];
        return;
    }
    case GX_CC_APREV: case GX_CC_A0: case GX_CC_A1: case GX_CC_A2:
        out[0] = out[1] = out[2] = reg[arg / 2][3];
        return;
    case GX_CC_TEXC: out[0] = in.tex[0]; out[1] = in.tex[1]; out[2] = in.tex[2]; return;
    case GX_CC_TEXA: out[0] = out[1] = out[2] = in.tex[3]; return;
    case GX_CC_RASC: out[0] = in.ras[0]; out[1] = in.ras[1]; out[2] = in.ras[2]; return;
    case GX_CC_RASA: out[0] = out[1] = out[2] = in.ras[3]; return;
    case GX_CC_ONE: out[0] = out[1] = out[2] = 255; return;
    case GX_CC_HALF: out[0] = out[1] = out[2] = 128; return;
    case GX_CC_KONST: out[0] = konst[0]; out[1] = konst[1]; out[2] = konst[2]; return;
    default: out[0] = out[1] = out[2] = 0; return;
    }
}

inline s32 AlphaArg(u32 arg, const s32 reg[4][4], const TevInputs& in, s32 konst) {
    switch (arg) {
    case GX_CA_APREV: return reg[0][3];
    case GX_CA_A0: return reg[1][3];
    case GX_CA_A1: return reg[2][3];
    case GX_CA_A2: return reg[3][3];
    case GX_CA_TEXA: return in.tex[3];
    case GX_CA_RASA: return in.ras[3];
    case GX_CA_KONST: return konst;
    default: return 0;
    }
}

inline void Swap(const u8 table[4], const s32 in[4], s32 out[4]) {
    out[0] = in[table[0]];
    out[1] = in[table[1]];
    out[2] = in[table[2]];
    out[3] = in[table[3]];
}

constexpr s32 kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Texel of indirect stage j at the pixel (fx, fy from the plane origin, w = 1 / invW).
void IndirectTexel(const RasterState& s, const f32* P, u32 texBase, u32 j, f32 fx, f32 fy, f32 w, s32 out[4]) {
    const IndOrder& o = s.indOrder[j];
    if (o.texCoord >= s.numTexCoords || o.texMap >= kMaxMaps || !s.maps[o.texMap]) return;
    const f32* ps = P + (texBase + o.texCoord) * kPlaneGroup;
    f32 sc = (ps[8] + ps[0] * fx + ps[4] * fy) * w;
    f32 tc = (ps[9] + ps[1] * fx + ps[5] * fy) * w;
    if (s.texCoordProj[o.texCoord]) {
        const f32 q = (ps[10] + ps[2] * fx + ps[6] * fy) * w;
        if (q != 0.0f) { sc /= q; tc /= q; }
    }
    sc *= 1.0f / f32(1u << o.scaleS);
    tc *= 1.0f / f32(1u << o.scaleT);
    Sample(*s.maps[o.texMap], s.mapObj[o.texMap], sc, tc, -1.0f, out);
}

}  // namespace

// Blends a shaded pixel into the frame buffer word dst and returns the new word.
u32 BlendPixel(const RasterState& s, const s32 out[4], u32 dst, s32 x, s32 y) {
    const s32 dc[4] = {s32(dst & 255), s32((dst >> 8) & 255), s32((dst >> 16) & 255), s32(dst >> 24)};
    s32 res[4];
    switch (s.blendMode) {
    case GX_BM_BLEND: {
        auto factor = [&](u32 f, bool src, int k) -> s32 {
            switch (f) {
            case GX_BL_ZERO: return 0;
            case GX_BL_ONE: return 255;
            case 2: return src ? dc[k] : out[k];
            case 3: return 255 - (src ? dc[k] : out[k]);
            case GX_BL_SRCALPHA: return out[3];
            case GX_BL_INVSRCALPHA: return 255 - out[3];
            case GX_BL_DSTALPHA: return dc[3];
            default: return 255 - dc[3];
            }
        };
        for (int k = 0; k < 4; ++k) {
            const s32 v = (out[k] * factor(s.blendSrc, true, k) + dc[k] * factor(s.blendDst, false, k) + 127) / 255;
            res[k] = v > 255 ? 255 : v;
        }
        break;
    }
    case GX_BM_SUBTRACT:
        for (int k = 0; k < 4; ++k) res[k] = std::max(0, dc[k] - out[k]);
        break;
    case GX_BM_LOGIC:
        for (int k = 0; k < 4; ++k) {
            const u32 sv = u32(out[k]), dv = u32(dc[k]);
            u32 r;
            switch (s.logicOp) {
            case GX_LO_CLEAR: r = 0; break;
            case GX_LO_AND: r = sv & dv; break;
            case GX_LO_REVAND: r = sv & ~dv; break;
            case GX_LO_COPY: r = sv; break;
            case GX_LO_INVAND: r = ~sv & dv; break;
            case GX_LO_NOOP: r = dv; break;
            case GX_LO_XOR: r = sv ^ dv; break;
            case GX_LO_OR: r = sv | dv; break;
            case GX_LO_NOR: r = ~(sv | dv); break;
            case GX_LO_EQUIV: r = ~(sv ^ dv); break;
            case GX_LO_INV: r = ~dv; break;
            case GX_LO_REVOR: r = sv | ~dv; break;
            case GX_LO_INVCOPY: r = ~sv; break;
            case GX_LO_INVOR: r = ~sv | dv; break;
            case GX_LO_NAND: r = ~(sv & dv); break;
            default: r = 255; break;
            }
            res[k] = s32(r & 255);
        }
        break;
    default:
        for (int k = 0; k < 4; ++k) res[k] = out[k];
        break;
    }
    if (s.dither && s.pixelFmt != GX_PF_RGB8_Z24) {
        const s32 step = s.pixelFmt == GX_PF_RGB565_Z16 ? 8 : 4;
        const s32 off = ((2 * kBayer[y & 3][x & 3] - 15) * step) / 32;
        for (int k = 0; k < 3; ++k) res[k] = Clamp8(res[k] + off);
    }
    u32 packed = PackRGBA(u32(res[0]), u32(res[1]), u32(res[2]), u32(res[3]));
    packed = Rasterizer::QuantizeColor(packed, s.pixelFmt);
    u32 mask = 0;
    if (s.colorUpdate) mask |= 0x00FFFFFFu;
    // Formats without alpha keep 255 there.
    if (s.pixelFmt == GX_PF_RGBA6_Z24 ? s.alphaUpdate : s.colorUpdate) mask |= 0xFF000000u;
    return (dst & ~mask) | (packed & mask);
}

Rasterizer::Rasterizer() : color_(kEfbWidth * kEfbHeight, 0xFF000000u), depth_(kEfbWidth * kEfbHeight, 0xFFFFFF) {
    std::fill(std::begin(alphaFull_), std::end(alphaFull_), ~0u);
}

namespace {

inline u32 Expand6(u32 v) { return (v << 2) | (v >> 4); }

// The console's frame buffer keeps 24 bits a pixel and a format change does
// not convert them: RGB8's 8-8-8 bits read as RGBA6's 6-6-6-6 and back. The
// stand-in's words (R in the low byte) are rewritten as those same bits read.
void ToRgba6(u32* px, u32 n) {
    for (u32 i = 0; i < n; ++i) {
        const u32 w = px[i];
        const u32 bits = (w & 255) << 16 | ((w >> 8) & 255) << 8 | ((w >> 16) & 255);
        px[i] = Expand6(bits >> 18) | Expand6((bits >> 12) & 63) << 8 | Expand6((bits >> 6) & 63) << 16 |
                Expand6(bits & 63) << 24;
    }
}

void ToRgb8(u32* px, u32 n) {
    for (u32 i = 0; i < n; ++i) {
        const u32 w = px[i];
        const u32 bits = ((w >> 2) & 63) << 18 | ((w >> 10) & 63) << 12 | ((w >> 18) & 63) << 6 | (w >> 26);
        px[i] = (bits >> 16) | ((bits >> 8) & 255) << 8 | (bits & 255) << 16 | 0xFF000000u;
    }
}

}  // namespace

void Rasterizer::SettleTiles(u32 band, u32 mask) {
    mask &= pendingMask_[band];
    if (mask == 0) return;
    pendingMask_[band] &= ~mask;
    const u32 y0 = band * kBandRows, y1 = std::min<u32>(y0 + kBandRows, kEfbHeight);
    u8(&count)[kTiles] = pendingCount_[band];
    u8(&ops)[kTiles][2] = pending_[band];
    while (mask) {
        // A run of neighbouring tiles with the same steps, row by row.
        const u32 first = u32(__builtin_ctz(mask));
        const u32 n = count[first];
        u32 end = first + 1;
        while (end < kTiles && (mask >> end & 1) && count[end] == n && ops[end][0] == ops[first][0] &&
               (n < 2 || ops[end][1] == ops[first][1])) {
            ++end;
        }
        const u32 x0 = first * kTileCols, cols = (end - first) * kTileCols;
        for (u32 y = y0; y < y1; ++y) {
            u32* px = color_.data() + size_t(y) * kEfbWidth + x0;
            for (u32 i = 0; i < n; ++i) {
                if (ops[first][i] == kToRgba6) ToRgba6(px, cols);
                else ToRgb8(px, cols);
            }
        }
        const u32 run = (end - first >= 32 ? ~0u : (1u << (end - first)) - 1) << first;
        // RGB8's words always have alpha 255; RGBA6's may not; RGBA6's are widened fields.
        if (ops[first][n - 1] == kToRgb8) {
            alphaFull_[band] |= run;
            sixBit_[band] &= ~run;
        } else {
            alphaFull_[band] &= ~run;
            sixBit_[band] |= run;
        }
        for (u32 tile = first; tile < end; ++tile) count[tile] = 0;
        mask &= ~run;
    }
}

void Rasterizer::SettleRect(u32 l, u32 t, u32 w, u32 h, bool write, u32 fmt) {
    l = std::min(l, kEfbWidth);
    t = std::min(t, kEfbHeight);
    w = std::min(w, kEfbWidth - l);
    h = std::min(h, kEfbHeight - t);
    if (w == 0 || h == 0) return;
    const u32 m = TileMask(l, l + w);
    for (u32 band = t / kBandRows; band <= (t + h - 1) / kBandRows; ++band) {
        SettleTiles(band, m);
        if (write && fmt != GX_PF_RGB8_Z24) alphaFull_[band] &= ~m;
        if (write && fmt != GX_PF_RGBA6_Z24) sixBit_[band] &= ~m;
    }
}

u32* Rasterizer::Color() {
    Flush();
    for (u32 band = 0; band < kMaxBands; ++band) {
        SettleTiles(band, ~0u);
        alphaFull_[band] = sixBit_[band] = 0;  // the caller may write anything
    }
    return color_.data();
}

void Rasterizer::Reinterpret(u32 from, u32 to) {
    u8 op;
    if (from == GX_PF_RGB8_Z24 && to == GX_PF_RGBA6_Z24) op = kToRgba6;
    else if (from == GX_PF_RGBA6_Z24 && to == GX_PF_RGB8_Z24) op = kToRgb8;
    else return;
    CloseOpen();
    Chunk* chunk = NewChunk();
    chunk->reinterpret = op;
    chunk->firstBand = 0;
    chunk->lastBand = kMaxBands - 1;
    batch_.chunks.push_back(chunk);
    Count(1, 0);
}

void Rasterizer::ReinterpretBand(u32 band, u8 op) {
    // Tiles whose words come back as they were: they are left as they are.
    const u32 undone = op == kToRgb8 ? alphaFull_[band] : sixBit_[band];
    u32 settle = 0;
    for (u32 tile = 0; tile < kTiles; ++tile) {
        u8* p = pending_[band][tile];
        u8& n = pendingCount_[band][tile];
        if (n == 0) {
            p[n++] = op;
        } else if (n == 1 && p[0] != op) {
            // RGB8 -> RGBA6 -> RGB8 gives back words whose alpha was 255,
            // RGBA6 -> RGB8 -> RGBA6 words of widened six-bit fields.
            if (undone >> tile & 1) n = 0;
            else p[n++] = op;
        } else if (n == 2 && p[1] != op) {
            // Each step reads only the bits the one before it kept: the first
            // of three alternating steps changes nothing the other two keep.
            p[0] = op;
            n = 1;
        } else {
            settle |= 1u << tile;
        }
    }
    if (settle) {
        SettleTiles(band, settle);
        for (u32 tile = 0; tile < kTiles; ++tile) {
            if (!(settle >> tile & 1)) continue;
            pending_[band][tile][0] = op;
            pendingCount_[band][tile] = 1;
        }
    }
    u32 mask = 0;
    for (u32 tile = 0; tile < kTiles; ++tile) mask |= (pendingCount_[band][tile] != 0 ? 1u : 0u) << tile;
    pendingMask_[band] = mask;
}

Rasterizer::~Rasterizer() { WaitInFlight(); }

void Rasterizer::Reset() {
    WaitInFlight();
    ClearTris(batch_);
    batch_.states.clear();
    std::fill(color_.begin(), color_.end(), 0xFF000000u);
    std::fill(depth_.begin(), depth_.end(), 0xFFFFFFu);
    std::memset(pendingCount_, 0, sizeof pendingCount_);
    std::fill(std::begin(pendingMask_), std::end(pendingMask_), 0u);
    std::fill(std::begin(alphaFull_), std::end(alphaFull_), ~0u);
    std::fill(std::begin(sixBit_), std::end(sixBit_), 0u);
    metrics_ = {};
}

void Rasterizer::SetState(const RasterState& state) {
    auto st = MakeHostUnique<RasterState>(state);
    WorkOut(*st);
    batch_.states.push_back(std::move(st));
}

void Rasterizer::WorkOut(RasterState& s) {
    const bool alphaAlways = (s.alphaComp0 == GX_ALWAYS && s.alphaOp == GX_AOP_OR) ||
                             (s.alphaComp0 == GX_ALWAYS && s.alphaComp1 == GX_ALWAYS && s.alphaOp == GX_AOP_AND);
    s.early = (s.zBeforeTex || alphaAlways) ? 1 : 0;
    s.indUsed = 0;
    for (u32 i = 0; i < kMaxStages; ++i) {
        const TevStage& g = s.stages[i];
        s.stageInd[i] = (i < s.numStages && (g.indMtx != GX_ITM_OFF || g.indWrapS != GX_ITW_OFF ||
                                             g.indWrapT != GX_ITW_OFF || g.indAddPrev)) ? 1 : 0;
        if (s.stageInd[i] && g.indStage < s.numIndStages) s.indUsed |= u8(1u << g.indStage);
        s.stageTex[i] = (g.texMap < kMaxMaps && s.maps[g.texMap] && g.texCoord < s.numTexCoords) ? 1 : 0;
        s.stageLod[i] = 0;
        if (s.stageTex[i]) {
            const TexObjData& o = s.mapObj[g.texMap];
            s.stageLod[i] = (o.minFilter != o.magFilter || (o.mipmap && o.minFilter > GX_LINEAR)) ? 1 : 0;
        }
        s.stageRas[i] = -1;
        if (g.channel != GX_COLOR_NULL && g.channel != GX_COLOR_ZERO) {
            const s8 ch = (g.channel == GX_COLOR1 || g.channel == GX_ALPHA1 || g.channel == GX_COLOR1A1) ? 1 : 0;
            if (ch < s.numColors) s.stageRas[i] = ch;
        }
        s32 k3[3];
        Konst(s, g.kcsel, k3);
        s.stageKonst[i][0] = k3[0];
        s.stageKonst[i][1] = k3[1];
        s.stageKonst[i][2] = k3[2];
        s.stageKonst[i][3] = KonstAlpha(s, g.kasel);
    }
    PlanFastPath(s);
}

namespace {

// Snaps and bounds a triangle for state s and sets it up for drawing: edges,
// depth and attribute planes (kPlaneGroup floats per attribute group at
// planes + at). False when no pixel can be drawn.
bool SetUpTri(const RasterState& s, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
              Rasterizer::Tri& t, f32* planes, u32 at) {
    const ScreenVertex* v[3] = {&a, &b, &c};
    s64 fx[3], fy[3];
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(v[i]->x) || !std::isfinite(v[i]->y)) return false;
        fx[i] = FloorToS64(f64(v[i]->x) * kSub + 0.5);
        fy[i] = FloorToS64(f64(v[i]->y) * kSub + 0.5);
    }
    s64 area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
    if (area == 0) return false;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(fx[1], fx[2]);
        std::swap(fy[1], fy[2]);
    }
    const s64 minFx = std::min({fx[0], fx[1], fx[2]}), maxFx = std::max({fx[0], fx[1], fx[2]});
    const s64 minFy = std::min({fy[0], fy[1], fy[2]}), maxFy = std::max({fy[0], fy[1], fy[2]});
    // Pixels whose centre (i + 0.5) can lie inside.
    s64 x0 = (minFx - kSub / 2 + kSub - 1) / kSub;
    if (minFx - kSub / 2 < 0) x0 = -((kSub / 2 - minFx) / kSub);
    s64 y0 = (minFy - kSub / 2 + kSub - 1) / kSub;
    if (minFy - kSub / 2 < 0) y0 = -((kSub / 2 - minFy) / kSub);
    s64 x1 = (maxFx - kSub / 2) >= 0 ? (maxFx - kSub / 2) / kSub : -1;
    s64 y1 = (maxFy - kSub / 2) >= 0 ? (maxFy - kSub / 2) / kSub : -1;
    x0 = std::max<s64>(x0, s.scissorX0);
    y0 = std::max<s64>(y0, s.scissorY0);
    x1 = std::min<s64>(x1, s64(s.scissorX1) - 1);
    y1 = std::min<s64>(y1, s64(s.scissorY1) - 1);
    if (x0 > x1 || y0 > y1) return false;
    t.state = 0;  // drawn with its chunk's state
    t.minX = s32(x0); t.minY = s32(y0); t.maxX = s32(x1); t.maxY = s32(y1);
    const s64 px = x0 * kSub + kSub / 2, py = y0 * kSub + kSub / 2;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const s64 dx = fx[j] - fx[i], dy = fy[j] - fy[i];
        // Top-left rule: pixels on a top or left edge belong to this triangle.
        const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        t.e[i] = dx * (py - fy[i]) - dy * (px - fx[i]) - (topLeft ? 0 : 1);
        t.stepX[i] = -dy * kSub;
        t.stepY[i] = dx * kSub;
    }
    // Planes from the snapped positions.
    const f64 X0 = f64(fx[0]) / kSub, Y0 = f64(fy[0]) / kSub;
    const f64 X1 = f64(fx[1]) / kSub - X0, Y1 = f64(fy[1]) / kSub - Y0;
    const f64 X2 = f64(fx[2]) / kSub - X0, Y2 = f64(fy[2]) / kSub - Y0;
    const f64 inv = 1.0 / (X1 * Y2 - X2 * Y1);
    {
        const f64 d1 = v[1]->z - v[0]->z, d2 = v[2]->z - v[0]->z;
        const f64 A = (d1 * Y2 - d2 * Y1) * inv;
        const f64 B = (d2 * X1 - d1 * X2) * inv;
        t.zA = A;
        t.zB = B;
        t.zC = v[0]->z - A * X0 - B * Y0;
    }
    t.refX = f32(X0);
    t.refY = f32(Y0);
    // Planes in groups of four attributes (see kPlaneGroup): invW, each colour
    // channel, each texture coordinate (s, t, q); unused lanes are zero. Four
    // lanes at once, each lane the single-precision steps
    // A = (d1 Y2 - d2 Y1) / area, B = (d2 X1 - d1 X2) / area, C = f0.
    const u32 nc = s.numColors, nt = s.numTexCoords;
    t.planes = at;
    f32* out = planes + at;
    const __m128 vX1 = _mm_set1_ps(f32(X1)), vY1 = _mm_set1_ps(f32(Y1));
    const __m128 vX2 = _mm_set1_ps(f32(X2)), vY2 = _mm_set1_ps(f32(Y2)), vInv = _mm_set1_ps(f32(inv));
    auto group = [&](u32 g, __m128 f0, __m128 f1, __m128 f2, __m128 lanes) {
        const __m128 d1 = _mm_sub_ps(f1, f0), d2 = _mm_sub_ps(f2, f0);
        f32* o = out + g * kPlaneGroup;
        const __m128 A = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d1, vY2), _mm_mul_ps(d2, vY1)), vInv);
        const __m128 B = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d2, vX1), _mm_mul_ps(d1, vX2)), vInv);
        _mm_storeu_ps(o, _mm_and_ps(A, lanes));
        _mm_storeu_ps(o + 4, _mm_and_ps(B, lanes));
        _mm_storeu_ps(o + 8, _mm_and_ps(f0, lanes));
    };
    const __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const __m128 three = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 one = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0));
    group(0, _mm_set_ss(v[0]->invW), _mm_set_ss(v[1]->invW), _mm_set_ss(v[2]->invW), one);
    for (u32 ch = 0; ch < nc; ++ch) {
        group(1 + ch, _mm_loadu_ps(v[0]->attr + ch * 4), _mm_loadu_ps(v[1]->attr + ch * 4),
              _mm_loadu_ps(v[2]->attr + ch * 4), all);
    }
    for (u32 tc = 0; tc < nt; ++tc) {
        const u32 i = 8 + tc * 3;
        auto st = [&](const ScreenVertex* p) { return _mm_setr_ps(p->attr[i], p->attr[i + 1], p->attr[i + 2], 0.0f); };
        group(1 + nc + tc, st(v[0]), st(v[1]), st(v[2]), three);
    }
    return true;
}

// How many triangles ahead AddTriangle claims a chunk's lines.
constexpr size_t kAheadWrite = 2;

// Fetches the lines of [p, p + bytes) to be written (prefetchw: no other
// core keeps a copy, so the stores do not wait for one to be dropped).
inline void PrefetchForWrite(const void* p, size_t bytes) {
    const char* c = static_cast<const char*>(p);
    for (size_t off = 0; off < bytes; off += 64) asm volatile("prefetchw %0" : : "m"(c[off]));
    asm volatile("prefetchw %0" : : "m"(c[bytes - 1]));
}

// Triangles DrawTriangle adds to one chunk before it starts the next: the
// chunk is binned and counted as a whole.
constexpr size_t kOpenChunkTris = 256;

}  // namespace

void Rasterizer::AddTriangle(Chunk& chunk, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    const RasterState& s = *chunk.state;
    const u32 n = kPlaneGroup * (1 + u32(s.numColors) + u32(s.numTexCoords));
    // The planes grow by doubling; used floats end at planeEnd (no clearing on reuse).
    if (chunk.planes.size() < chunk.planeEnd + n) chunk.planes.resize(std::max<size_t>(2 * chunk.planes.size(), 64 * n));
    // A reused chunk's lines were last read by the threads that shaded it:
    // claimed for writing a triangle ahead, while this one is set up.
    const size_t at = chunk.tris.size();
    if (chunk.shared && at + kAheadWrite < chunk.tris.capacity()) {
        PrefetchForWrite(chunk.tris.data() + at + kAheadWrite, sizeof(Tri));
    }
    if (chunk.shared && chunk.planeEnd + (kAheadWrite + 1) * n <= chunk.planes.size()) {
        PrefetchForWrite(chunk.planes.data() + chunk.planeEnd + kAheadWrite * n, n * sizeof(f32));
    }
    Tri& t = chunk.tris.emplace_back();
    if (!SetUpTri(s, a, b, c, t, chunk.planes.data(), chunk.planeEnd)) {
        chunk.tris.pop_back();
        return;
    }
    chunk.planeEnd += n;
    chunk.pixels += u64(t.maxX - t.minX + 1) * u64(t.maxY - t.minY + 1);
}

void Rasterizer::Bin(Chunk& chunk) {
    chunk.binned.clear();
    chunk.binStart.assign(1, 0);
    chunk.firstBand = 1;
    chunk.lastBand = 0;
    if (chunk.tris.empty()) return;
    u32 first = kMaxBands, last = 0;
    for (const Tri& t : chunk.tris) {
        first = std::min(first, u32(t.minY / kBandRows));
        last = std::max(last, u32(t.maxY / kBandRows));
    }
    chunk.firstBand = first;
    chunk.lastBand = last;
    // Counting sort by band; each band keeps the triangles' order.
    chunk.binStart.assign(last - first + 2, 0);
    u32* start = chunk.binStart.data();
    for (const Tri& t : chunk.tris) {
        for (u32 band = u32(t.minY / kBandRows); band <= u32(t.maxY / kBandRows); ++band) ++start[band - first + 1];
    }
    for (u32 i = 1; i < last - first + 2; ++i) start[i] += start[i - 1];
    chunk.binned.resize(start[last - first + 1]);
    u32 at[kMaxBands];
    std::copy(start, start + (last - first + 1), at);
    for (u32 i = 0; i < u32(chunk.tris.size()); ++i) {
        const Tri& t = chunk.tris[i];
        for (u32 band = u32(t.minY / kBandRows); band <= u32(t.maxY / kBandRows); ++band) {
            chunk.binned[at[band - first]++] = i;
        }
    }
}

Rasterizer::Chunk* Rasterizer::NewChunk() {
    Chunk* chunk;
    if (freeChunks_.empty()) {
        chunkStore_.push_back(MakeHostUnique<Chunk>());
        chunk = chunkStore_.back().get();
    } else {
        chunk = freeChunks_.back();
        freeChunks_.pop_back();
    }
    chunk->state = CurrentState();
    chunk->shared = WorkerCount() > 1;
    chunk->isFill = false;
    chunk->reinterpret = 0;
    chunk->tris.clear();
    chunk->planeEnd = 0;
    chunk->pixels = 0;
    chunk->firstBand = 1;
    chunk->lastBand = 0;
    return chunk;
}

void Rasterizer::DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    if (batch_.states.empty()) return;
    Chunk* chunk = batch_.open;
    if (!chunk || chunk->state != CurrentState() || chunk->tris.size() >= kOpenChunkTris) {
        CloseOpen();
        chunk = NewChunk();
        batch_.chunks.push_back(chunk);
        batch_.open = chunk;
    }
    const u64 pixels = chunk->pixels;
    const size_t n = chunk->tris.size();
    AddTriangle(*chunk, a, b, c);
    if (chunk->tris.size() != n) Count(1, chunk->pixels - pixels);
}

void Rasterizer::CloseOpen() {
    if (!batch_.open) return;
    Bin(*batch_.open);
    batch_.open = nullptr;
}

void Rasterizer::QueueFill(const Fill& f) {
    if (f.l >= u32(kEfbWidth) || f.t >= u32(kEfbHeight) || (f.mask == 0 && !f.depth)) return;
    const u32 w = std::min<u32>(f.w, kEfbWidth - f.l), h = std::min<u32>(f.h, kEfbHeight - f.t);
    if (w == 0 || h == 0) return;
    CloseOpen();
    Chunk* chunk = NewChunk();
    chunk->isFill = true;
    chunk->fill = f;
    chunk->fill.w = w;
    chunk->fill.h = h;
    chunk->firstBand = f.t / kBandRows;
    chunk->lastBand = (f.t + h - 1) / kBandRows;
    chunk->pixels = u64(w) * h;
    batch_.chunks.push_back(chunk);
    // Counted as a triangle of its pixels: a batch of fills alone is drawn too.
    Count(1, chunk->pixels);
}

void Rasterizer::FillBand(const Fill& f, u32 band) {
    const u32 y0 = std::max<u32>(f.t, band * kBandRows);
    const u32 y1 = std::min<u32>(f.t + f.h, (band + 1) * kBandRows);
    // Written words are current and of the fill's format, as a triangle's are.
    if (f.mask != 0) SettleForDraw(band, s32(f.l), s32(f.l + f.w - 1), f.fmt);
    for (u32 y = y0; y < y1; ++y) {
        u32* row = color_.data() + size_t(y) * kEfbWidth + f.l;
        if (f.mask == 0xFFFFFFFFu) {
            std::fill_n(row, f.w, f.color);
        } else if (f.mask != 0) {
            for (u32 x = 0; x < f.w; ++x) row[x] = (row[x] & ~f.mask) | (f.color & f.mask);
        }
        if (f.depth) std::fill_n(depth_.data() + size_t(y) * kEfbWidth + f.l, f.w, f.z);
    }
}

Rasterizer::Chunk* const* Rasterizer::TakeChunks(u32 n) {
    CloseOpen();
    taken_.clear();
    for (u32 i = 0; i < n; ++i) taken_.push_back(NewChunk());
    return taken_.data();
}

void Rasterizer::AppendChunks(u32 n) {
    u64 tris = 0, pixels = 0;
    for (u32 i = 0; i < n && i < taken_.size(); ++i) {
        Chunk* chunk = taken_[i];
        if (chunk->tris.empty()) {
            freeChunks_.push_back(chunk);
            continue;
        }
        batch_.chunks.push_back(chunk);
        tris += chunk->tris.size();
        pixels += chunk->pixels;
    }
    for (size_t i = n; i < taken_.size(); ++i) freeChunks_.push_back(taken_[i]);
    taken_.clear();
    if (tris) Count(tris, pixels);
}

void Rasterizer::Count(u64 tris, u64 pixels) {
    batch_.tris += tris;
    batch_.pixels += pixels;
    // Smaller batches reach the workers sooner, so that they draw while later
    // draws are still transformed; much smaller ones cost more hand-overs.
    // Without threads to hand it to, a batch is drawn at once, while its
    // triangles are still in the cache.
    if (batch_.tris >= kKickTris || batch_.pixels >= kKickPixels) {
        if (WorkerCount() < 3) Flush();
        else Kick();
    }
}

u32 Rasterizer::WorkerCount() {
    if (workerCount_ == 0) {
        workerCount_ = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    }
    return workerCount_;
}


void Rasterizer::ShadeRow(const Tri& t, const RasterState& s, const f32* planes, s32 y, s32 x0, s32 x1,
                          s64 e0, s64 e1, s64 e2, PixMetrics& metrics) {
    // Counted locally: the per-worker records share cache lines.
    PixMetrics m;
    struct Flush {
        PixMetrics& to;
        PixMetrics& from;
        ~Flush() {
            to.topIn += from.topIn; to.topOut += from.topOut; to.bottomIn += from.bottomIn;
            to.bottomOut += from.bottomOut; to.clearIn += from.clearIn;
        }
    } flushMetrics{metrics, m};
    const f32* P = planes + t.planes;
    u32* crow = color_.data() + size_t(y) * kEfbWidth;
    u32* zrow = depth_.data() + size_t(y) * kEfbWidth;
    const f32 fy = f32(y) + 0.5f - t.refY;
    const f64 zRow = t.zB * (f64(y) + 0.5) + t.zC;
    const bool early = s.early != 0;
    const u32 colorBase = 1;
    const u32 texBase = 1 + u32(s.numColors);
    s32 regInit[4][4];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) regInit[r][k] = s.regs[r][k];
    for (s32 x = x0; x <= x1; ++x, e0 += t.stepX[0], e1 += t.stepX[1], e2 += t.stepX[2]) {
        if ((e0 | e1 | e2) < 0) continue;
        const f64 zf = PixelDepth(t.zA, zRow, x);
        const u32 z = QuantizeDepth(u32(zf + 0.5), s.pixelFmt);
        const bool zPass = !s.zEnable || Compare(s.zFunc, s32(z), s32(zrow[x]));
        if (early) {
            ++m.topIn;
            if (!zPass) continue;
            ++m.topOut;
            if (s.zEnable && s.zUpdate) zrow[x] = z;
        }
        const f32 fx = f32(x) + 0.5f - t.refX;
        const f32 iw = P[8] + P[0] * fx + P[4] * fy;
        const f32 w = 1.0f / iw;
        s32 ras[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
        for (u32 ch = 0; ch < s.numColors; ++ch) {
            for (u32 k = 0; k < 4; ++k) {
                const f32* p = P + (colorBase + ch) * kPlaneGroup + k;
                ras[ch][k] = Clamp8(s32((p[8] + p[0] * fx + p[4] * fy) * w + 0.5f));
            }
        }
        s32 reg[4][4];
        std::memcpy(reg, regInit, sizeof reg);
        s32 ind[4][4] = {};  // texel of each indirect stage
        for (u32 j = 0; j < s.numIndStages; ++j) {
            if (s.indUsed & (1u << j)) IndirectTexel(s, P, texBase, j, fx, fy, w, ind[j]);
        }
        s32 prevOff[2] = {0, 0};
        for (u32 st = 0; st < s.numStages; ++st) {
            const TevStage& g = s.stages[st];
            TevInputs in;
            s32 off[2] = {0, 0};  // indirect offset in 1/128 texel
            if (s.stageInd[st]) {
                IndirectOffset(s, g, ind[g.indStage & 3], off);
                if (g.indAddPrev) { off[0] += prevOff[0]; off[1] += prevOff[1]; }
            }
            prevOff[0] = off[0];
            prevOff[1] = off[1];
            if (s.stageTex[st]) {
                const f32* ps = P + (texBase + g.texCoord) * kPlaneGroup;
                const f32 sw = ps[8] + ps[0] * fx + ps[4] * fy;
                const f32 tw = ps[9] + ps[1] * fx + ps[5] * fy;
                f32 sc = sw * w, tc = tw * w;
                f32 q = 1.0f, qw = 0.0f;
                if (s.texCoordProj[g.texCoord]) {
                    qw = ps[10] + ps[2] * fx + ps[6] * fy;
                    q = qw * w;
                    if (q != 0.0f) { sc /= q; tc /= q; }
                }
                const TexObjData& o = s.mapObj[g.texMap];
                const DecodedTexture& tex = *s.maps[g.texMap];
                f32 lod = -1.0f;
                if (s.stageLod[st]) lod = TexLod(ps, P, sc, tc, w, s.texCoordProj[g.texCoord] != 0, qw, tex, o);
                if (s.stageInd[st]) {
                    // Level of detail stays that of the coordinate before the offset.
                    const f32 W = f32(tex.levels[0].w), H = f32(tex.levels[0].h);
                    sc = (IndirectWrap(sc * W, g.indWrapS) + f32(off[0]) * (1.0f / 128)) / W;
                    tc = (IndirectWrap(tc * H, g.indWrapT) + f32(off[1]) * (1.0f / 128)) / H;
                }
                s32 texel[4];
                Sample(tex, o, sc, tc, lod, texel);
                Swap(s.swap[g.texSwap], texel, in.tex);
            } else {
                in.tex[0] = in.tex[1] = in.tex[2] = in.tex[3] = 0;
            }
            if (s.stageRas[st] >= 0) {
                Swap(s.swap[g.rasSwap], ras[s.stageRas[st]], in.ras);
            } else {
                in.ras[0] = in.ras[1] = in.ras[2] = in.ras[3] = 0;
            }
            const s32* k3 = s.stageKonst[st];
            const s32 ka = k3[3];
            s32 a[3], b[3], c[3], d[3];
            ColorArg(g.colorIn[0], reg, in, k3, a);
            ColorArg(g.colorIn[1], reg, in, k3, b);
            ColorArg(g.colorIn[2], reg, in, k3, c);
            ColorArg(g.colorIn[3], reg, in, k3, d);
            s32 aa = Clamp8(AlphaArg(g.alphaIn[0], reg, in, ka));
            s32 ab = Clamp8(AlphaArg(g.alphaIn[1], reg, in, ka));
            s32 ac = Clamp8(AlphaArg(g.alphaIn[2], reg, in, ka));
            s32 ad = AlphaArg(g.alphaIn[3], reg, in, ka);
            for (int k = 0; k < 3; ++k) { a[k] = Clamp8(a[k]); b[k] = Clamp8(b[k]); c[k] = Clamp8(c[k]); }
            s32 outc[3];
            if (g.colorOp <= GX_TEV_SUB) {
                for (int k = 0; k < 3; ++k) {
                    const s32 l = Lerp(a[k], b[k], c[k]);
                    outc[k] = ApplyBiasScale(g.colorOp == GX_TEV_ADD ? d[k] + l : d[k] - l,
                                             g.colorBias, g.colorScale);
                }
            } else if (g.colorOp >= GX_TEV_COMP_RGB8_GT) {
                const bool eq = g.colorOp == GX_TEV_COMP_RGB8_EQ;
                for (int k = 0; k < 3; ++k)
                    outc[k] = d[k] + ((eq ? a[k] == b[k] : a[k] > b[k]) ? c[k] : 0);
            } else {
                const bool pass = CompareScalar(g.colorOp, a, b);
                for (int k = 0; k < 3; ++k) outc[k] = d[k] + (pass ? c[k] : 0);
            }
            s32 outa;
            if (g.alphaOp <= GX_TEV_SUB) {
                const s32 l = Lerp(aa, ab, ac);
                outa = ApplyBiasScale(g.alphaOp == GX_TEV_ADD ? ad + l : ad - l, g.alphaBias, g.alphaScale);
            } else if (g.alphaOp >= GX_TEV_COMP_A8_GT) {
                const bool eq = g.alphaOp == GX_TEV_COMP_A8_EQ;
                outa = ad + ((eq ? aa == ab : aa > ab) ? ac : 0);
            } else {
                outa = ad + (CompareScalar(g.alphaOp, a, b) ? ac : 0);
            }
            s32* cr = reg[g.colorReg & 3];
            for (int k = 0; k < 3; ++k) cr[k] = g.colorClamp ? Clamp8(outc[k]) : Clamp(outc[k], -1024, 1023);
            reg[g.alphaReg & 3][3] = g.alphaClamp ? Clamp8(outa) : Clamp(outa, -1024, 1023);
        }
        s32 out[4] = {Clamp8(reg[0][0]), Clamp8(reg[0][1]), Clamp8(reg[0][2]), Clamp8(reg[0][3])};
        // Alpha compare.
        {
            const bool p0 = Compare(s.alphaComp0, out[3], s.alphaRef0);
            const bool p1 = Compare(s.alphaComp1, out[3], s.alphaRef1);
            bool pass;
            switch (s.alphaOp) {
            case GX_AOP_AND: pass = p0 && p1; break;
            case GX_AOP_OR: pass = p0 || p1; break;
            case GX_AOP_XOR: pass = p0 != p1; break;
            default: pass = p0 == p1; break;
            }
            if (!pass) continue;
        }
        if (!early) {
            ++m.bottomIn;
            if (!zPass) continue;
            ++m.bottomOut;
            if (s.zEnable && s.zUpdate) zrow[x] = z;
        }
        // Fog.
        if (s.fogType != GX_FOG_NONE) ApplyFog(s, zf, out);
        ++m.clearIn;
        crow[x] = BlendPixel(s, out, crow[x], x, y);
    }
}

void Rasterizer::ShadeBand(const Tri& t, const RasterState& s, const f32* planes, s32 band, PixMetrics& m) {
    const s32 y0 = std::max(t.minY, band * kBandRows);
    const s32 y1 = std::min(t.maxY, band * kBandRows + kBandRows - 1);
    s64 e0 = t.e[0] + t.stepY[0] * (y0 - t.minY);
    s64 e1 = t.e[1] + t.stepY[1] * (y0 - t.minY);
    s64 e2 = t.e[2] + t.stepY[2] * (y0 - t.minY);
    if (s.fast.on) {
        ShadeRowsFast(t, s, planes, y0, y1, e0, e1, e2, m);
        return;
    }
    for (s32 y = y0; y <= y1; ++y, e0 += t.stepY[0], e1 += t.stepY[1], e2 += t.stepY[2]) {
        // Skip the empty run at the start of the row quickly.
        s32 xa = t.minX, xb = t.maxX;
        s64 a0 = e0, a1 = e1, a2 = e2;
        while (xa <= xb && (a0 | a1 | a2) < 0) {
            ++xa;
            a0 += t.stepX[0]; a1 += t.stepX[1]; a2 += t.stepX[2];
        }
        if (xa > xb) continue;
        ShadeRow(t, s, planes, y, xa, xb, a0, a1, a2, m);
    }
}

namespace {

// The lines of a record another core wrote, fetched ahead of their use.
inline void PrefetchLines(const void* p, size_t bytes) {
    const char* c = static_cast<const char*>(p);
    for (size_t off = 0; off < bytes; off += 64) _mm_prefetch(c + off, _MM_HINT_T0);
    _mm_prefetch(c + bytes - 1, _MM_HINT_T0);
}

// Triangles gathered per round of DrawBand.
constexpr u32 kBandBlock = 32;

}  // namespace

void Rasterizer::DrawBand(const Batch& b, u32 band, bool fetchAhead, PixMetrics& m) {
    // Chunks in drawing order, each band's triangles in order within a
    // chunk. Their records were mostly written on other cores, so each costs
    // a trip to memory: a block of them is gathered and fetched at once (the
    // trips overlap), then their plane groups, then the block is shaded.
    struct Ref {
        const Tri* t;
        const f32* planes;
        const RasterState* s;
        u32 groupBytes;
    };
    Ref refs[kBandBlock];
    const Chunk* const* chunks = b.chunks.data();
    const size_t nChunks = b.chunks.size();
    size_t next = 0;
    const Chunk* cur = nullptr;
    u32 k = 0, kEnd = 0, groupBytes = 0;
    // A step in the band (a fill, a pixel-format change) ends the block: the
    // triangles before it are shaded first.
    for (bool more = true; more;) {
        u32 n = 0;
        while (n < kBandBlock) {
            if (k == kEnd) {
                cur = nullptr;
                while (next < nChunks) {
                    const Chunk* c = chunks[next];
                    const bool inBand = band >= c->firstBand && band <= c->lastBand;
                    if (inBand && (c->isFill || c->reinterpret) && n != 0) break;
                    ++next;
                    if (fetchAhead && next + 4 < nChunks) PrefetchLines(chunks[next + 4], sizeof(Chunk));
                    if (!inBand) continue;
                    if (c->isFill) {
                        FillBand(c->fill, band);
                        continue;
                    }
                    if (c->reinterpret) {
                        ReinterpretBand(band, c->reinterpret);
                        continue;
                    }
                    k = c->binStart[band - c->firstBand];
                    kEnd = c->binStart[band - c->firstBand + 1];
                    if (k == kEnd) continue;
                    cur = c;
                    groupBytes = kPlaneGroup * (1 + u32(c->state->numColors) + u32(c->state->numTexCoords)) *
                                 sizeof(f32);
                    break;
                }
                if (!cur) break;
            }
            const Tri* t = &cur->tris[cur->binned[k++]];
            if (fetchAhead) PrefetchLines(t, sizeof(Tri));
            refs[n++] = {t, cur->planes.data(), cur->state, groupBytes};
        }
        for (u32 j = 0; j < n && fetchAhead; ++j) PrefetchLines(refs[j].planes + refs[j].t->planes, refs[j].groupBytes);
        for (u32 j = 0; j < n; ++j) {
            // The band's own thread: each triangle makes the tiles it may write current.
            SettleForDraw(band, refs[j].t->minX, refs[j].t->maxX, refs[j].s->pixelFmt);
            ShadeBand(*refs[j].t, *refs[j].s, refs[j].planes, s32(band), m);
        }
        more = n == kBandBlock || (!cur && next < nChunks);
    }
    bandsLeft_.fetch_sub(1, std::memory_order_release);
}

// Marks band taken; false when another thread has it.
static inline bool TakeBand(std::atomic<u8>& taken) {
    return !taken.load(std::memory_order_relaxed) && !taken.exchange(1, std::memory_order_relaxed);
}

void Rasterizer::RunBands(const Batch& b, u32 worker, u32 workers) {
    PixMetrics m;
    // A thread first takes its own bands (every workers-th, so they stay in
    // its cache from batch to batch), then any band nobody has started: a
    // thread the host does not run for a while holds up one band, not a share.
    // Alone, it set the batch up itself: nothing to fetch ahead.
    const bool fetchAhead = workers > 1;
    for (u32 band = worker; band < kMaxBands; band += workers) {
        if (TakeBand(bandTaken_[band])) DrawBand(b, band, fetchAhead, m);
    }
    for (u32 band = 0; band < kMaxBands; ++band) {
        if (TakeBand(bandTaken_[band])) DrawBand(b, band, fetchAhead, m);
    }
    AddMetrics(workerMetrics_[worker], m);
}

void Rasterizer::HelpBands(const Batch& b) {
    // Only bands nobody has started, from the far end: the owners go up from
    // their first, so they keep their rows from batch to batch.
    PixMetrics m;
    for (u32 band = kMaxBands; band-- > 0;) {
        if (TakeBand(bandTaken_[band])) DrawBand(b, band, true, m);
    }
    AddMetrics(workerMetrics_.back(), m);
}

void Rasterizer::AddMetrics(PixMetrics& to, const PixMetrics& m) {
    to.topIn += m.topIn;
    to.topOut += m.topOut;
    to.bottomIn += m.bottomIn;
    to.bottomOut += m.bottomOut;
    to.clearIn += m.clearIn;
}

void Rasterizer::ResetBands() {
    for (auto& taken : bandTaken_) taken.store(0, std::memory_order_relaxed);
    bandsLeft_.store(kMaxBands, std::memory_order_relaxed);
}

void Rasterizer::SetWorkerCount(u32 count) {
    WaitInFlight();
    pool_.Resize(1);
    workerCount_ = count;
}

void Rasterizer::EnsureThreads() { pool_.Resize(WorkerCount()); }

u32 Rasterizer::WorkersFor(u64 work, u64 per) {
    const u64 n = per ? (work + per - 1) / per : 1;
    return u32(std::clamp<u64>(n, 1, WorkerCount()));
}

void Rasterizer::RunJob(void (*fn)(void*, u32, u32), void* ctx, bool everyone, u32 workers) {
    const u32 all = WorkerCount();
    if (everyone || workers == 0 || workers > all) workers = all;
    if (everyone || all == 1) WaitInFlight();
    if (workers == 1 && !flying_) {
        fn(ctx, 0, 1);
        return;
    }
    // A batch in flight keeps going (its threads are of the right number):
    // its workers take this job when they are done with it, idle ones at
    // once, and the caller then draws the bands nobody has started.
    if (!flying_) EnsureThreads();
    if (workers > 1) pool_.Post(fn, ctx, everyone, workers);
    fn(ctx, 0, workers);
    if (flying_) HelpBands(inFlight_);
    pool_.Finish();
    if (flying_) {
        flying_ = false;
        CollectMetrics();
        ClearTris(inFlight_);
    }
}

void Rasterizer::CollectMetrics() {
    for (PixMetrics& w : workerMetrics_) {
        metrics_.topIn += w.topIn;
        metrics_.topOut += w.topOut;
        metrics_.bottomIn += w.bottomIn;
        metrics_.bottomOut += w.bottomOut;
        metrics_.clearIn += w.clearIn;
        w = PixMetrics{};
    }
}

void Rasterizer::ClearTris(Batch& b) {
    for (Chunk* chunk : b.chunks) freeChunks_.push_back(chunk);
    b.chunks.clear();
    b.open = nullptr;
    b.tris = 0;
    b.pixels = 0;
}

void Rasterizer::Kick() {
    // While the last batch is still being drawn this one grows instead: the
    // caller never waits here for the workers.
    if (flying_ && bandsLeft_.load(std::memory_order_acquire) != 0) return;
    WaitInFlight();
    EnsureThreads();
    CloseOpen();
    std::swap(inFlight_, batch_);
    ClearTris(batch_);
    // The new batch continues with the last state of the old one.
    batch_.states.clear();
    if (!inFlight_.states.empty()) batch_.states.push_back(MakeHostUnique<RasterState>(*inFlight_.states.back()));
    workerMetrics_.assign(workerCount_, PixMetrics{});
    // Only the worker threads draw it (thread i keeps its counts in slot i - 1).
    ResetBands();
    flying_ = true;
    pool_.Post(
        [](void* self, u32 worker, u32 workers) {
            Rasterizer& r = *static_cast<Rasterizer*>(self);
            r.RunBands(r.inFlight_, worker - 1, workers - 1);
        },
        this, false);
}

void Rasterizer::WaitInFlight() {
    if (!flying_) return;
    // Bands no worker has started yet are drawn here (in the last metrics slot).
    HelpBands(inFlight_);
    pool_.Finish();
    flying_ = false;
    CollectMetrics();
    ClearTris(inFlight_);
}

void Rasterizer::Flush() {
    WaitInFlight();
    CloseOpen();
    if (batch_.tris != 0) {
        workerMetrics_.assign(WorkerCount(), PixMetrics{});
        ResetBands();
        const u32 workers = WorkersFor(batch_.pixels + batch_.tris * kTriPixels, kWorkerPixels);
        if (workers == 1) {
            RunBands(batch_, 0, 1);
        } else {
            RunShared([this](u32 worker, u32 n) { RunBands(batch_, worker, n); }, workers);  // nothing in flight
        }
        CollectMetrics();
    }
    ClearTris(batch_);
    // Keep the last state: later triangles may still be drawn with it.
    if (batch_.states.size() > 1) batch_.states.erase(batch_.states.begin(), batch_.states.end() - 1);
}

}  // namespace gxi
