#pragma once
// Internal state of the graphics stand-in (not for callers; see GX.h).
#include "platform/gx/GXEnum.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GXTexCache.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace gxi {

constexpr u32 kEfbWidth = 640;
constexpr u32 kEfbHeight = 528;
constexpr u32 kMaxStages = 16;
constexpr u32 kMaxTexGens = 8;
constexpr u32 kMaxMaps = 8;

// Texture object as stored inside the opaque 32-byte GXTexObj.
struct TexObjData {
    void* image;
    u16 width, height;
    u8 format, wrapS, wrapT, mipmap;
    u8 minFilter, magFilter, edgeLod, biasClamp;
    u8 maxAniso, pad0;
    s16 minLod, maxLod, lodBias;  // 8.8 fixed point
};
static_assert(sizeof(TexObjData) <= sizeof(GXTexObj), "texture object must fit 32 bytes");

TexObjData ReadTexObj(const GXTexObj* obj);
void WriteTexObj(GXTexObj* obj, const TexObjData& d);

struct TevStage {
    u8 colorIn[4];
    u8 alphaIn[4];
    u8 colorOp, colorBias, colorScale, colorClamp, colorReg;
    u8 alphaOp, alphaBias, alphaScale, alphaClamp, alphaReg;
    u8 texCoord;    // GX_TEXCOORD_NULL for none
    u16 texMap;     // GX_TEXMAP_NULL for none
    u8 channel;     // GXChannelID
    u8 kcsel, kasel;
    u8 rasSwap, texSwap;
    // Indirect set-up (all 0 for a direct stage), GXSetTevIndirect's arguments.
    u8 indStage, indFormat, indBias, indMtx, indWrapS, indWrapT, indAddPrev, indUtcLod, indAlpha;
};

// One indirect texture stage: where it samples and the coordinate's divisor (log2).
struct IndOrder {
    u8 texCoord, texMap, scaleS, scaleT;
};

// One combiner stage worked out for the fast pixel path: operands as slots of
// a register file of 16-bit r, g, b, a lanes (see GXRasterFast.cpp).
// What a fast stage's combiner computes, on every lane: the general form
// d +- lerp(a, b, c) + bias, scaled and clamped; with a = d = 0, no bias,
// scale 1 and an add, lerp(0, b, c) alone; with a = b = c = 0 likewise, the
// clamped d; with a = 0, no bias, scale 1 and an add, d + lerp(0, b, c)
// clamped, its operands mixing colour and alpha sources (as C = CPREV x KONST
// with A = APREV). All are the general form's results to the bit.
enum FastStageKind : u8 { kStageGeneral = 0, kStageLerp = 1, kStageD = 2, kStageLerpAdd = 3 };

struct FastStage {
    u8 colorSrc[4], alphaSrc[4];  // register-file slots of a, b, c, d
    u8 colorReg, alphaReg;        // 0..3
    u8 sameSrc;                   // bit k: operand k takes colour and alpha from one slot
    u8 splatNeeded;               // bit r: a later stage reads register r's alpha as a colour
    u8 tex;                       // samples a texture
    u8 texGroup;                  // plane group of its coordinate
    u8 proj;                      // the coordinate has its own q
    u8 linear;                    // bilinear (else nearest) on level 0
    u8 wrapS, wrapT;
    u8 texSwapId, rasSwapId;      // 1 when the swap table is the identity
    u8 ind;                       // the stage is set indirect (indStage: which)
    u8 lod;                       // sampled per pixel with its level of detail (Sample)
    u8 texFrom;                   // an earlier stage whose texels these are (same map and
                                  // coordinate, neither offset nor by level of detail), or 0xFF
    u8 texKeep;                   // a later stage reuses this stage's texels
    u8 texSwap[4], rasSwap[4];
    u8 kind;                      // FastStageKind: the combiner's work, chosen once per state
    u8 clampBC;                   // kinds "lerp": b or c is a register, clamped first
    u16 reads;                    // bit k: the operands read register-file slot k
    s8 ras;                       // colour channel, -1 for none
    s32 texW, texH, maskS, maskT; // mask -1 unless a power-of-two repeat
    f32 fW, fH;
    const u32* texels;            // level 0; kept alive by RasterState::maps
    const u32* pairs;             // level 0 as DecodedTexture::pairs keeps it, or null
    s16 konst[8], bias[8], mul[8], neg[8], lo[8], hi[8];  // per lane (r, g, b, a)
};

struct FastPlan {
    u8 on;                // the state fits the fast path
    u8 plainWrite;        // no blending, dithering or masking beyond the format's
    u8 alphaBlend;        // else: source-alpha blending without dithering, done inline
    u8 addBlend;          // else: ONE/ONE blending without dithering (a saturating add), done inline
    u8 usesColor[2];
    u8 regsWritten;       // bit r: some stage writes register r
    s16 init[8][8];       // start values of the registers, then their alpha splatted
    u8 alphaPass[256];    // alpha compare result per alpha value
    u32 writeMask;
    u8 indUsed;           // bit j: indirect stage j is read (texels null: reads zero)
    u8 indRead;           // bit j: some fast stage takes its offset from indirect stage j
    u8 indScale[4][2];    // its coordinate's divisor (log2), s and t
    FastStage ind[4];     // its map (the texture fields only)
    FastStage stages[16];
    u16 planeGroups;      // bit g: the shading reads plane group g
    u8 storeWhole;        // every alpha passes and whole RGB8 words are written
    u8 alphaAlways;       // every alpha passes the alpha test
    u8 fog;               // fog is on: the shaded colour is fogged by the pixel's depth
    u8 lodStages;         // some stage is sampled by its level of detail
};

// Everything the per-pixel pipeline reads; copied into each batch when it
// changes so drawing can run later on worker threads.
struct RasterState {
    s32 scissorX0, scissorY0, scissorX1, scissorY1;  // x1, y1 exclusive
    u8 zEnable, zFunc, zUpdate, zBeforeTex;
    u8 colorUpdate, alphaUpdate, dither, pixelFmt;
    u8 alphaComp0, alphaRef0, alphaOp, alphaComp1, alphaRef1;
    u8 blendMode, blendSrc, blendDst, logicOp;
    u8 fogType;
    f32 fogA, fogB, fogC;  // screen depth (0..1) to fog distance, see GXPixel.cpp
    GXColor fogColor;
    u8 numStages;
    TevStage stages[kMaxStages];
    s16 regs[4][4];  // PREV, REG0..2 start values (r, g, b, a)
    u8 konst[4][4];
    u8 swap[4][4];   // swap table: source channel of r, g, b, a
    std::shared_ptr<const DecodedTexture> maps[kMaxMaps];
    TexObjData mapObj[kMaxMaps];
    u8 mapUsed[kMaxMaps];
    u8 numColors;      // colour channels interpolated (0..2)
    u8 numTexCoords;   // texture coordinates interpolated
    u8 texCoordProj[kMaxTexGens];  // 1 when the coordinate has its own q (3x4 matrix)
    u8 numIndStages;
    IndOrder indOrder[4];
    s32 indMtx[3][2][3];  // s.10 fixed point
    s8 indExp[3];         // scale exponent

    // Worked out by the rasteriser when it takes the state (not set by callers).
    u8 early;                       // depth test before the combiner
    u8 stageTex[kMaxStages];        // the stage samples a texture
    u8 stageLod[kMaxStages];        // ... and needs its level of detail
    s8 stageRas[kMaxStages];        // colour channel read by the stage, -1 for none
    s32 stageKonst[kMaxStages][4];  // selected constant colour and alpha
    u8 stageInd[kMaxStages];        // the stage is set indirect
    u8 indUsed;                     // bit j: indirect stage j feeds some stage
    FastPlan fast;
};

struct VtxAttrFmt {
    u8 cnt, type, frac;
};

struct Viewport {
    f32 x, y, w, h, nearZ, farZ;
};

struct TexGen {
    u8 type, src, normalize;
    u32 mtx, postMtx;
};

struct ChanCtrl {
    u8 enable, ambSrc, matSrc;
    GXColor mat, amb;
    u8 lightMask, diffFn, attnFn;
};

// Light object as stored inside the opaque 64-byte GXLightObj.
struct LightData {
    f32 pos[3];
    f32 dir[3];  // towards the light: the negated direction it shines in
    f32 a[3];    // angle attenuation a0 + a1 cos + a2 cos^2
    f32 k[3];    // distance attenuation k0 + k1 d + k2 d^2 (divides)
    GXColor color;
};
static_assert(sizeof(LightData) <= sizeof(GXLightObj), "light object must fit 64 bytes");

// Reports a problem once on stderr and raises the host error flag.
void Report(u32 flag, const std::string& text);

}  // namespace gxi
