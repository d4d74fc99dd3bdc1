#pragma once
// Labels between the main processor and the graphics processor: a label is
// stamped into the FIFO behind a command; any thread can ask whether the
// processor has passed it, or sleep until it has. Tokens count per frame; a
// label of an earlier frame counts as passed once that frame was presented.
//
// Behind every label a break point holds the processor until the label's
// draw-sync token has been received, so no token is lost when the processor
// passes several labels between two interrupts.
#include <atomic>

#include "platform/gx/GXEnum.h"
#include "platform/os/OSTypes.h"

class BroadwayHollywoodSync {
public:
    struct Label {
        u16 token = 0;
        u32 frame = 0;
    };

    static constexpr u32 kBreakPointRingSize = 2048;

    // Resets the token, waits for the processor and installs the callbacks.
    static void Init();
    // Reinstalls the callbacks that were in place before Init.
    static void Exit();
    // Stamps label at the current end of the FIFO (drawing thread, device lock).
    static void MarkLabel(Label& label);
    // Returns once the processor has passed label; any thread. A label never
    // marked counts as passed. Headless, a wait over 10 s is a fatal error.
    static void WaitForLabel(const Label& label);
    // After the display copy of each frame (BackBuffer::Present).
    static void OnFrameFinished();

    // Interrupt level.
    static void OnDrawSync(u16 token);
    static void OnBreakPoint();
    static void InstallBreakPoint();
    static void SetNextBreakPoint();

    static u32 GetFrame() { return frame.load(std::memory_order_acquire); }
    static u16 GetRenderToken() { return renderToken; }
    static u16 GetReceivedToken() { return receivedToken; }
    static u32 GetWaitingBreakPoints() { return breakPointCount; }

private:
    static inline u16 renderToken = 1;
    static inline std::atomic<u32> frame{1};
    static inline u16 receivedToken = 0;
    static inline u16 breakPointToken = 0;
    static inline void* breakPointAddress = nullptr;
    static inline void* breakPointFifo[kBreakPointRingSize] = {};
    static inline u32 breakPointRead = 0;
    static inline u32 breakPointWrite = 0;
    static inline u32 breakPointCount = 0;
    static inline GXDrawSyncCallback oldDrawSyncCallback = nullptr;
    static inline GXBreakPtCallback oldBreakPointCallback = nullptr;
};
