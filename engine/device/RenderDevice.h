#pragma once
// The engine's single owner of the graphics processor and the video output:
// chooses the video mode, starts the processor and the TV picture, clears,
// draws vertex buffers and command buffers, and hands out the lock that every
// thread holds while it touches graphics state or graphics memory.
#include "base/core/Singleton.h"
#include "base/math/ColorRGBA.h"
#include "base/threads/CriticalSection.h"
#include "engine/device/BackBufferDescription.h"
#include "engine/device/DrawCalls.h"
#include "platform/gx/GXEnum.h"

class BackBuffer;
class OutputDevice;

class RenderDevice : public Singleton<RenderDevice, 4> {
public:
    enum ClearFlags : u32 { CLEAR_COLOR = 1, CLEAR_DEPTH = 2 };

    RenderDevice();
    ~RenderDevice() override;

    // Chooses the mode, starts the processor and video, creates the back
    // buffer and output device; writes width and height into description.
    void Init(BackBufferDescription& description);
    // Releases the device's objects and memory; the processor keeps running.
    void Exit();

    // Clears colour (bit 0) and/or depth (bit 1) inside the current viewport;
    // stencil has no effect. The caller holds the lock.
    void Clear(u32 flags, ColorRGBA color, float depth, u8 stencil);
    void BeginRender() {}
    void EndRender() {}

    // Draws nothing.
    void RenderPrimitives(const BufferDrawCall&) {}
    void RenderPrimitives(const DrawCall&) {}
    void RenderPrimitives(const IndexedDrawCall&) {}
    // By the index format: 0 8-bit, 1 16-bit, anything else nothing. The caller holds the lock.
    void RenderPrimitives(const IndexedBufferDrawCall& call);
    // Binds the buffer for 16-bit indices, runs the command buffer, marks the buffer's label.
    void RenderPrimitives(const CommandBufferDrawCall& call);

    BackBuffer* GetBackBuffer() const { return backBuffer; }
    OutputDevice* GetOutputDevice() const { return outputDevice; }
    GXRenderModeObj* GetRenderMode() { return &renderMode; }
    CriticalSection& GetCriticalSection() { return criticalSection; }

    // The mode for a console's settings, and the extra retraces to wait
    // (100 when switching from an interlaced scan into a progressive mode).
    static const GXRenderModeObj& ChooseRenderMode(u32 tvFormat, u32 progressiveMode, u32 dtvStatus,
                                                   u32 aspectRatio, u32 scanMode, u32& extraRetraces);

private:
    void RenderPrimitivesU8(const IndexedBufferDrawCall& call);
    void RenderPrimitivesU16(const IndexedBufferDrawCall& call);

    u8* fifo = nullptr;
    GXRenderModeObj renderMode;
    BackBuffer* backBuffer = nullptr;
    OutputDevice* outputDevice = nullptr;
    u8* clearTarget = nullptr;
    CriticalSection criticalSection;
};
