/*
 * Allocates a target's colour and optional depth storage and copies the EFB into it when rendering
 * ends. The constructor works out formats and sizes from the owner's dimensions, so the owner must
 * have those set before it builds this object. BeginRender binds a viewport of the target's size;
 * EndRender copies colour first and depth second, then has the render-state cache resend what the
 * copies changed. FinalizeRender must run before the colour storage is sampled as a texture.
 */
#include "engine/device/RenderTargetImpl.h"

#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryHint.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/device/RenderTarget.h"
#include "engine/device/ViewPort.h"
#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"

namespace {

u8* GraphicsMemory(u32 bytes) {
    MemoryHint hint(1, 0);
    // A size of zero still gets 32 bytes, and the trailing parentheses zero the storage.
    return new (MemoryAlignment{32}) u8[bytes ? bytes : 32]();
}

}  // namespace

// A channel copy is read back as the intensity or intensity-alpha format of the same texel size:
// 43, with two 8-bit channels, becomes 3.
u32 RenderTargetImpl::TextureFormatOf(u32 copyFormat) {
    switch (copyFormat) {
    case 32: return 0;
    case 34: return 2;
    case 39: case 40: case 41: case 42: return 1;
    case 35: case 43: case 44: return 3;
    default: return copyFormat;
    }
}

u32 RenderTargetImpl::RowBytesOf(u32 copyFormat, u32 w) {
    // Rows are padded to whole tiles, 8 or 4 texels wide: width 100 gives 13 * 4 = 52 bytes in
    // format 0, 104 in format 1 and 25 * 16 = 400 in format 6.
    switch (copyFormat) {
    case 0: case 32: return ((w + 7) / 8) * 4;
    case 1: case 2: case 34: case 39: case 40: case 41: case 42: return (w + 7) & ~7u;
    case 3: case 4: case 5: return ((w + 3) / 4) * 8;
    case 6: return ((w + 3) / 4) * 16;
    case 35: case 43: case 44: return (2 * w + 6) & ~7u;
    default: return 0;
    }
}

RenderTargetImpl::RenderTargetImpl(const RenderTarget* owner_, RenderTargetFormat format, RenderTargetFlag)
    : owner(owner_), textureFormat(TextureFormatOf(format)), copyFormat(format) {
    const u32 w = owner->GetWidth(), h = owner->GetHeight();
    rowBytes = RowBytesOf(copyFormat, w);
    CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
    lock.Lock();
    colorBytes = GXGetTexBufferSize(u16(w), u16(h), textureFormat, GX_FALSE, 0);
    colorBuffer = GraphicsMemory(colorBytes);
    GXInitTexObj(&colorTexObj, colorBuffer, u16(w), u16(h), GXTexFmt(textureFormat), GX_CLAMP, GX_CLAMP, GX_FALSE);
    if (owner->HasDepth()) {
        depthBuffer = GraphicsMemory(GXGetTexBufferSize(u16(w), u16(h), GX_TF_I8, GX_FALSE, 0));
        GXInitTexObj(&depthTexObj, depthBuffer, u16(w), u16(h), GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
        depthRowBytes = (w + 7) & ~7u;
    }
    lock.Unlock();
    viewPort = new ViewPort(0, 0, w, h, 0.0f, 1.0f);
}

RenderTargetImpl::~RenderTargetImpl() {
    delete viewPort;
    delete[] colorBuffer;
    delete[] depthBuffer;
}

void RenderTargetImpl::BeginRender(unsigned) const { viewPort->Bind(); }

void RenderTargetImpl::EndRender(unsigned) const {
    const u16 w = u16(owner->GetWidth()), h = u16(owner->GetHeight());
    const bool depthCopy = depthBuffer != nullptr && owner->copyDepth;
    GXSetTexCopySrc(0, 0, w, h);
    GXSetTexCopyDst(w, h, GXTexFmt(copyFormat), GX_FALSE);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    // Clearing on the colour copy must leave depth for the depth copy.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GXBool(!depthCopy));
    GXSetColorUpdate(GX_TRUE);
    GXCopyTex(colorBuffer, GXBool(owner->clearColorOnCopy));
    // Depth writes come back on here so that the clear of the depth copy can reach the depth
    // buffer.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    if (depthCopy) {
        GXSetTexCopySrc(0, 0, w, h);
        GXSetTexCopyDst(w, h, GXTexFmt(GX_CTF_Z8L), GX_FALSE);
        GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
        GXSetColorUpdate(GX_TRUE);
        GXCopyTex(depthBuffer, GXBool(owner->clearDepthOnCopy));
    }
    // The copies set the z mode and colour update behind the render-state cache.
    RenderStatesCache::ResendDepthAndColorWrite();
}

void RenderTargetImpl::FinalizeRender() const {
    GXPixModeSync();
    GXInvalidateTexAll();
    DCFlushRange(colorBuffer, colorBytes);
}
