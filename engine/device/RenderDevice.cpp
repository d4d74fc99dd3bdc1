/*
 * Brings up the graphics processor and video output, then clears and draws under the device lock.
 * Init picks a render mode from the console settings, and the copy setup, back buffer and output
 * device are all built from it; Exit takes them down again. Indexed draws pass through one
 * template that binds the vertex buffer and writes indices into the FIFO, while command-buffer
 * draws bind the buffer and replay recorded commands. Init and Exit take the lock themselves, but
 * Clear and the draws expect the caller to hold it.
 */
#include "engine/device/RenderDevice.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "base/memory/MemoryAlignment.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/BroadwayHollywoodSync.h"
#include "engine/device/Conversion.h"
#include "engine/device/FailSafeRenderer.h"
#include "engine/device/IndexBuffer.h"
#include "engine/device/OutputDevice.h"
#include "engine/device/RenderModes.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/device/RenderStatesDefault.h"
#include "engine/device/VertexBuffer.h"
#include "engine/device/VertexBufferImpl.h"
#include "engine/device/CommandBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/device/ViewPort.h"
#include "platform/gx/GX.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"

namespace {

constexpr u32 kFifoBytes = 0x40000;
constexpr u32 kClearTargetBytes = 0x8000;
constexpr u32 kMaxVertices = 0xFFFF;  // GXBegin's count is 16-bit
constexpr u32 kProgressiveSwitchRetraces = 100;

// Used only inside asserts, so builds without them would otherwise warn that it is unused.
[[maybe_unused]] bool HoldsLock(RenderDevice* device) { return device->GetCriticalSection().IsHeldByCurrentThread(); }

// Big-endian index storage (GPU memory).
u32 ReadIndex(const u8* data, u32 index, u32 size) {
    if (size == 1) return data[index];
    // Bytes 0x01 0x02 read as 0x0102, or 258; building the value bytewise makes the host's byte
    // order irrelevant.
    const u8* p = data + size_t(index) * 2;
    return (u32(p[0]) << 8) | p[1];
}

}  // namespace

RenderDevice::RenderDevice() : renderMode(PalModeObj) {
    // Belongs to the object's lifetime rather than to Init and Exit, so Exit leaves it allocated
    // for the destructor.
    clearTarget = new (MemoryAlignment{32}) u8[kClearTargetBytes];
    std::memset(clearTarget, 0xFF, kClearTargetBytes);
}

// A program that ends without Exit (a fatal error) still releases the device's memory.
RenderDevice::~RenderDevice() {
    // Exit nulls the pointers it frees, so after a normal shutdown only clearTarget is still
    // released here.
    delete outputDevice;
    delete backBuffer;
    delete[] fifo;
    delete[] clearTarget;
}

// Progressive is chosen only when the setting and the cable status are both 1. A PAL console with
// both, a 16:9 setting and an interlaced scan gets PalProgressiveMode169Obj and 100 extra
// retraces; with either one missing it gets PalMode169Obj and none.
const GXRenderModeObj& RenderDevice::ChooseRenderMode(u32 tvFormat, u32 progressiveMode, u32 dtvStatus,
                                                      u32 aspectRatio, u32 scanMode, u32& extraRetraces) {
    const bool wide = aspectRatio == SC_ASPECT_RATIO_16x9;
    const bool progressive = progressiveMode == 1 && dtvStatus == 1;
    extraRetraces = 0;
    if (progressive) {
        if (scanMode != VI_PROGRESSIVE) extraRetraces = kProgressiveSwitchRetraces;
        if (tvFormat == VI_NTSC) return wide ? NtscProgressiveMode169Obj : NtscProgressiveModeObj;
        return wide ? PalProgressiveMode169Obj : PalProgressiveModeObj;
    }
    if (tvFormat == VI_NTSC) return wide ? NtscMode169Obj : NtscModeObj;
    if (tvFormat == VI_EURGB60) return wide ? EurgbMode169Obj : EurgbModeObj;
    // PAL and every format not tested above end here.
    return wide ? PalMode169Obj : PalModeObj;
}

void RenderDevice::Init(BackBufferDescription& description) {
    criticalSection.Lock();
    u32 extraRetraces = 0;
    renderMode = ChooseRenderMode(VIGetTvFormat(), SCGetProgressiveMode(), VIGetDTVStatus(), SCGetAspectRatio(),
                                  VIGetScanMode(), extraRetraces);
    // The back buffer is constructed from this description below, so the size must be written
    // first.
    description.width = renderMode.fbWidth;
    description.height = renderMode.efbHeight;

    fifo = new (MemoryAlignment{32}) u8[kFifoBytes];
    // The FIFO must exist before this call, and the other GX calls rely on it having run.
    GXInit(fifo, kFifoBytes);
    GXSetZScaleOffset(1.0f, 0.0f);
    GXSetDispCopySrc(0, 0, renderMode.fbWidth, renderMode.efbHeight);
    // The copy stretches the EFB height to the XFB height; the returned line count, not the mode's
    // own figure, sizes the copy, the fail-safe renderer and the frame buffers.
    const u32 lines = GXSetDispCopyYScale(GXGetYScaleFactor(renderMode.efbHeight, renderMode.xfbHeight));
    GXSetDispCopyDst(renderMode.fbWidth, u16(lines));
    GXSetDispCopyGamma(GX_GM_1_0);
    GXSetFieldMode(renderMode.field_rendering, renderMode.xfbHeight < renderMode.viHeight);
    FailSafeRenderer::Init(renderMode.fbWidth, lines);

    // Rows are padded to 16 pixels at 2 bytes each: 640 pixels by 456 lines is 583,680 bytes.
    const u32 frameBufferBytes = ((u32(renderMode.fbWidth) + 15) & ~15u) * lines * 2;
    backBuffer = new BackBuffer(description, frameBufferBytes);
    if (description.format == 6) {
        GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    } else if (description.format == 4) {
        GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    }
    GXSetCopyFilter(renderMode.aa, renderMode.sample_pattern, GX_TRUE, renderMode.vfilter);

    // The screen stays black while the mode changes, so the viewer doesn't see the picture
    // resynchronise. VI settings take effect at a retrace after VIFlush, hence the waits.
    VISetBlack(GX_TRUE);
    VIWaitForRetrace();
    VIConfigure(&renderMode);
    VIFlush();
    VIWaitForRetrace();
    if (renderMode.viTVmode & 1) VIWaitForRetrace();
    // Gives the TV time to lock on to a progressive signal before the picture returns.
    for (u32 i = 0; i < extraRetraces; ++i) VIWaitForRetrace();
    VISetBlack(GX_FALSE);
    backBuffer->Init();

    GXSetCullMode(GX_CULL_BACK);
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    // Depth is compared after texturing, so pixels dropped by the alpha test don't write depth.
    GXSetZCompLoc(GX_FALSE);
    // Keeps a pointer to the member renderMode, not to the constant table entry.
    outputDevice = new OutputDevice(&renderMode);
    BroadwayHollywoodSync::Init();
    // Only records wanted values on the state stack; they reach the processor at the next
    // RenderStatesCache::Flush.
    RenderStatesDefault::Set();
    criticalSection.Unlock();
}

void RenderDevice::Exit() {
    criticalSection.Lock();
    // The defaults lie at the bottom of the stack, so every other render-state scope must have
    // ended by now, or the owner assert in Pop fires.
    RenderStatesDefault::Reset();
    delete outputDevice;
    outputDevice = nullptr;
    if (backBuffer) backBuffer->Exit();
    delete backBuffer;
    backBuffer = nullptr;
    BroadwayHollywoodSync::Exit();
    delete[] fifo;
    fifo = nullptr;
    criticalSection.Unlock();
}

void RenderDevice::Clear(u32 flags, ColorRGBA color, float depth, u8) {
    assert(HoldsLock(this) && "RenderDevice::Clear needs the device lock");
    // The clear done by a copy obeys the depth and colour write masks, so the flags are turned
    // into masks first. With CLEAR_DEPTH alone, colour writing is off and the colours survive.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GXBool((flags & CLEAR_DEPTH) != 0));
    GXSetColorUpdate(GXBool((flags & CLEAR_COLOR) != 0));
    const u32 c = color.value;
    // The colour is packed R, G, B, A from the top byte: 0x112233FF gives red 0x11 and alpha 0xFF.
    // Depth 1.0 becomes 0xFFFFFF, the farthest 24-bit value.
    GXSetCopyClear(GXColor{u8(c >> 24), u8(c >> 16), u8(c >> 8), u8(c)}, u32(depth * 16777215.0f));
    GXSetTexCopySrc(u16(ViewPort::currentX), u16(ViewPort::currentY), u16(ViewPort::currentWidth),
                    u16(ViewPort::currentHeight));
    GXSetTexCopyDst(0, 0, GX_TF_RGBA8, GX_FALSE);
    // The copy is made for its side effect: GX_TRUE clears the source rectangle, here the
    // viewport, after reading it.
    GXCopyTex(clearTarget, GX_TRUE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetColorUpdate(GX_TRUE);
    // Those two calls went behind the render-state cache.
    RenderStatesCache::ResendDepthAndColorWrite();
}

void RenderDevice::RenderPrimitives(const IndexedBufferDrawCall& call) {
    if (!call.vertexBuffer || !call.indexBuffer) return;
    switch (call.indexBuffer->GetIndexFormat()) {
    case 0: RenderPrimitivesU8(call); break;
    case 1: RenderPrimitivesU16(call); break;
    default: break;
    }
}

namespace {

// Writes n indices from first on (+ base, truncated to the index size), once
// per attribute. A draw past the index count or over 65,535 vertices draws nothing.
template <typename Index>
void DrawIndexed(const IndexedBufferDrawCall& call, GXAttrType inputType) {
    VertexBuffer* vb = call.vertexBuffer;
    IndexBuffer* ib = call.indexBuffer;
    if (vb->GetCurrent() == nullptr) return;  // refused at construction
    const u32 n = Conversion::PrimitiveToVertexCount(PrimitiveType(call.primitiveType), call.primitiveCount);
    // Added in 64 bits, so a large firstIndex can't wrap round and pass the range check.
    const u64 end = u64(call.firstIndex) + n;
    // Checked before the cast to u16 below, where 65,536 vertices would turn into 0.
    if (n == 0 || n > kMaxVertices || end > ib->GetIndexCount()) return;
    // The input type must match the width of the indices written below, or the processor would
    // split the FIFO bytes wrongly. Binding also has to precede GXBegin, since only vertex data
    // may follow it until GXEnd.
    vb->GetCurrent()->Bind(vb->GetDescription(), inputType);
    ib->Lock(0, 0, INDEX_BUFFER_LOCK_READ);
    const u8* data = ib->GetLockedData();
    const u32 size = ib->GetImpl()->GetIndexSize();
    // One index per slot the descriptor programs: an index for an attribute
    // that is not drawn, or for a second attribute of a slot (binormal and
    // tangent beside the normal), would be read as part of the next vertex.
    const u32 attributes = VertexDeclaration::GetIndexedAttributeCount(vb->GetDescription());
    GXBegin(GXPrimitive(call.primitiveType), GX_VTXFMT0, u16(n));
    for (u32 i = 0; i < n; ++i) {
        // The sum wraps at the index width: with 8-bit indices, 250 plus a base of 10 becomes 4.
        const Index index = Index(ReadIndex(data, call.firstIndex + i, size) + call.baseIndex);
        for (u32 a = 0; a < attributes; ++a) {
            if constexpr (sizeof(Index) == 1) {
                GXWGFifoU8(index);
            } else {
                GXWGFifoU16(index);
            }
        }
    }
    GXEnd();
    ib->Unlock();
    vb->GetCurrent()->Unbind();
}

}  // namespace

void RenderDevice::RenderPrimitivesU8(const IndexedBufferDrawCall& call) {
    assert(HoldsLock(this) && "draws need the device lock");
    DrawIndexed<u8>(call, GX_INDEX8);
}

void RenderDevice::RenderPrimitivesU16(const IndexedBufferDrawCall& call) {
    assert(HoldsLock(this) && "draws need the device lock");
    DrawIndexed<u16>(call, GX_INDEX16);
}

void RenderDevice::RenderPrimitives(const CommandBufferDrawCall& call) {
    assert(HoldsLock(this) && "draws need the device lock");
    if (!call.vertexBuffer || !call.commandBuffer) return;
    VertexBufferImpl* impl = call.vertexBuffer->GetCurrent();
    if (impl == nullptr) return;  // refused at construction
    // The input type is fixed at 16 bits, so the indices recorded in the command buffer must be
    // 16-bit too.
    impl->Bind(call.vertexBuffer->GetDescription(), GX_INDEX16);
    call.commandBuffer->Execute();
    impl->Unbind();
}
