// The fast pixel path: the same per-pixel pipeline as Rasterizer::ShadeRow
// for the states most draws use (no fog, no level of detail, no comparing
// combiner operations), worked out once per state instead of per pixel.
//
// The combiner runs on 16-bit lanes (r, g, b, a) of SSE2 registers. Every
// value stays inside 16 bits: operands a, b, c are 0..255, d and registers
// -1024..1023, so d +- lerp + bias is at most +-1407 and times 8 still fits.
// Floating-point steps keep the general path's operations and order, so the
// two paths give the same pixels (checked by the tests over random states).
#include "platform/gx/GXPixelOps.h"
#include "platform/gx/GXRaster.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace gxi {

namespace {

std::atomic<bool> gFastPath{true};

// Register-file slots: registers, their alpha splatted to r, g, b, the
// stage's texture and raster colours (and splats), constants.
enum : u8 {
    kRegs = 0, kRegSplat = 4, kTex = 8, kTexSplat = 9, kRas = 10, kRasSplat = 11,
    kKonst = 12, kOne = 13, kHalf = 14, kZero = 15, kSlots = 16
};

u8 ColorSlot(u32 arg) {
    if (arg <= GX_CC_A2) return u8((arg & 1) ? kRegSplat + arg / 2 : kRegs + arg / 2);
    switch (arg) {
    case GX_CC_TEXC: return kTex;
    case GX_CC_TEXA: return kTexSplat;
    case GX_CC_RASC: return kRas;
    case GX_CC_RASA: return kRasSplat;
    case GX_CC_ONE: return kOne;
    case GX_CC_HALF: return kHalf;
    case GX_CC_KONST: return kKonst;
    default: return kZero;
    }
}

u8 AlphaSlot(u32 arg) {
    if (arg <= GX_CA_A2) return u8(kRegs + arg);
    switch (arg) {
    case GX_CA_TEXA: return kTex;
    case GX_CA_RASA: return kRas;
    case GX_CA_KONST: return kKonst;
    default: return kZero;
    }
}

s16 BiasOf(u32 bias) { return bias == GX_TB_ADDHALF ? 128 : (bias == GX_TB_SUBHALF ? -128 : 0); }

// Scale as a multiplier followed by an arithmetic shift right by one.
s16 MulOf(u32 scale) {
    switch (scale) {
    case GX_CS_SCALE_2: return 4;
    case GX_CS_SCALE_4: return 8;
    case GX_CS_DIVIDE_2: return 1;
    default: return 2;
    }
}

// floor() to an integer without the library call; the same result as
// s32(std::floor(x)) everywhere.
inline s32 FloorToInt(f32 x) {
    if (x >= -1e9f && x <= 1e9f) {
        const s32 i = s32(x);
        return f32(i) > x ? i - 1 : i;
    }
    return s32(std::floor(x));
}

inline s32 Wrap(s32 i, s32 n, s32 mask, u32 mode) { return mask >= 0 ? (i & mask) : WrapCoord(i, n, mode); }

inline __m128i Unpack(u32 texel) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(texel)), _mm_setzero_si128());
}

// Alpha to r, g, b of both pixels.
inline __m128i Splat3(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }

inline __m128i ApplySwap(__m128i v, const u8 table[4]) {
    alignas(16) s16 in[8], out[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(in), v);
    for (int k = 0; k < 4; ++k) {
        out[k] = in[table[k]];
        out[4 + k] = in[4 + table[k]];
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
}

inline __m128i LoadLanes(const s16* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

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

}  // namespace

void SetFastPixelPath(bool on) { gFastPath.store(on); }
bool FastPixelPath() { return gFastPath.load(); }

namespace {

// Level 0 of map, sampled at coordinate coord, for SampleFast; false when unusable.
bool PlanTexture(const RasterState& s, u32 map, u32 coord, FastStage& f) {
    const TexObjData& o = s.mapObj[map];
    const DecodedTexture& tex = *s.maps[map];
    if (tex.levels.empty()) return false;
    const DecodedTexture::Level& lv = tex.levels[0];
    if (lv.w == 0 || lv.h == 0 || lv.texels.size() < size_t(lv.w) * lv.h) return false;
    f.texGroup = u8(1 + s.numColors + coord);
    f.proj = s.texCoordProj[coord];
    f.linear = o.magFilter == GX_LINEAR;
    f.wrapS = o.wrapS;
    f.wrapT = o.wrapT;
    f.texW = s32(lv.w);
    f.texH = s32(lv.h);
    f.fW = f32(lv.w);
    f.fH = f32(lv.h);
    f.maskS = (o.wrapS == GX_REPEAT && (lv.w & (lv.w - 1)) == 0) ? s32(lv.w - 1) : -1;
    f.maskT = (o.wrapT == GX_REPEAT && (lv.h & (lv.h - 1)) == 0) ? s32(lv.h - 1) : -1;
    f.texels = lv.texels.data();
    return true;
}

}  // namespace

void PlanFastPath(RasterState& s) {
    FastPlan& p = s.fast;
    p = FastPlan{};
    if (!FastPixelPath() || s.fogType != GX_FOG_NONE || s.numStages > kMaxStages) return;
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
            if (s.regs[r][k] < -1024 || s.regs[r][k] > 1023) return;
            // Lanes 4-7 repeat 0-3: two pixels share a register.
            p.init[r][k] = p.init[r][k + 4] = s.regs[r][k];
            p.init[4 + r][k] = p.init[4 + r][k + 4] = s.regs[r][3];
        }
    }
    for (u32 i = 0; i < s.numStages; ++i) {
        const TevStage& g = s.stages[i];
        FastStage& f = p.stages[i];
        if (g.colorOp > GX_TEV_SUB || g.alphaOp > GX_TEV_SUB) return;
        if (g.texSwap >= 4 || g.rasSwap >= 4) return;
        for (int k = 0; k < 4; ++k) {
            f.colorSrc[k] = ColorSlot(g.colorIn[k]);
            f.alphaSrc[k] = AlphaSlot(g.alphaIn[k]);
            f.texSwap[k] = s.swap[g.texSwap][k] & 3;
            f.rasSwap[k] = s.swap[g.rasSwap][k] & 3;
        }
        f.texSwapId = f.texSwap[0] == 0 && f.texSwap[1] == 1 && f.texSwap[2] == 2 && f.texSwap[3] == 3;
        f.rasSwapId = f.rasSwap[0] == 0 && f.rasSwap[1] == 1 && f.rasSwap[2] == 2 && f.rasSwap[3] == 3;
        for (int k = 0; k < 4; ++k) {
            if (s.swap[g.texSwap][k] > 3 || s.swap[g.rasSwap][k] > 3) return;
        }
        f.colorReg = g.colorReg & 3;
        f.alphaReg = g.alphaReg & 3;
        p.regsWritten |= u8(1u << f.colorReg | 1u << f.alphaReg);
        f.ras = s.stageRas[i];
        if (f.ras > 1) return;
        if (f.ras >= 0) p.usesColor[f.ras] = 1;
        f.tex = s.stageTex[i];
        if (f.tex) {
            if (s.stageLod[i] || !PlanTexture(s, g.texMap, g.texCoord, f)) return;
        }
        f.ind = s.stageInd[i];
        for (int k = 0; k < 8; ++k) {
            const bool alpha = (k & 3) == 3;
            f.konst[k] = s16(s.stageKonst[i][k & 3]);
            f.bias[k] = BiasOf(alpha ? g.alphaBias : g.colorBias);
            f.mul[k] = MulOf(alpha ? g.alphaScale : g.colorScale);
            f.neg[k] = s16(((alpha ? g.alphaOp : g.colorOp) == GX_TEV_SUB) ? -1 : 0);
            const bool clamp = alpha ? g.alphaClamp : g.colorClamp;
            f.lo[k] = s16(clamp ? 0 : -1024);
            f.hi[k] = s16(clamp ? 255 : 1023);
        }
    }
    // Indirect stages read as the general path's IndirectTexel does.
    p.indUsed = s.indUsed;
    for (u32 j = 0; j < 4; ++j) {
        if (!(p.indUsed & (1u << j))) continue;
        const IndOrder& o = s.indOrder[j];
        p.indScale[j][0] = o.scaleS;
        p.indScale[j][1] = o.scaleT;
        if (o.texCoord >= s.numTexCoords || o.texMap >= kMaxMaps || !s.maps[o.texMap]) continue;
        if (!PlanTexture(s, o.texMap, o.texCoord, p.ind[j])) return;
    }
    for (u32 i = 0; i < s.numStages; ++i) {
        FastStage& f = p.stages[i];
        f.sameSrc = 0;
        for (int k = 0; k < 4; ++k) {
            if (f.colorSrc[k] == f.alphaSrc[k]) f.sameSrc |= u8(1u << k);
        }
        f.splatNeeded = 0;
        for (u32 j = i + 1; j < s.numStages; ++j) {
            for (int k = 0; k < 4; ++k) {
                const u8 slot = p.stages[j].colorSrc[k];
                if (slot >= kRegSplat && slot < kRegSplat + 4) f.splatNeeded |= u8(1u << (slot - kRegSplat));
            }
        }
    }
    for (u32 a = 0; a < 256; ++a) {
        const bool p0 = Compare(s.alphaComp0, s32(a), s.alphaRef0);
        const bool p1 = Compare(s.alphaComp1, s32(a), s.alphaRef1);
        bool pass;
        switch (s.alphaOp) {
        case GX_AOP_AND: pass = p0 && p1; break;
        case GX_AOP_OR: pass = p0 || p1; break;
        case GX_AOP_XOR: pass = p0 != p1; break;
        default: pass = p0 == p1; break;
        }
        p.alphaPass[a] = pass ? 1 : 0;
    }
    const bool blends = s.blendMode == GX_BM_BLEND || s.blendMode == GX_BM_SUBTRACT || s.blendMode == GX_BM_LOGIC;
    const bool dithers = s.dither && s.pixelFmt != GX_PF_RGB8_Z24;
    p.plainWrite = !blends && !dithers;
    p.alphaBlend = s.blendMode == GX_BM_BLEND && s.blendSrc == GX_BL_SRCALPHA && s.blendDst == GX_BL_INVSRCALPHA &&
                   !dithers;
    u32 mask = 0;
    if (s.colorUpdate) mask |= 0x00FFFFFFu;
    if (s.pixelFmt == GX_PF_RGBA6_Z24 ? s.alphaUpdate : s.colorUpdate) mask |= 0xFF000000u;
    p.writeMask = mask;
    p.on = 1;
}

void Rasterizer::ShadeRowsFast(const Tri& t, const RasterState& s, const f32* planes, s32 y0, s32 y1,
                               s64 r0, s64 r1, s64 r2, PixMetrics& metrics) {
    const FastPlan& plan = s.fast;
    PixMetrics m;
    const f32* P = planes + t.planes;
    const bool early = s.early != 0;
    const bool zTest = s.zEnable != 0;
    const bool zWrite = s.zEnable && s.zUpdate;
    const u32 zFunc = s.zFunc, pixelFmt = s.pixelFmt;
    const u32 numStages = s.numStages;

    // Two pixels share each register: lanes 0-3 (r, g, b, a) for the first,
    // 4-7 for the second; every step is lane by lane, so each pixel gets what
    // it would get alone.
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i rgbMask = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alphaMask = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128 half = _mm_set1_ps(0.5f);

    __m128i file[kSlots];
    for (int r = 0; r < 8; ++r) file[r] = LoadLanes(plan.init[r]);  // registers no stage writes keep these
    file[kOne] = c255;
    file[kHalf] = _mm_set1_epi16(128);
    file[kZero] = zero;

    // Pixels that reached the combiner: gathered eight at a time, their
    // 1 / w and plain texture coordinates worked out four lanes at once
    // (each lane the general path's operations in its order), then shaded
    // two at a time.
    constexpr u32 kGroup = 8;
    struct Live {
        u32* crow;
        u32* zrow;
        s32 x, y;
        u32 z;
        bool zPass;
    };
    Live live[kGroup];
    alignas(16) f32 gfx[kGroup] = {}, gfy[kGroup] = {};
    alignas(16) f32 gw[kGroup];
    alignas(16) s32 gu[kMaxStages][kGroup], gv[kMaxStages][kGroup];
    u32 nLive = 0;

    auto prepare = [&] {
        const __m128 one = _mm_set1_ps(1.0f);
        auto plane = [&](const f32* g, __m128 fx, __m128 fy) {
            return _mm_add_ps(_mm_add_ps(_mm_set1_ps(g[8]), _mm_mul_ps(_mm_set1_ps(g[0]), fx)),
                              _mm_mul_ps(_mm_set1_ps(g[4]), fy));
        };
        for (u32 i = 0; i < kGroup; i += 4) {
            const __m128 fx = _mm_load_ps(gfx + i), fy = _mm_load_ps(gfy + i);
            const __m128 w = _mm_div_ps(one, plane(P, fx, fy));
            _mm_store_ps(gw + i, w);
            for (u32 st = 0; st < numStages; ++st) {
                const FastStage& g = plan.stages[st];
                if (!g.tex || g.ind) continue;
                const f32* G = P + g.texGroup * kPlaneGroup;
                __m128 sc = _mm_mul_ps(plane(G, fx, fy), w);
                __m128 tc = _mm_mul_ps(plane(G + 1, fx, fy), w);
                if (g.proj) {
                    const __m128 q = _mm_mul_ps(plane(G + 2, fx, fy), w);
                    const __m128 nz = _mm_cmpneq_ps(q, _mm_setzero_ps());
                    sc = _mm_or_ps(_mm_and_ps(nz, _mm_div_ps(sc, q)), _mm_andnot_ps(nz, sc));
                    tc = _mm_or_ps(_mm_and_ps(nz, _mm_div_ps(tc, q)), _mm_andnot_ps(nz, tc));
                }
                const __m128 fW = _mm_set1_ps(g.fW), fH = _mm_set1_ps(g.fH);
                if (g.linear) {
                    const __m128 h = _mm_set1_ps(0.5f), k256 = _mm_set1_ps(256.0f);
                    sc = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(sc, fW), h), k256);
                    tc = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(tc, fH), h), k256);
                } else {
                    sc = _mm_mul_ps(sc, fW);
                    tc = _mm_mul_ps(tc, fH);
                }
                FloorToInt4(sc, gu[st] + i);
                FloorToInt4(tc, gv[st] + i);
            }
        }
    };

    auto shade = [&](u32 base, u32 n) {
        f32 w[2];
        __m128i ras[2] = {zero, zero};
        for (u32 p = 0; p < n; ++p) w[p] = gw[base + p];
        // value = (C + A * fx) + B * fy, the general path's order.
        auto interp = [&](const f32* g, u32 p) {
            const __m128 fxv = _mm_set1_ps(gfx[base + p]), fyv = _mm_set1_ps(gfy[base + p]);
            return _mm_add_ps(_mm_add_ps(_mm_loadu_ps(g + 8), _mm_mul_ps(_mm_loadu_ps(g), fxv)),
                              _mm_mul_ps(_mm_loadu_ps(g + 4), fyv));
        };
        for (u32 ch = 0; ch < 2; ++ch) {
            if (!plan.usesColor[ch]) continue;
            __m128i both[2] = {zero, zero};
            for (u32 p = 0; p < n; ++p) {
                const __m128 v = _mm_add_ps(_mm_mul_ps(interp(P + (1 + ch) * kPlaneGroup, p), _mm_set1_ps(w[p])), half);
                const __m128i i = _mm_cvttps_epi32(v);
                both[p] = _mm_packs_epi32(i, i);
            }
            ras[ch] = _mm_min_epi16(_mm_max_epi16(_mm_unpacklo_epi64(both[0], both[1]), zero), c255);
        }
        for (u32 r = 0; r < 4; ++r) {
            if (!(plan.regsWritten & (1u << r))) continue;
            file[r] = LoadLanes(plan.init[r]);
            file[4 + r] = LoadLanes(plan.init[4 + r]);
        }
        s32 ind[2][4][4];        // per pixel, the texel of each indirect stage
        s32 off[2][2] = {}, prevOff[2][2] = {};  // per pixel, indirect offsets in 1/128 texel
        if (plan.indUsed) {
            for (u32 p = 0; p < n; ++p) {
                for (u32 j = 0; j < 4; ++j) {
                    s32* out = ind[p][j];
                    out[0] = out[1] = out[2] = out[3] = 0;
                    const FastStage& im = plan.ind[j];
                    if (!(plan.indUsed & (1u << j)) || !im.texels) continue;
                    alignas(16) f32 lanes[4];
                    _mm_store_ps(lanes, interp(P + im.texGroup * kPlaneGroup, p));
                    f32 sc = lanes[0] * w[p], tc = lanes[1] * w[p];
                    if (im.proj) {
                        const f32 q = lanes[2] * w[p];
                        if (q != 0.0f) { sc /= q; tc /= q; }
                    }
                    sc *= 1.0f / f32(1u << plan.indScale[j][0]);
                    tc *= 1.0f / f32(1u << plan.indScale[j][1]);
                    alignas(16) s16 texel[8];
                    _mm_store_si128(reinterpret_cast<__m128i*>(texel), SampleFast(im, sc, tc));
                    for (int k = 0; k < 4; ++k) out[k] = texel[k];
                }
            }
        }
        for (u32 st = 0; st < numStages; ++st) {
            const FastStage& g = plan.stages[st];
            if (plan.indUsed || g.ind) {
                const TevStage& ts = s.stages[st];
                for (u32 p = 0; p < n; ++p) {
                    off[p][0] = off[p][1] = 0;
                    if (g.ind) {
                        static const s32 kNone[4] = {0, 0, 0, 0};
                        IndirectOffset(s, ts, (ts.indStage & 3) < 4 && plan.indUsed ? ind[p][ts.indStage & 3] : kNone, off[p]);
                        if (ts.indAddPrev) { off[p][0] += prevOff[p][0]; off[p][1] += prevOff[p][1]; }
                    }
                    prevOff[p][0] = off[p][0];
                    prevOff[p][1] = off[p][1];
                }
            }
            if (g.tex) {
                __m128i tx[2] = {zero, zero};
                for (u32 p = 0; p < n && !g.ind; ++p) {
                    tx[p] = g.linear ? FetchLinear(g, gu[st][base + p], gv[st][base + p])
                                     : FetchNearest(g, gu[st][base + p], gv[st][base + p]);
                }
                for (u32 p = 0; p < n && g.ind; ++p) {
                    const __m128 v = interp(P + g.texGroup * kPlaneGroup, p);
                    alignas(16) f32 lanes[4];
                    _mm_store_ps(lanes, v);
                    f32 sc = lanes[0] * w[p], tc = lanes[1] * w[p];
                    if (g.proj) {
                        const f32 q = lanes[2] * w[p];
                        if (q != 0.0f) { sc /= q; tc /= q; }
                    }
                    if (g.ind) {
                        const TevStage& ts = s.stages[st];
                        sc = (IndirectWrap(sc * g.fW, ts.indWrapS) + f32(off[p][0]) * (1.0f / 128)) / g.fW;
                        tc = (IndirectWrap(tc * g.fH, ts.indWrapT) + f32(off[p][1]) * (1.0f / 128)) / g.fH;
                    }
                    tx[p] = SampleFast(g, sc, tc);
                }
                __m128i both = _mm_unpacklo_epi64(tx[0], tx[1]);
                if (!g.texSwapId) both = ApplySwap(both, g.texSwap);
                file[kTex] = both;
                file[kTexSplat] = Splat3(both);
            } else {
                file[kTex] = file[kTexSplat] = zero;
            }
            if (g.ras >= 0) {
                __m128i rv = ras[g.ras];
                if (!g.rasSwapId) rv = ApplySwap(rv, g.rasSwap);
                file[kRas] = rv;
                file[kRasSplat] = Splat3(rv);
            } else {
                file[kRas] = file[kRasSplat] = zero;
            }
            file[kKonst] = LoadLanes(g.konst);
            auto operand = [&](int k) {
                if (g.sameSrc & (1u << k)) return file[g.colorSrc[k]];
                return _mm_or_si128(_mm_and_si128(file[g.colorSrc[k]], rgbMask),
                                    _mm_and_si128(file[g.alphaSrc[k]], alphaMask));
            };
            const __m128i a = _mm_min_epi16(_mm_max_epi16(operand(0), zero), c255);
            const __m128i b = _mm_min_epi16(_mm_max_epi16(operand(1), zero), c255);
            const __m128i c = _mm_min_epi16(_mm_max_epi16(operand(2), zero), c255);
            const __m128i d = operand(3);
            const __m128i cc = _mm_add_epi16(c, _mm_srli_epi16(c, 7));
            __m128i l = _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(_mm_set1_epi16(256), cc)),
                                      _mm_mullo_epi16(b, cc));
            l = _mm_srli_epi16(_mm_add_epi16(l, _mm_set1_epi16(128)), 8);
            const __m128i neg = LoadLanes(g.neg);
            l = _mm_sub_epi16(_mm_xor_si128(l, neg), neg);
            __m128i v = _mm_add_epi16(_mm_add_epi16(d, l), LoadLanes(g.bias));
            v = _mm_srai_epi16(_mm_mullo_epi16(v, LoadLanes(g.mul)), 1);
            v = _mm_min_epi16(_mm_max_epi16(v, LoadLanes(g.lo)), LoadLanes(g.hi));
            if (g.colorReg == g.alphaReg) {
                file[kRegs + g.colorReg] = v;
            } else {
                __m128i& cr = file[kRegs + g.colorReg];
                cr = _mm_or_si128(_mm_andnot_si128(rgbMask, cr), _mm_and_si128(v, rgbMask));
                __m128i& ar = file[kRegs + g.alphaReg];
                ar = _mm_or_si128(_mm_andnot_si128(alphaMask, ar), _mm_and_si128(v, alphaMask));
            }
            // A register's splat is only read as a colour operand of a later stage.
            if (g.splatNeeded & (1u << g.colorReg)) file[kRegSplat + g.colorReg] = Splat3(file[kRegs + g.colorReg]);
            if (g.splatNeeded & (1u << g.alphaReg)) file[kRegSplat + g.alphaReg] = Splat3(file[kRegs + g.alphaReg]);
        }
        const __m128i outv = _mm_min_epi16(_mm_max_epi16(file[kRegs], zero), c255);
        const __m128i bytes = _mm_packus_epi16(outv, outv);
        const u32 out[2] = {u32(_mm_cvtsi128_si32(bytes)), u32(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)))};
        for (u32 p = 0; p < n; ++p) {
            const Live& px = live[base + p];
            const u32 packed = out[p];
            if (!plan.alphaPass[packed >> 24]) continue;
            if (!early) {
                ++m.bottomIn;
                if (!px.zPass) continue;
                ++m.bottomOut;
                if (zWrite) px.zrow[px.x] = px.z;
            }
            ++m.clearIn;
            u32* dstp = px.crow + px.x;
            if (plan.plainWrite) {
                const u32 q = QuantizeColor(packed, pixelFmt);
                *dstp = (*dstp & ~plan.writeMask) | (q & plan.writeMask);
            } else if (plan.alphaBlend) {
                // BlendPixel's (src a + dst (255 - a) + 127) / 255 per channel; the sum
                // stays below 65153, where x / 255 == (x * 32897) >> 23.
                const u32 dst = *dstp, a = packed >> 24;
                u32 blended = 0;
                for (u32 k = 0; k < 32; k += 8) {
                    const u32 v = ((packed >> k) & 255) * a + ((dst >> k) & 255) * (255 - a) + 127;
                    blended |= ((v * 32897u) >> 23) << k;
                }
                const u32 q = QuantizeColor(blended, pixelFmt);
                *dstp = (dst & ~plan.writeMask) | (q & plan.writeMask);
            } else {
                const s32 o[4] = {s32(packed & 255), s32((packed >> 8) & 255), s32((packed >> 16) & 255),
                                  s32(packed >> 24)};
                *dstp = BlendPixel(s, o, *dstp, px.x, px.y);
            }
        }
    };

    for (s32 y = y0; y <= y1; ++y, r0 += t.stepY[0], r1 += t.stepY[1], r2 += t.stepY[2]) {
        // Skip the empty run at the start of the row quickly.
        s32 x0 = t.minX;
        const s32 x1 = t.maxX;
        s64 e0 = r0, e1 = r1, e2 = r2;
        while (x0 <= x1 && (e0 | e1 | e2) < 0) {
            ++x0;
            e0 += t.stepX[0]; e1 += t.stepX[1]; e2 += t.stepX[2];
        }
        u32* crow = color_.data() + size_t(y) * kEfbWidth;
        u32* zrow = depth_.data() + size_t(y) * kEfbWidth;
        const f32 fy = f32(y) + 0.5f - t.refY;
        const f64 zRow = t.zB * (f64(y) + 0.5) + t.zC;
        for (s32 x = x0; x <= x1; ++x, e0 += t.stepX[0], e1 += t.stepX[1], e2 += t.stepX[2]) {
            if ((e0 | e1 | e2) < 0) continue;
            f64 zf = t.zA * (f64(x) + 0.5) + zRow;
            zf = zf < 0 ? 0 : (zf > 16777215.0 ? 16777215.0 : zf);
            const u32 z = QuantizeDepth(u32(zf + 0.5), pixelFmt);
            const bool zPass = !zTest || Compare(zFunc, s32(z), s32(zrow[x]));
            if (early) {
                ++m.topIn;
                if (!zPass) continue;
                ++m.topOut;
                if (zWrite) zrow[x] = z;
            }
            live[nLive] = Live{crow, zrow, x, y, z, zPass};
            gfx[nLive] = f32(x) + 0.5f - t.refX;
            gfy[nLive] = fy;
            if (++nLive == kGroup) {
                prepare();
                for (u32 i = 0; i < kGroup; i += 2) shade(i, 2);
                nLive = 0;
            }
        }
    }
    if (nLive) {
        prepare();  // lanes past nLive hold earlier pixels' values, which are unused
        for (u32 i = 0; i < nLive; i += 2) shade(i, std::min<u32>(2, nLive - i));
    }
    metrics.topIn += m.topIn;
    metrics.topOut += m.topOut;
    metrics.bottomIn += m.bottomIn;
    metrics.bottomOut += m.bottomOut;
    metrics.clearIn += m.clearIn;
}

}  // namespace gxi
