// The fast pixel path: the same per-pixel pipeline as Rasterizer::ShadeRow
// for the states most draws use (no fog, no level of detail, no comparing
// combiner operations), worked out once per state instead of per pixel.
//
// The combiner runs on 16-bit lanes (r, g, b, a) of SIMD registers. Every
// value stays inside 16 bits: operands a, b, c are 0..255, d and registers
// -1024..1023, so d +- lerp + bias is at most +-1407 and times 8 still fits.
// Floating-point steps keep the general path's operations and order, so the
// two paths give the same pixels (checked by the tests over random states).
#include "platform/gx/GXPixelOps.h"
#include "platform/gx/GXRaster.h"
#include "platform/gx/GXShadeRows.h"
#include "platform/gx/GXShadeWidth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace gxi {

namespace {

std::atomic<bool> gFastPath{true};
std::atomic<bool> gWide{true};
std::atomic<u8> gMaxWidth{kShade512};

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

}  // namespace

void SetFastPixelPath(bool on) { gFastPath.store(on); }
bool FastPixelPath() { return gFastPath.load(); }

void SetWideShading(bool on) { gWide.store(on); }
bool WideShading() { return ShadeWidthInUse() != kShade128; }

void SetMaxShadeWidth(ShadeWidth width) { gMaxWidth.store(width); }
namespace {
// What the processor has, found once at start-up (no guard to check per call:
// this is asked for every run of rows).
const ShadeWidth kProcessorWidth = [] {
    __builtin_cpu_init();  // static initialisers may run before the library's own
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")) return kShade512;
    return __builtin_cpu_supports("avx2") ? kShade256 : kShade128;
}();
}  // namespace

ShadeWidth ShadeWidthInUse() {
    if (!gWide.load(std::memory_order_relaxed)) return kShade128;
    return ShadeWidth(std::min<u8>(kProcessorWidth, gMaxWidth.load(std::memory_order_relaxed)));
}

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
    f.pairs = tex.pairs.size() >= size_t(lv.w + 1) * lv.h ? tex.pairs.data() : nullptr;  // level 0 first
    return true;
}

}  // namespace

void PlanFastPath(RasterState& s) {
    FastPlan& p = s.fast;
    p = FastPlan{};
    if (!FastPixelPath() || s.numStages > kMaxStages) return;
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
            if (!PlanTexture(s, g.texMap, g.texCoord, f)) return;
            f.lod = s.stageLod[i];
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
    p.indRead = 0;
    for (u32 i = 0; i < s.numStages; ++i) {
        if (s.stageInd[i]) p.indRead |= u8(1u << (s.stages[i].indStage & 3));
    }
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
        f.reads = 0;
        for (int k = 0; k < 4; ++k) f.reads |= u16(1u << f.colorSrc[k] | 1u << f.alphaSrc[k]);
        f.kind = kStageGeneral;
        f.clampBC = 0;
        bool plain = true;
        for (int k = 0; k < 8; ++k) plain = plain && f.bias[k] == 0 && f.mul[k] == 2 && f.neg[k] == 0;
        auto zero = [&](int k) { return f.colorSrc[k] == kZero && f.alphaSrc[k] == kZero; };
        // Only the registers can hold values outside 0..255.
        auto reg = [&](int k) { return f.colorSrc[k] < kTex || f.alphaSrc[k] < kTex; };
        if (plain && zero(0) && zero(3) && (f.sameSrc & 6) == 6) {
            f.kind = kStageLerp;
            f.clampBC = reg(1) || reg(2);
        } else if (plain && zero(0) && zero(1) && zero(2)) {
            f.kind = kStageD;
        } else if (plain && zero(0)) {
            f.kind = kStageLerpAdd;
            f.clampBC = reg(1) || reg(2);
        }
        f.splatNeeded = 0;
        for (u32 j = i + 1; j < s.numStages; ++j) {
            for (int k = 0; k < 4; ++k) {
                const u8 slot = p.stages[j].colorSrc[k];
                if (slot >= kRegSplat && slot < kRegSplat + 4) f.splatNeeded |= u8(1u << (slot - kRegSplat));
            }
        }
    }
    // A stage sampling what an earlier one sampled (the same map at the same
    // coordinate, plainly) reads that stage's texels instead of fetching them again.
    for (u32 i = 0; i < s.numStages; ++i) {
        FastStage& f = p.stages[i];
        f.texFrom = 0xFF;
        f.texKeep = 0;
        if (!f.tex || f.lod || f.ind) continue;
        for (u32 j = 0; j < i; ++j) {
            FastStage& e = p.stages[j];
            if (!e.tex || e.lod || e.ind || e.texFrom != 0xFF) continue;
            if (s.stages[j].texMap != s.stages[i].texMap || s.stages[j].texCoord != s.stages[i].texCoord) continue;
            f.texFrom = u8(j);
            e.texKeep = 1;
            break;
        }
    }
    // Plane groups read several lanes at a time: 1 / w, colours, the coordinates
    // of stages sampled without a level of detail and of indirect stages.
    p.planeGroups = 1;
    for (u32 ch = 0; ch < 2; ++ch) {
        if (p.usesColor[ch]) p.planeGroups |= u16(1u << (1 + ch));
    }
    for (u32 i = 0; i < s.numStages; ++i) {
        const FastStage& f = p.stages[i];
        if (f.tex && !f.lod) p.planeGroups |= u16(1u << f.texGroup);
    }
    for (u32 j = 0; j < 4; ++j) {
        if ((p.indUsed & (1u << j)) && p.ind[j].texels) p.planeGroups |= u16(1u << p.ind[j].texGroup);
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
    // (o 255 + d 255 + 127) / 255 is o + d exactly: the blend is a saturating add.
    p.addBlend = s.blendMode == GX_BM_BLEND && s.blendSrc == GX_BL_ONE && s.blendDst == GX_BL_ONE && !dithers;
    u32 mask = 0;
    if (s.colorUpdate) mask |= 0x00FFFFFFu;
    if (s.pixelFmt == GX_PF_RGBA6_Z24 ? s.alphaUpdate : s.colorUpdate) mask |= 0xFF000000u;
    p.writeMask = mask;
    bool alphaAlways = true;
    for (u32 a = 0; a < 256; ++a) alphaAlways = alphaAlways && p.alphaPass[a];
    p.alphaAlways = alphaAlways;
    p.fog = s.fogType != GX_FOG_NONE;
    p.lodStages = 0;
    for (u32 i = 0; i < s.numStages; ++i) p.lodStages |= p.stages[i].tex && p.stages[i].lod;
    p.storeWhole = alphaAlways && mask == 0xFFFFFFFFu && s.pixelFmt == GX_PF_RGB8_Z24;
    p.on = 1;
}

namespace {

// |x| below this: sums and products of a few such stay finite.
constexpr f64 kFiniteBound = 1e30;

// A bound on |(C + A fx) + B fy| over the triangle's pixels (fx, fy from
// its plane origin), or infinity where a coefficient is not finite.
f64 PlaneBound(const f32* p, u32 lane, f64 fxMax, f64 fyMax) {
    const f64 a = p[lane], b = p[4 + lane], c = p[8 + lane];
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return HUGE_VAL;
    return std::abs(c) + std::abs(a) * fxMax + std::abs(b) * fyMax;
}

// The level and filter Sample() reads at level of detail lod, where it reads
// one level alone (no blend of two); false where it blends.
bool OneLevel(const DecodedTexture& tex, const TexObjData& o, f32 lod, u32& level, bool& linear) {
    const bool mag = lod <= 0.0f;
    const u32 filter = mag ? o.magFilter : o.minFilter;
    if (mag || !o.mipmap || tex.levels.size() == 1 || filter <= GX_LINEAR) {
        level = 0;
        linear = mag ? (o.magFilter == GX_LINEAR)
                     : (filter == GX_LINEAR || filter == GX_LIN_MIP_NEAR || filter == GX_LIN_MIP_LIN);
        return true;
    }
    const f32 maxLevel = f32(tex.levels.size() - 1);
    lod = std::clamp(lod, f32(o.minLod) / 256.0f, std::min(f32(o.maxLod) / 256.0f, maxLevel));
    if (lod < 0) lod = 0;
    linear = filter == GX_LIN_MIP_NEAR || filter == GX_LIN_MIP_LIN;
    if (filter == GX_NEAR_MIP_NEAR || filter == GX_LIN_MIP_NEAR) {
        level = std::min(u32(lod + 0.5f), u32(maxLevel));
        return true;
    }
    // Two levels weighted 1 - f and f: with f zero, c0 1 + c1 0 is c0 to the bit.
    level = std::min(u32(lod), u32(maxLevel));
    return lod - f32(level) == 0.0f;
}

}  // namespace

// Why the level of detail is then one value: with the 1 / w plane's A and B
// zero, every pixel's 1 / w is (C + 0 fx) + 0 fy = C, so w is one value;
// TexLod's derivatives are w (A' - s 0) (or 1 / q (A' - s 0) for a
// projected coordinate whose q plane is flat), where s 0 is a signed zero
// as long as s is finite, which the bounds below make sure of; the sign
// the zero may leave on a derivative is squared away. So rho, its log and
// the level are the same bits on every pixel, and are worked out once
// (TexLod itself, at s = t = 0).
bool PlanConstantLod(const Rasterizer::Tri& t, const RasterState& s, const f32* P, FastPlan& out) {
    const FastPlan& plan = s.fast;
    if (P[0] != 0.0f || P[4] != 0.0f || !std::isfinite(P[8]) || P[8] == 0.0f) return false;
    const f32 w = 1.0f / P[8];
    if (!std::isfinite(w)) return false;
    // Every pixel's distance from the plane origin, with a pixel to spare.
    const f64 fxMax = std::max(std::abs(t.minX + 0.5 - t.refX), std::abs(t.maxX + 0.5 - t.refX)) + 1.0;
    const f64 fyMax = std::max(std::abs(t.minY + 0.5 - t.refY), std::abs(t.maxY + 0.5 - t.refY)) + 1.0;
    bool any = false;
    for (u32 st = 0; st < s.numStages; ++st) {
        const FastStage& g = plan.stages[st];
        if (!g.tex || !g.lod || g.ind) continue;
        const f32* ps = P + g.texGroup * kPlaneGroup;
        const f64 sBound = PlaneBound(ps, 0, fxMax, fyMax) * std::abs(f64(w));
        const f64 tBound = PlaneBound(ps, 1, fxMax, fyMax) * std::abs(f64(w));
        if (!(sBound < kFiniteBound && tBound < kFiniteBound)) continue;
        f32 qw = 0.0f;
        if (g.proj) {
            // q flat and not zero; s / q and t / q stay finite.
            if (ps[2] != 0.0f || ps[6] != 0.0f || !std::isfinite(ps[10]) || ps[10] == 0.0f) continue;
            qw = ps[10];
            const f64 q = std::abs(f64(qw) * f64(w));
            if (!(q > 0.0) || !(sBound < kFiniteBound * q && tBound < kFiniteBound * q)) continue;
        }
        const TevStage& ts = s.stages[st];
        const DecodedTexture& tex = *s.maps[ts.texMap];
        const TexObjData& o = s.mapObj[ts.texMap];
        const f32 lod = TexLod(ps, P, 0.0f, 0.0f, w, g.proj != 0, qw, tex, o);
        u32 level = 0;
        bool linear = false;
        if (!OneLevel(tex, o, lod, level, linear) || level >= tex.levels.size()) continue;
        const DecodedTexture::Level& lv = tex.levels[level];
        if (lv.w == 0 || lv.h == 0 || lv.texels.size() < size_t(lv.w) * lv.h) continue;
        if (!any) {
            out = plan;
            any = true;
        }
        FastStage& f = out.stages[st];
        f.lod = 0;
        f.linear = linear;
        f.texW = s32(lv.w);
        f.texH = s32(lv.h);
        f.fW = f32(lv.w);
        f.fH = f32(lv.h);
        f.maskS = (o.wrapS == GX_REPEAT && (lv.w & (lv.w - 1)) == 0) ? s32(lv.w - 1) : -1;
        f.maskT = (o.wrapT == GX_REPEAT && (lv.h & (lv.h - 1)) == 0) ? s32(lv.h - 1) : -1;
        f.texels = lv.texels.data();
        f.pairs = nullptr;
        if (level < tex.pairStart.size() &&
            tex.pairs.size() >= size_t(tex.pairStart[level]) + size_t(lv.w + 1) * lv.h) {
            f.pairs = tex.pairs.data() + tex.pairStart[level];
        }
        out.planeGroups |= u16(1u << f.texGroup);
    }
    if (any) {
        out.lodStages = 0;
        for (u32 i = 0; i < s.numStages; ++i) out.lodStages |= out.stages[i].tex && out.stages[i].lod;
    }
    return any;
}

void Rasterizer::ShadeRowsFast(const Tri& t, const RasterState& s, const f32* planes, s32 y0, s32 y1,
                               s64 r0, s64 r1, s64 r2, PixMetrics& metrics) {
    switch (ShadeWidthInUse()) {
    case kShade512: ShadeRowsWide512(t, s, planes, y0, y1, r0, r1, r2, color_.data(), depth_.data(), metrics); break;
    case kShade256: ShadeRowsWide(t, s, planes, y0, y1, r0, r1, r2, color_.data(), depth_.data(), metrics); break;
    default: ShadeRowsWith<V128>(t, s, planes, y0, y1, r0, r1, r2, color_.data(), depth_.data(), metrics); break;
    }
}

}  // namespace gxi
