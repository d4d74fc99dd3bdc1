#pragma once
// The one library context shared by the stand-in's source files.
#include "platform/gx/GXRaster.h"
#include "platform/gx/GXTexCache.h"

#include <cstdarg>
#include <set>
#include <type_traits>
#include <sstream>

namespace gxi {

struct Context {
    // Command FIFO: only the write pointer is modelled; every command moves it.
    GXFifoObj fifoObj{};
    u8* fifoBase = nullptr;
    u32 fifoSize = 0;
    u32 fifoWrite = 0;
    bool bpEnabled = false;
    void* bpAddr = nullptr;
    std::atomic<u16> token{0};
    GXDrawSyncCallback drawSyncCb = nullptr;
    GXBreakPtCallback breakPtCb = nullptr;

    // Current pipeline state; rs is copied to the rasteriser when dirty.
    RasterState rs{};
    bool rsDirty = true;
    bool drawBlocked = false;     // the current state has something unsupported (see PrepareDraw)
    u32 pixelFmtUnsupported = 0;  // 1 + the unsupported pixel format last set, 0 when supported
    TexObjData maps[kMaxMaps]{};
    bool mapLoaded[kMaxMaps]{};
    GXFogType fogType = GX_FOG_NONE;
    f32 fogStart = 0, fogEnd = 0, fogNear = 0, fogFar = 0;

    Viewport vp{0, 0, 640, 480, 0, 1};
    f32 zScale = 1.0f, zOffset = 0.0f;
    u8 cull = GX_CULL_BACK;
    u8 clipMode = GX_CLIP_ENABLE;
    f32 proj[4][4]{};
    u8 projType = GX_ORTHOGRAPHIC;
    f32 posMtx[10][3][4]{};
    f32 nrmMtx[10][3][3]{};
    f32 texMtx[10][3][4]{};
    f32 postMtx[20][3][4]{};  // GX_PTTEXMTX0 ...
    LightData lights[8]{};
    u8 texMtxType[10]{};
    u32 curMtx = 0;
    u8 numChans = 0;
    ChanCtrl chan[4]{};
    u8 numTexGens = 1;
    TexGen texGen[kMaxTexGens]{};
    u8 lineWidth = 6, pointSize = 6;

    u8 vtxDesc[GX_VA_MAX_ATTR]{};
    VtxAttrFmt vat[GX_MAX_VTXFMT][GX_VA_MAX_ATTR]{};
    const u8* arrayBase[GX_VA_MAX_ATTR]{};
    u8 arrayStride[GX_VA_MAX_ATTR]{};

    // Copies.
    u16 dispSrc[4] = {0, 0, 640, 480};
    u16 dispDstW = 640, dispDstH = 480;
    u32 yScaleStep = 256;  // source rows per destination row, 8.8 fixed point
    u8 gamma = GX_GM_1_0;
    GXColor copyClear{0, 0, 0, 255};
    u32 copyClearZ = 0xFFFFFF;
    u16 texSrc[4] = {0, 0, 640, 480};
    u16 texDstW = 0, texDstH = 0;
    u32 texDstFmt = GX_TF_RGBA8;
    bool texDstMip = false;
    bool vfEnable = false;
    u8 vfilter[7] = {0, 0, 21, 22, 21, 0, 0};
    u8 zFmt = GX_ZC_LINEAR;

    // Immediate vertices between GXBegin and the last vertex.
    bool inBegin = false;
    u8 beginPrim = 0, beginFmt = 0;
    u32 beginCount = 0;
    u32 beginVertexSize = 0;
    HostVector<u8> wg;  // sized at GXBegin for all its vertices; gWg is its unfilled part
    u8* wgDest = nullptr;  // where pipe writes land while redirected (gWg is then empty)
    size_t wgDestPos = 0;

    Rasterizer raster;
    TexCache texCache;

    bool recording = false;
    std::vector<std::string> record;
    u32 error = 0;
    std::string errorText;
    std::set<std::string> printed;
};

Context& Ctx();
void ResetState(Context& c);

// Moves the FIFO write pointer over a command of n bytes; stops at an armed
// break point first (the callback runs at "interrupt level").
void Advance(u32 bytes);

// Copies the current state into the rasteriser when it changed.
void PrepareDraw();

// Colour channel ch (0 or 1) of a vertex, r, g, b, a in 0..255: the material
// colour, lit when the channel's lighting is on. pos and nrm are in eye space;
// vtx is the vertex colour, or null when the vertex has none.
void ChannelColor(const Context& c, u32 ch, const f32 pos[3], const f32 nrm[3], const f32* vtx, f32 out[4]);

// Recording helpers.
inline void RecArg(std::ostringstream& o, const char* s) { o << (s ? "str" : "null"); }
inline void RecArg(std::ostringstream& o, const void* p) { o << (p ? "ptr" : "null"); }
inline void RecArg(std::ostringstream& o, f32 v) { o << v; }
inline void RecArg(std::ostringstream& o, GXColor c) {
    o << "{" << int(c.r) << " " << int(c.g) << " " << int(c.b) << " " << int(c.a) << "}";
}
inline void RecArg(std::ostringstream& o, f64 v) { o << v; }
template <typename T>
inline void RecArg(std::ostringstream& o, T v) {
    if constexpr (std::is_enum_v<T>) {
        o << static_cast<long long>(v);
    } else if constexpr (std::is_pointer_v<T>) {
        o << (v ? "ptr" : "null");
    } else {
        o << static_cast<long long>(v);
    }
}
template <typename... Args>
inline void Rec(const char* name, Args... args) {
    Context& c = Ctx();
    if (!c.recording) return;
    std::ostringstream o;
    o << name << '(';
    bool first = true;
    ((o << (first ? "" : ", "), RecArg(o, args), first = false), ...);
    o << ')';
    c.record.push_back(o.str());
}

}  // namespace gxi
