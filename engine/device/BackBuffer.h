#pragma once
// The displayed frame: two external frame buffers (XFBs) that the embedded
// frame buffer is copied into on alternate presents, and a copy buffer that
// holds the picture as a texture.
#include "engine/device/BackBufferDescription.h"
#include "platform/gx/GXEnum.h"

class ViewPort;
class TextureImpl;
template <class Impl>
class TextureBase;

class BackBuffer {
public:
    // frameBufferBytes: the size of each XFB.
    BackBuffer(const BackBufferDescription& description, unsigned frameBufferBytes);
    ~BackBuffer();
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    // Display-copies the cleared EFB into both XFBs.
    void Init();
    void Exit() {}
    // Binds the whole-picture viewport.
    void BeginRender() const;
    void EndRender() const {}
    // Waits for a new retrace (vSync), copies the EFB out with clear, waits for
    // the processor and shows the copy from the next retrace on. The caller
    // holds the device lock.
    void Present() const;
    void Swap() const;
    // Copies the EFB into the copy buffer; returns the texture over it.
    TextureBase<TextureImpl>* GetTexture() const;

    unsigned GetWidth() const { return description.width; }
    unsigned GetHeight() const { return description.height; }
    const u8* GetFrameBuffer(unsigned index) const { return frameBuffers[index & 1]; }
    const u8* GetCurrentFrameBuffer() const { return currentFrameBuffer; }
    const u8* GetCopyBuffer() const { return copyBuffer; }
    unsigned GetCopyBufferBytes() const { return copyBufferBytes; }
    unsigned GetRowBytes() const { return rowBytes; }
    const GXTexObj* GetTexObj() const { return &texObj; }
    ViewPort* GetViewPort() const { return viewPort; }

private:
    BackBufferDescription description;
    u8* frameBuffers[2] = {nullptr, nullptr};
    mutable u8* currentFrameBuffer = nullptr;
    mutable u32 lastRetrace = 0;
    u8* copyBuffer = nullptr;
    u32 copyBufferBytes = 0;
    u32 rowBytes = 0;
    GXTexObj texObj{};
    TextureBase<TextureImpl>* texture = nullptr;  // over copyBuffer
    ViewPort* viewPort = nullptr;
};
