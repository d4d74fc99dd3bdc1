// Library context, start-up, synchronisation, host additions.
#include "platform/gx/GX.h"
#include "platform/gx/GXGlobal.h"
#include "platform/gx/GXSync.h"
#include "platform/gx/GXTexFormat.h"

#include "platform/os/OSThread.h"

#include <algorithm>
#include <cstring>

namespace gxi {

// The context is built on first use and is not deleted, so code still running at exit can use it.
// ResetState gets the context as a parameter: calling Ctx() from inside this initialiser would
// re-enter it before the pointer exists.
Context& Ctx() {
    static Context* c = [] {
        auto* ctx = new Context();
        ResetState(*ctx);
        return ctx;
    }();
    return *c;
}

// Flags add up in c.error until they are cleared, while the text holds just the latest message.
// Each distinct text goes to stderr once: c.printed outlives GXInit, GXHostClearError and
// GXHostReset, so a repeat after a reset sets the error but prints nothing.
void Report(u32 flag, const std::string& text) {
    Context& c = Ctx();
    c.error |= flag;
    c.errorText = text;
    if (c.printed.insert(text).second) std::fprintf(stderr, "GX: %s\n", text.c_str());
}

// Copies the bytes out instead of casting the opaque record. TexObjData must therefore be
// trivially copyable and no larger than the 32 bytes of GXTexObj. A null object gives
// value-initialised data.
TexObjData ReadTexObj(const GXTexObj* obj) {
    TexObjData d{};
    if (obj) std::memcpy(&d, obj, sizeof d);
    return d;
}

// The whole record is cleared first, so bytes beyond TexObjData do not keep the caller's old
// memory. Unlike ReadTexObj, this needs a non-null object.
void WriteTexObj(GXTexObj* obj, const TexObjData& d) {
    std::memset(obj, 0, sizeof *obj);
    std::memcpy(obj, &d, sizeof d);
}

// Runs when the context is created and again from GXInit and GXHostReset. It leaves the
// rasteriser, texture cache, FIFO fields, callbacks, recording and error state alone; the two
// callers deal with those as each requires.
void ResetState(Context& c) {
    c.rs = RasterState{};
    RasterState& s = c.rs;
    s.scissorX0 = 0; s.scissorY0 = 0; s.scissorX1 = 640; s.scissorY1 = 480;
    s.zEnable = 1; s.zFunc = GX_LEQUAL; s.zUpdate = 1; s.zBeforeTex = 1;
    s.colorUpdate = 1; s.alphaUpdate = 1; s.dither = 1; s.pixelFmt = GX_PF_RGB8_Z24;
    s.alphaComp0 = GX_ALWAYS; s.alphaOp = GX_AOP_AND; s.alphaComp1 = GX_ALWAYS;
    s.blendMode = GX_BM_NONE; s.blendSrc = GX_BL_SRCALPHA; s.blendDst = GX_BL_INVSRCALPHA;
    s.logicOp = GX_LO_CLEAR;
    s.fogType = GX_FOG_NONE;
    s.numStages = 1;
    // All stages get defaults although one is active, so raising the stage count later finds
    // sensible ones. The fourth input alone carries a value: the rasterised colour in stage 0, the
    // previous result in the others.
    for (u32 i = 0; i < kMaxStages; ++i) {
        TevStage& g = s.stages[i];
        g = TevStage{};
        g.colorIn[0] = g.colorIn[1] = g.colorIn[2] = GX_CC_ZERO;
        g.colorIn[3] = i == 0 ? GX_CC_RASC : GX_CC_CPREV;
        g.alphaIn[0] = g.alphaIn[1] = g.alphaIn[2] = GX_CA_ZERO;
        g.alphaIn[3] = i == 0 ? GX_CA_RASA : GX_CA_APREV;
        g.colorClamp = g.alphaClamp = 1;
        // Stage i uses coordinate i and map i while those exist, and the null id after that.
        g.texCoord = i < kMaxTexGens ? u8(i) : u8(GX_TEXCOORD_NULL);
        g.texMap = i < kMaxMaps ? u16(i) : u16(GX_TEXMAP_NULL);
        g.channel = GX_COLOR0A0;
        g.kcsel = GX_TEV_KCSEL_1;
        g.kasel = GX_TEV_KASEL_1;
    }
    for (u32 t = 0; t < 4; ++t) {
        for (u32 k = 0; k < 4; ++k) { s.konst[t][k] = 255; s.regs[t][k] = 0; }
    }
    // Each row names the source channel for red, green, blue and alpha, numbered as in
    // GXTevColorChan. Row 0 changes nothing; row 1, {0, 0, 0, 3}, spreads red over the three
    // colours and keeps alpha.
    const u8 tables[4][4] = {{0, 1, 2, 3}, {0, 0, 0, 3}, {1, 1, 1, 3}, {2, 2, 2, 3}};
    std::memcpy(s.swap, tables, sizeof tables);
    c.rsDirty = true;
    c.drawBlocked = false;
    c.pixelFmtUnsupported = 0;
    for (auto& m : c.maps) m = TexObjData{};
    for (auto& l : c.mapLoaded) l = false;
    c.fogType = GX_FOG_NONE;
    c.fogStart = c.fogEnd = c.fogNear = c.fogFar = 0;
    c.vp = {0, 0, 640, 480, 0, 1};
    c.zScale = 1.0f; c.zOffset = 0.0f;
    c.cull = GX_CULL_BACK;
    c.clipMode = GX_CLIP_ENABLE;
    std::memset(c.proj, 0, sizeof c.proj);
    for (int i = 0; i < 4; ++i) c.proj[i][i] = 1.0f;
    c.projType = GX_ORTHOGRAPHIC;
    std::memset(c.posMtx, 0, sizeof c.posMtx);
    std::memset(c.texMtx, 0, sizeof c.texMtx);
    std::memset(c.nrmMtx, 0, sizeof c.nrmMtx);
    std::memset(c.postMtx, 0, sizeof c.postMtx);
    // The arrays were zeroed above, so ones on the diagonal complete the identity matrices.
    for (int m = 0; m < 10; ++m) {
        for (int i = 0; i < 3; ++i) { c.posMtx[m][i][i] = 1.0f; c.texMtx[m][i][i] = 1.0f; c.nrmMtx[m][i][i] = 1.0f; }
        c.texMtxType[m] = GX_MTX3x4;
    }
    for (auto& m : c.postMtx)
        for (int i = 0; i < 3; ++i) m[i][i] = 1.0f;
    for (auto& l : c.lights) l = LightData{};
    c.curMtx = 0;
    c.numChans = 0;
    for (auto& ch : c.chan) {
        ch = ChanCtrl{0, GX_SRC_REG, GX_SRC_VTX, {255, 255, 255, 255}, {0, 0, 0, 0}, 0, GX_DF_NONE, GX_AF_NONE};
    }
    c.numTexGens = 1;
    // The sources GX_TG_TEX0 to GX_TG_TEX7 are consecutive, so generator 2 reads 4 + 2 = 6, which
    // is GX_TG_TEX2.
    for (u32 i = 0; i < kMaxTexGens; ++i) c.texGen[i] = TexGen{GX_TG_MTX2x4, u8(GX_TG_TEX0 + i), 0, GX_IDENTITY, GX_PTIDENTITY};
    c.lineWidth = 6; c.pointSize = 6;
    std::memset(c.vtxDesc, 0, sizeof c.vtxDesc);
    std::memset(c.vat, 0, sizeof c.vat);
    std::memset(c.arrayBase, 0, sizeof c.arrayBase);
    std::memset(c.arrayStride, 0, sizeof c.arrayStride);
    c.dispSrc[0] = 0; c.dispSrc[1] = 0; c.dispSrc[2] = 640; c.dispSrc[3] = 480;
    c.dispDstW = 640; c.dispDstH = 480;
    c.yScaleStep = 256;
    c.gamma = GX_GM_1_0;
    c.copyClear = {0, 0, 0, 255};
    // This is the largest 24-bit depth, so the default GX_LEQUAL test passes against a cleared
    // buffer.
    c.copyClearZ = 0xFFFFFF;
    c.texSrc[0] = 0; c.texSrc[1] = 0; c.texSrc[2] = 640; c.texSrc[3] = 480;
    c.texDstW = c.texDstH = 0;
    c.texDstFmt = GX_TF_RGBA8;
    c.texDstMip = false;
    c.vfEnable = false;
    c.zFmt = GX_ZC_LINEAR;
    c.inBegin = false;
    // gWg is a global outside the context and has to be reset separately, together with the buffer
    // and position of any unfinished write.
    gWg = {nullptr, nullptr};
    c.wg.clear();
    c.wgDest = nullptr;
    c.wgDestPos = 0;
    c.bpEnabled = false;
    c.bpAddr = nullptr;
    c.token = 0;
}

// The processor model (GXSync.cpp) stops at break points and passes tokens.
void Advance(u32 bytes) {
    // Counts nothing while no FIFO is set, as after GXHostReset or after GXInit with a null base.
    Context& c = Ctx();
    if (!c.fifoBase || c.fifoSize == 0) return;
    SyncWrite(bytes);
}

}  // namespace gxi

using namespace gxi;

namespace {

// Textures GXHostWriteTexture filled, kept for later writes of the same size
// once neither a draw nor the cache holds them: a texture written every frame
// then costs no allocation and no pass clearing it, also while the draws of
// several earlier frames still wait for the drawing threads.
constexpr size_t kWrittenSpares = 40;

HostVector<std::shared_ptr<DecodedTexture>>& WrittenSpares() {
    static auto* spares = new HostVector<std::shared_ptr<DecodedTexture>>;  // outlives every thread at exit
    return *spares;
}

// A use count of 1 means that just the list holds the texture, so it may be overwritten. A reused
// texture still has its earlier texels, and the caller must fill all of them.
std::shared_ptr<DecodedTexture> TakeWrittenSpare(u32 w, u32 h) {
    HostVector<std::shared_ptr<DecodedTexture>>& spares = WrittenSpares();
    // Free ones of another size go.
    spares.erase(std::remove_if(spares.begin(), spares.end(),
                                [&](const std::shared_ptr<DecodedTexture>& t) {
                                    // Textures of another size that are still in use stay listed
                                    // until a later call finds them free.
                                    return t.use_count() == 1 && (t->levels[0].w != w || t->levels[0].h != h);
                                }),
                 spares.end());
    for (const std::shared_ptr<DecodedTexture>& t : spares) {
        // Returning a copy raises the count to 2, so later calls skip this texture until its other
        // holders let go.
        if (t.use_count() == 1) return t;
    }
    auto tex = MakeHostShared<DecodedTexture>();
    ShapeOneLevel(*tex, w, h);
    // With 40 textures already listed, the new one still works but is freed with its last holder.
    if (spares.size() < kWrittenSpares) spares.push_back(tex);
    return tex;
}

}  // namespace

// ---- Start ------------------------------------------------------------------

GXFifoObj* GXInit(void* base, u32 size) {
    Context& c = Ctx();
    Rec("GXInit", base, size);
    // Queued drawing is flushed before the rasteriser, textures and state it depends on are reset.
    c.raster.Flush();
    c.raster.Reset();
    c.texCache.Clear();
    // This drops the list's own references; a texture held elsewhere lives on.
    WrittenSpares().clear();
    ResetState(c);
    c.fifoBase = static_cast<u8*>(base);
    // A null base forces the size to 0 whatever the caller passed.
    c.fifoSize = base ? size : 0;
    c.fifoWrite = 0;
    SyncReset(c.fifoBase, c.fifoSize);
    return &c.fifoObj;
}

void GXSetZScaleOffset(f32 scale, f32 offset) {
    Rec("GXSetZScaleOffset", scale, offset);
    Ctx().zScale = scale;
    Ctx().zOffset = offset;
    Advance(5);
}

void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt) {
    Rec("GXSetPixelFmt", pixFmt, zFmt);
    Context& c = Ctx();
    // The format is stored plus one so that 0 can mean supported: GX_PF_Z24, 3, is kept as 4. The
    // early return leaves the last supported format in c.rs.
    if (pixFmt > GX_PF_RGB565_Z16) {
        // Draws stop until a supported format is set (reported at the next draw).
        c.pixelFmtUnsupported = 1 + u32(pixFmt);
        c.rsDirty = true;
        Advance(5);
        return;
    }
    const bool wasBlocked = c.pixelFmtUnsupported != 0;
    c.pixelFmtUnsupported = 0;
    // A change is queued between the triangles before and after it; setting
    // the format in use again changes nothing drawn.
    if (c.rs.pixelFmt != u8(pixFmt)) {
        // Needs both the old and the new format, so it must run before c.rs.pixelFmt is
        // overwritten.
        c.raster.Reinterpret(c.rs.pixelFmt, pixFmt);
        c.rs.pixelFmt = u8(pixFmt);
        c.rsDirty = true;
    }
    // Covers a return to the same format: going from GX_PF_RGB8_Z24 to GX_PF_Z24 and back never
    // changes c.rs.pixelFmt, so the test above does not mark the state.
    if (wasBlocked) c.rsDirty = true;  // draws are checked again
    c.zFmt = u8(zFmt);
    Advance(5);
}

// ---- Synchronisation ----------------------------------------------------------

void GXFlush() {
    // The call is just passed to Rec; it neither submits drawing nor waits for it.
    Rec("GXFlush");
}

void GXDrawDone() {
    Rec("GXDrawDone");
    // Drawing is flushed first, then the command's five bytes are counted, so that SyncDrain runs
    // with them included.
    Ctx().raster.Flush();
    Advance(5);
    SyncDrain();
}

void GXPixModeSync() {
    Rec("GXPixModeSync");
    Advance(5);
}

// Earlier drawing no longer reads caller memory (vertices and textures are
// taken when a draw is issued), so memory guarded by a passed token may be reused.
void GXSetDrawSync(u16 token) {
    Rec("GXSetDrawSync", token);
    SyncWriteToken(token);
}

u16 GXReadDrawSync() { return SyncReadToken(); }

GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback cb) {
    Rec("GXSetDrawSyncCallback", reinterpret_cast<const void*>(cb));
    // The previous callback is returned so that the caller can put it back later.
    GXDrawSyncCallback old = Ctx().drawSyncCb;
    Ctx().drawSyncCb = cb;
    return old;
}

GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback cb) {
    Rec("GXSetBreakPtCallback", reinterpret_cast<const void*>(cb));
    GXBreakPtCallback old = Ctx().breakPtCb;
    Ctx().breakPtCb = cb;
    return old;
}

GXFifoObj* GXGetCPUFifo() { return &Ctx().fifoObj; }

void GXGetFifoPtrs(const GXFifoObj* fifo, void** readPtr, void** writePtr) {
    // Both results get the write pointer, so a caller comparing them sees a reader that has caught
    // up. The fifo argument has no influence.
    void* p = SyncWritePointer();
    (void)fifo;
    if (readPtr) *readPtr = p;
    if (writePtr) *writePtr = p;
}

void GXEnableBreakPt(void* breakPtr) {
    Rec("GXEnableBreakPt", breakPtr);
    SyncEnableBreakPt(breakPtr);
}

void GXDisableBreakPt() {
    Rec("GXDisableBreakPt");
    SyncDisableBreakPt();
}

void GXReadPixMetric(u32* topIn, u32* topOut, u32* bottomIn, u32* bottomOut, u32* clearIn,
                     u32* copyClocks) {
    Context& c = Ctx();
    // Queued draws are flushed first so that they are in the counters. Null outputs are skipped.
    c.raster.Flush();
    const PixMetrics& m = c.raster.Metrics();
    if (topIn) *topIn = m.topIn;
    if (topOut) *topOut = m.topOut;
    if (bottomIn) *bottomIn = m.bottomIn;
    if (bottomOut) *bottomOut = m.bottomOut;
    if (clearIn) *clearIn = m.clearIn;
    if (copyClocks) *copyClocks = m.copyClocks;
}

void GXClearPixMetric() {
    Rec("GXClearPixMetric");
    Context& c = Ctx();
    // Without this flush, draws issued before the call could still add to the counters after they
    // are cleared.
    c.raster.Flush();
    c.raster.Metrics() = PixMetrics{};
}

void GXInvalidateVtxCache() {
    Rec("GXInvalidateVtxCache");
    Advance(1);
}

void GXInvalidateTexAll() {
    Rec("GXInvalidateTexAll");
    Ctx().texCache.InvalidateAll();
    // Makes the next draw set up its state again instead of going on with textures looked up
    // earlier.
    Ctx().rsDirty = true;
    Advance(10);
}

// ---- Host additions -----------------------------------------------------------

void GXHostStartRecording() {
    // Starting again discards a recording that was not taken; stopping keeps it for
    // GXHostTakeRecording.
    Ctx().recording = true;
    Ctx().record.clear();
}

void GXHostStopRecording() { Ctx().recording = false; }

std::vector<std::string> GXHostTakeRecording() {
    std::vector<std::string> out;
    // The swap hands over the strings without copying them and leaves the record empty. Recording
    // goes on if it was on.
    out.swap(Ctx().record);
    return out;
}

u32 GXHostGetError() { return Ctx().error; }
// The pointer is into the context's string, so copy the text before the next Report,
// GXHostClearError or GXHostReset.
const char* GXHostGetErrorText() { return Ctx().errorText.c_str(); }
void GXHostClearError() {
    Ctx().error = 0;
    Ctx().errorText.clear();
}

GXColor GXHostReadEfbColor(u32 x, u32 y) {
    Context& c = Ctx();
    c.raster.Flush();
    if (x >= kEfbWidth || y >= kEfbHeight) return {0, 0, 0, 0};
    // The result is indexed as a whole buffer with rows of kEfbWidth, although one pixel is
    // requested.
    const u32 v = c.raster.ColorRect(x, y, 1, 1)[y * kEfbWidth + x];
    // Red is in the lowest byte: 0x80402010 gives r 0x10, g 0x20, b 0x40 and a 0x80.
    return {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
}

u32 GXHostReadEfbDepth(u32 x, u32 y) {
    Context& c = Ctx();
    c.raster.Flush();
    // Outside the buffer the result is 0, which a caller cannot tell from a stored depth of 0.
    if (x >= kEfbWidth || y >= kEfbHeight) return 0;
    return c.raster.Depth()[y * kEfbWidth + x];
}

u32 GXHostEfbWidth() { return kEfbWidth; }
u32 GXHostEfbHeight() { return kEfbHeight; }

// Goes further than GXInit: it also detaches the FIFO and drops the callbacks, the recording and
// the error state.
void GXHostReset() {
    Context& c = Ctx();
    c.raster.Flush();
    c.raster.Reset();
    c.texCache.Clear();
    WrittenSpares().clear();
    ResetState(c);
    c.fifoBase = nullptr;
    c.fifoSize = 0;
    c.fifoWrite = 0;
    SyncReset(nullptr, 0);
    c.drawSyncCb = nullptr;
    c.breakPtCb = nullptr;
    c.recording = false;
    c.record.clear();
    c.error = 0;
    c.errorText.clear();
}

// Registers texels supplied by fill as the decoded form of the texture at data. Bad arguments
// return false before fill is called.
bool GXHostWriteTexture(const void* data, u16 width, u16 height, GXTexFmt format,
                        void (*fill)(void* context, u32* texels), void* context) {
    if (data == nullptr || fill == nullptr || width == 0 || height == 0 || !IsSampledFormat(format)) return false;
    std::shared_ptr<DecodedTexture> tex = TakeWrittenSpare(width, height);
    DecodedTexture::Level& level = tex->levels[0];
    // fill must write width * height texels, since a reused texture still holds older ones.
    fill(context, level.texels.data());
    if (HasPairs(width, height)) {
        u32* pair = tex->pairs.data();
        // Rows here are one texel longer than the image. The extra one repeats the first, so the
        // last texel has its wrapped right neighbour beside it: a b c d becomes a b c d a.
        for (u32 y = 0; y < height; ++y, pair += width + 1) {
            const u32* row = level.texels.data() + size_t(y) * width;
            std::memcpy(pair, row, size_t(width) * 4);
            pair[width] = row[0];
        }
    }
    // The hash covers the encoded bytes at data, not the texels from fill, so those bytes must be
    // readable and in their final state before the call.
    const u64 hash = HashBytes(static_cast<const u8*>(data), TexLevelSize(width, height, format));
    Ctx().texCache.Adopt(data, width, height, format, std::move(tex), hash);
    return true;
}

void GXHostSetWorkerCount(u32 count) {
    // Queued drawing is flushed before the number of workers changes.
    Ctx().raster.Flush();
    Ctx().raster.SetWorkerCount(count);
}
