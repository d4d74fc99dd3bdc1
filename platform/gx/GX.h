#pragma once
// Graphics processor library stand-in: a software rasteriser into an embedded
// frame buffer (EFB), with copies to external frame buffers and textures.
//
// Everything it reads from memory (vertex arrays, index data, display lists,
// textures) is in the console's byte order (big-endian). Calls are made by one
// thread at a time (the render device's lock); GXReadDrawSync may be read from
// any thread. Commands take effect in order: drawing may be deferred and run on
// worker threads, but every copy, read-back and GXDrawDone sees all earlier work.
// Features the stand-in cannot draw (bump coordinates, palette textures, ...)
// are reported once on stderr and raise GXHostGetError(); such draws draw
// nothing rather than something wrong.
#include "platform/gx/GXEnum.h"

#include <cstring>

// ---- Start and copies -------------------------------------------------------
GXFifoObj* GXInit(void* base, u32 size);
void GXSetZScaleOffset(f32 scale, f32 offset);
void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt);
void GXSetCopyFilter(GXBool aa, const u8 samplePattern[12][2], GXBool vf, const u8 vfilter[7]);
void GXSetDispCopySrc(u16 left, u16 top, u16 wd, u16 ht);
f32 GXGetYScaleFactor(u16 efbHeight, u16 xfbHeight);
u32 GXSetDispCopyYScale(f32 vscale);  // returns the number of XFB lines
void GXSetDispCopyDst(u16 wd, u16 ht);
void GXSetDispCopyGamma(GXGamma gamma);
void GXSetFieldMode(GXBool fieldMode, GXBool halfAspectRatio);
void GXSetCopyClear(GXColor clearColor, u32 clearZ);
void GXCopyDisp(void* dest, GXBool clear);
void GXSetTexCopySrc(u16 left, u16 top, u16 wd, u16 ht);
void GXSetTexCopyDst(u16 wd, u16 ht, GXTexFmt fmt, GXBool mipmap);
void GXCopyTex(void* dest, GXBool clear);
u32 GXGetTexBufferSize(u16 width, u16 height, u32 format, GXBool mipmap, u8 maxLod);

// ---- Synchronisation --------------------------------------------------------
void GXFlush();
void GXDrawDone();
void GXPixModeSync();
void GXSetDrawSync(u16 token);
u16 GXReadDrawSync();
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback cb);
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback cb);
GXFifoObj* GXGetCPUFifo();
void GXGetFifoPtrs(const GXFifoObj* fifo, void** readPtr, void** writePtr);
void GXEnableBreakPt(void* breakPtr);
void GXDisableBreakPt();
void GXReadPixMetric(u32* topPixelsIn, u32* topPixelsOut, u32* bottomPixelsIn,
                     u32* bottomPixelsOut, u32* clearPixelsIn, u32* copyClocks);
void GXClearPixMetric();
void GXInvalidateVtxCache();
void GXInvalidateTexAll();

// ---- Raster state -----------------------------------------------------------
void GXSetViewport(f32 xOrig, f32 yOrig, f32 wd, f32 ht, f32 nearZ, f32 farZ);
void GXSetViewportJitter(f32 xOrig, f32 yOrig, f32 wd, f32 ht, f32 nearZ, f32 farZ, u32 field);
void GXSetScissor(u32 left, u32 top, u32 wd, u32 ht);
void GXSetCullMode(GXCullMode mode);
void GXSetZMode(GXBool compareEnable, GXCompare func, GXBool updateEnable);
void GXSetZCompLoc(GXBool beforeTex);
void GXSetColorUpdate(GXBool updateEnable);
void GXSetAlphaUpdate(GXBool updateEnable);
void GXSetAlphaCompare(GXCompare comp0, u8 ref0, GXAlphaOp op, GXCompare comp1, u8 ref1);
void GXSetBlendMode(GXBlendMode type, GXBlendFactor srcFactor, GXBlendFactor dstFactor,
                    GXLogicOp op);
void GXSetFog(GXFogType type, f32 startZ, f32 endZ, f32 nearZ, f32 farZ, GXColor color);
void GXSetDither(GXBool dither);
void GXSetClipMode(GXClipMode mode);
void GXSetLineWidth(u8 width, u32 texOffsets);  // width in 1/6 pixel
void GXSetPointSize(u8 size, u32 texOffsets);   // size in 1/6 pixel
void GXSetProjection(const Mtx44 mtx, GXProjectionType type);
void GXLoadPosMtxImm(const Mtx mtx, u32 id);
void GXLoadNrmMtxImm(const Mtx mtx, u32 id);
void GXLoadTexMtxImm(const Mtx mtx, u32 id, GXTexMtxType type);
void GXSetCurrentMtx(u32 id);

// ---- Vertices -----------------------------------------------------------------
void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr attr, GXAttrType type);
void GXSetVtxAttrFmt(GXVtxFmt vtxfmt, GXAttr attr, GXCompCnt cnt, GXCompType type, u8 frac);
void GXSetArray(GXAttr attr, const void* base, u8 stride);
// After GXBegin the caller writes exactly nverts vertices, attribute by
// attribute in the order PNMTXIDX, TEXnMTXIDX, POS, NRM, CLR0, CLR1, TEX0..7,
// with the write functions below (direct data, or 8/16-bit indices).
void GXBegin(GXPrimitive type, GXVtxFmt vtxfmt, u16 nverts);
void GXEnd();
void GXCallDisplayList(const void* list, u32 nbytes);

// The write-gather pipe: the GXWGFifo* writes below go to the command FIFO,
// or, between GXRedirectWriteGatherPipe(dest) and GXRestoreWriteGatherPipe(),
// one after the other to memory from dest (32-byte aligned; the caller owns
// enough room), in the console's byte order. Returns dest, null when refused.
volatile void* GXRedirectWriteGatherPipe(void* dest);
void GXRestoreWriteGatherPipe();

namespace gxi {
// Unfilled bytes of the primitive between GXBegin and its last vertex (both
// null otherwise). Writes that stay clear of the end store directly; the
// rest, which may complete and draw the primitive, go through WgPush.
// Written for every vertex while the workers draw: a cache line of its own,
// so that their reads of neighbouring globals do not bounce it.
struct alignas(64) WgWindow {
    u8* cur;
    u8* end;
};
extern WgWindow gWg;
void WgPush(const u8* bytes, u32 n);
}  // namespace gxi

inline void GXWGFifoU8(u8 v) {
    if (gxi::gWg.end - gxi::gWg.cur > 1) {
        *gxi::gWg.cur++ = v;
        return;
    }
    gxi::WgPush(&v, 1);
}
inline void GXWGFifoU16(u16 v) {
    const u8 b[2] = {u8(v >> 8), u8(v)};
    if (gxi::gWg.end - gxi::gWg.cur > 2) {
        std::memcpy(gxi::gWg.cur, b, 2);
        gxi::gWg.cur += 2;
        return;
    }
    gxi::WgPush(b, 2);
}
inline void GXWGFifoU32(u32 v) {
    const u8 b[4] = {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
    if (gxi::gWg.end - gxi::gWg.cur > 4) {
        std::memcpy(gxi::gWg.cur, b, 4);
        gxi::gWg.cur += 4;
        return;
    }
    gxi::WgPush(b, 4);
}
inline void GXWGFifoF32(f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    GXWGFifoU32(v);
}
inline void GXMatrixIndex1x8(u8 i) { GXWGFifoU8(i); }
inline void GXPosition3f32(f32 x, f32 y, f32 z) { GXWGFifoF32(x); GXWGFifoF32(y); GXWGFifoF32(z); }
inline void GXPosition2f32(f32 x, f32 y) { GXWGFifoF32(x); GXWGFifoF32(y); }
inline void GXPosition3s16(s16 x, s16 y, s16 z) { GXWGFifoU16(u16(x)); GXWGFifoU16(u16(y)); GXWGFifoU16(u16(z)); }
inline void GXPosition2s16(s16 x, s16 y) { GXWGFifoU16(u16(x)); GXWGFifoU16(u16(y)); }
inline void GXPosition3u8(u8 x, u8 y, u8 z) { GXWGFifoU8(x); GXWGFifoU8(y); GXWGFifoU8(z); }
inline void GXPosition1x8(u8 i) { GXWGFifoU8(i); }
inline void GXPosition1x16(u16 i) { GXWGFifoU16(i); }
inline void GXNormal3f32(f32 x, f32 y, f32 z) { GXWGFifoF32(x); GXWGFifoF32(y); GXWGFifoF32(z); }
inline void GXNormal3s16(s16 x, s16 y, s16 z) { GXWGFifoU16(u16(x)); GXWGFifoU16(u16(y)); GXWGFifoU16(u16(z)); }
inline void GXNormal1x8(u8 i) { GXWGFifoU8(i); }
inline void GXNormal1x16(u16 i) { GXWGFifoU16(i); }
inline void GXColor1u32(u32 rgba) { GXWGFifoU32(rgba); }
inline void GXColor4u8(u8 r, u8 g, u8 b, u8 a) { GXWGFifoU8(r); GXWGFifoU8(g); GXWGFifoU8(b); GXWGFifoU8(a); }
inline void GXColor3u8(u8 r, u8 g, u8 b) { GXWGFifoU8(r); GXWGFifoU8(g); GXWGFifoU8(b); }
inline void GXColor1u16(u16 c) { GXWGFifoU16(c); }
inline void GXColor1x8(u8 i) { GXWGFifoU8(i); }
inline void GXColor1x16(u16 i) { GXWGFifoU16(i); }
inline void GXTexCoord2f32(f32 s, f32 t) { GXWGFifoF32(s); GXWGFifoF32(t); }
inline void GXTexCoord1f32(f32 s) { GXWGFifoF32(s); }
inline void GXTexCoord2s16(s16 s, s16 t) { GXWGFifoU16(u16(s)); GXWGFifoU16(u16(t)); }
inline void GXTexCoord2u16(u16 s, u16 t) { GXWGFifoU16(s); GXWGFifoU16(t); }
inline void GXTexCoord2u8(u8 s, u8 t) { GXWGFifoU8(s); GXWGFifoU8(t); }
inline void GXTexCoord1x8(u8 i) { GXWGFifoU8(i); }
inline void GXTexCoord1x16(u16 i) { GXWGFifoU16(i); }

// ---- Textures -----------------------------------------------------------------
void GXInitTexObj(GXTexObj* obj, void* image, u16 width, u16 height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap);
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, f32 minLod,
                     f32 maxLod, f32 lodBias, GXBool biasClamp, GXBool doEdgeLod,
                     GXAnisotropy maxAniso);
void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt);
void GXInitTexObjEdgeLOD(GXTexObj* obj, GXBool doEdgeLod);
void GXInitTexObjMaxAniso(GXTexObj* obj, GXAnisotropy maxAniso);
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
void GXInitTexObjMinLOD(GXTexObj* obj, f32 minLod);
void GXInitTexObjMaxLOD(GXTexObj* obj, f32 maxLod);
void GXInitTexObjLODBias(GXTexObj* obj, f32 lodBias);
GXTexWrapMode GXGetTexObjWrapS(const GXTexObj* obj);
GXTexWrapMode GXGetTexObjWrapT(const GXTexObj* obj);
u16 GXGetTexObjWidth(const GXTexObj* obj);
u16 GXGetTexObjHeight(const GXTexObj* obj);
GXTexFmt GXGetTexObjFmt(const GXTexObj* obj);
void* GXGetTexObjData(const GXTexObj* obj);
GXBool GXGetTexObjMipMap(const GXTexObj* obj);
void GXGetTexObjLODAll(const GXTexObj* obj, GXTexFilter* minFilt, GXTexFilter* magFilt,
                       f32* minLod, f32* maxLod, f32* lodBias, GXBool* biasClamp,
                       GXBool* doEdgeLod, GXAnisotropy* maxAniso);
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID id);

// ---- Lights ---------------------------------------------------------------------
// Positions and directions are in eye space. Per vertex, a lit channel gives
// material x clamp(ambient + sum over its lights of diffuse x attenuation x colour).
void GXInitLightPos(GXLightObj* lt, f32 x, f32 y, f32 z);
void GXInitLightDir(GXLightObj* lt, f32 nx, f32 ny, f32 nz);  // the direction the light shines in
void GXInitLightColor(GXLightObj* lt, GXColor color);
void GXInitLightAttn(GXLightObj* lt, f32 a0, f32 a1, f32 a2, f32 k0, f32 k1, f32 k2);
void GXInitLightAttnA(GXLightObj* lt, f32 a0, f32 a1, f32 a2);  // angle: a0 + a1 cos + a2 cos^2
void GXInitLightAttnK(GXLightObj* lt, f32 k0, f32 k1, f32 k2);  // distance: 1 / (k0 + k1 d + k2 d^2)
void GXInitLightSpot(GXLightObj* lt, f32 cutoff, GXSpotFn spotFn);  // cutoff in degrees
void GXInitLightDistAttn(GXLightObj* lt, f32 refDistance, f32 refBrightness, GXDistAttnFn distFn);
void GXLoadLightObjImm(const GXLightObj* lt, GXLightID light);

// ---- Texture environment ---------------------------------------------------------
void GXSetNumChans(u8 nChans);
void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc,
                   u32 lightMask, GXDiffuseFn diffFn, GXAttnFn attnFn);
void GXSetChanMatColor(GXChannelID chan, GXColor matColor);
void GXSetChanAmbColor(GXChannelID chan, GXColor ambColor);
void GXSetNumTexGens(u8 nTexGens);
void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType func, GXTexGenSrc src, u32 mtx,
                       GXBool normalize, u32 postMtx);
inline void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType func, GXTexGenSrc src, u32 mtx) {
    GXSetTexCoordGen2(dst, func, src, mtx, GX_FALSE, GX_PTIDENTITY);
}
void GXSetNumTevStages(u8 nStages);
void GXSetNumIndStages(u8 nStages);
// Indirect stages: each samples its map at its coordinate (divided by the
// scale); a stage set indirect adds matrix x (s, t, u) x 2^scaleExp texels
// to its own coordinate, s, t, u being the indirect texel's alpha, blue and
// green (minus 128 where biased).
void GXSetIndTexOrder(GXIndTexStageID indStage, GXTexCoordID coord, GXTexMapID map);
void GXSetIndTexCoordScale(GXIndTexStageID indStage, GXIndTexScale scaleS, GXIndTexScale scaleT);
void GXSetIndTexMtx(GXIndTexMtxID mtx, const f32 offset[2][3], s8 scaleExp);
void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format,
                      GXIndTexBiasSel biasSel, GXIndTexMtxID matrix, GXIndTexWrap wrapS,
                      GXIndTexWrap wrapT, GXBool addPrev, GXBool utcLod, GXIndTexAlphaSel alphaSel);
void GXSetTevDirect(GXTevStageID stage);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, u32 map, GXChannelID color);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c,
                     GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c,
                     GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale,
                     GXBool clamp, GXTevRegID outReg);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale,
                     GXBool clamp, GXTevRegID outReg);
void GXSetTevColor(GXTevRegID id, GXColor color);
void GXSetTevColorS10(GXTevRegID id, GXColorS10 color);
void GXSetTevKColor(GXTevKColorID id, GXColor color);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green,
                           GXTevColorChan blue, GXTevColorChan alpha);
void GXSetTevOp(GXTevStageID stage, GXTevMode mode);
