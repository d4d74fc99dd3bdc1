/*
 * Owns two external frame buffers and a copy buffer, and moves the embedded frame buffer (EFB)
 * into them. Present copies it into currentFrameBuffer; Swap then hands that buffer to the video
 * interface and selects the other one for the next frame. GetTexture copies into copyBuffer
 * instead and returns the one texture made in the constructor. The constructor and Init take the
 * device lock around their GX calls, while Present and GetTexture rely on the caller for it.
 */
#include "engine/device/BackBuffer.h"

#include <cstring>

#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryHint.h"
#include "engine/device/BroadwayHollywoodSync.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/device/ViewPort.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSThread.h"
#include "platform/vi/VI.h"

namespace {

// Graphics memory: 32-byte aligned, second memory bank.
u8* AllocateGraphicsMemory(u32 bytes) {
    MemoryHint hint(1, 0);
    // The size is rounded up to whole 32-byte cache lines, so flushing the block cannot touch a
    // neighbour's data: 100 bytes become 128.
    u8* p = new (MemoryAlignment{32}) u8[(bytes + 31) & ~31u];
    return p;
}

}  // namespace

BackBuffer::BackBuffer(const BackBufferDescription& description_, unsigned frameBufferBytes)
    : description(description_) {
    frameBuffers[0] = AllocateGraphicsMemory(frameBufferBytes);
    frameBuffers[1] = AllocateGraphicsMemory(frameBufferBytes);
    std::memset(frameBuffers[0], 0, frameBufferBytes);
    std::memset(frameBuffers[1], 0, frameBufferBytes);
    currentFrameBuffer = frameBuffers[0];
    CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
    lock.Lock();
    copyBufferBytes = GXGetTexBufferSize(u16(description.width), u16(description.height), description.format,
                                         GX_FALSE, 0);
    copyBuffer = AllocateGraphicsMemory(copyBufferBytes);
    GXInitTexObj(&texObj, copyBuffer, u16(description.width), u16(description.height),
                 GXTexFmt(description.format), GX_CLAMP, GX_CLAMP, GX_FALSE);
    lock.Unlock();
    // A row 640 pixels wide takes 1280 bytes in format 4 and 2560 in others.
    rowBytes = description.format == 4 ? description.width * 2 : description.width * 4;
    texture = new TextureBase<TextureImpl>(this);
    viewPort = new ViewPort(0, 0, description.width, description.height, 0.0f, 1.0f);
    lastRetrace = VIGetRetraceCount();
}

BackBuffer::~BackBuffer() {
    if (texture) texture->RemoveReference();
    delete viewPort;
    delete[] copyBuffer;
    delete[] frameBuffers[0];
    delete[] frameBuffers[1];
}

void BackBuffer::Init() {
    CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
    lock.Lock();
    GXCopyDisp(frameBuffers[0], GX_TRUE);
    GXCopyDisp(frameBuffers[1], GX_TRUE);
    GXDrawDone();
    lock.Unlock();
}

void BackBuffer::BeginRender() const { viewPort->Bind(); }

void BackBuffer::Present() const {
    if (description.vSync) {
        // A retrace that already passed since the last present lets it go at once.
        while (VIGetRetraceCount() == lastRetrace) OSYieldThread();
    }
    lastRetrace = VIGetRetraceCount();
    // The clear that goes with the copy obeys the current depth and colour write state. With
    // either one off, old depth or colour would stay in the EFB for the next frame.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetColorUpdate(GX_TRUE);
    GXCopyDisp(currentFrameBuffer, GX_TRUE);
    // The copy's z mode and colour update went behind the render-state cache.
    RenderStatesCache::ResendDepthAndColorWrite();
    // This turns break points off and queues token 0 before GXDrawDone waits for the FIFO to
    // drain.
    BroadwayHollywoodSync::OnFrameFinished();
    GXDrawDone();
    // Only after GXDrawDone is the copy complete, so an unfinished picture is not handed to the
    // video interface.
    Swap();
    GXClearPixMetric();
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
}

void BackBuffer::Swap() const {
    VISetNextFrameBuffer(currentFrameBuffer);
    VIFlush();
    currentFrameBuffer = currentFrameBuffer == frameBuffers[0] ? frameBuffers[1] : frameBuffers[0];
}

// The flush covers the copy buffer's real size (RGB565 copies are half of
// width x height x 4).
TextureBase<TextureImpl>* BackBuffer::GetTexture() const {
    GXSetTexCopySrc(0, 0, u16(description.width), u16(description.height));
    GXSetTexCopyDst(u16(description.width), u16(description.height), GXTexFmt(description.format), GX_FALSE);
    // GX_FALSE keeps the EFB contents, so drawing can go on over the same picture.
    GXCopyTex(copyBuffer, GX_FALSE);
    GXPixModeSync();
    // Texels cached from an earlier copy would otherwise be sampled in place of the new ones.
    GXInvalidateTexAll();
    DCFlushRange(copyBuffer, copyBufferBytes);
    return texture;
}
