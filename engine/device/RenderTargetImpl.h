#pragma once
// The copies of a render target: texture storage in main memory that the
// target's EFB region is copied into (colour, and the low 8 bits of depth).
#include "engine/device/RenderTargetFormat.h"
#include "platform/gx/GXEnum.h"
#include "platform/os/OSTypes.h"

class RenderTarget;
class ViewPort;

class RenderTargetImpl {
public:
    RenderTargetImpl(const RenderTarget* owner, RenderTargetFormat format, RenderTargetFlag flag);
    ~RenderTargetImpl();
    RenderTargetImpl(const RenderTargetImpl&) = delete;
    RenderTargetImpl& operator=(const RenderTargetImpl&) = delete;

    void BeginRender(unsigned slot) const;
    // Copies the region out; depth writes are on again afterwards.
    void EndRender(unsigned slot) const;
    // Waits for the copies and flushes the colour storage's real size.
    void FinalizeRender() const;

    // Texture format and row bytes of a copy format.
    static u32 TextureFormatOf(u32 copyFormat);
    static u32 RowBytesOf(u32 copyFormat, u32 width);

    u8* GetColorBuffer() const { return colorBuffer; }
    u8* GetDepthBuffer() const { return depthBuffer; }
    u32 GetColorBytes() const { return colorBytes; }
    u32 GetRowBytes() const { return rowBytes; }
    u32 GetDepthRowBytes() const { return depthRowBytes; }
    const GXTexObj* GetColorTexObj() const { return &colorTexObj; }
    const GXTexObj* GetDepthTexObj() const { return &depthTexObj; }
    u32 GetTextureFormat() const { return textureFormat; }
    ViewPort* GetViewPort() const { return viewPort; }

private:
    const RenderTarget* owner;
    u32 textureFormat;
    RenderTargetFormat copyFormat;
    u8* colorBuffer = nullptr;
    u8* depthBuffer = nullptr;
    u32 colorBytes = 0;
    u32 rowBytes = 0;
    u32 depthRowBytes = 0;
    GXTexObj colorTexObj{};
    GXTexObj depthTexObj{};
    ViewPort* viewPort = nullptr;
};
