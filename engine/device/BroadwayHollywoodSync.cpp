/*
 * Follows the graphics processor through the FIFO by draw-sync tokens. MarkLabel stamps a token
 * and sets or queues a break point behind it; OnDrawSync records the token when it arrives, and
 * OnBreakPoint then moves on to the next waiting address. WaitForLabel polls the token register,
 * and OnFrameFinished restarts the tokens and raises the frame number. The interrupt callbacks
 * share the ring and the tokens, so MarkLabel and OnFrameFinished change them with interrupts
 * disabled.
 */
#include "engine/device/BroadwayHollywoodSync.h"

#include <chrono>

#include "base/core/FatalError.h"
#include "engine/device/OcclusionQuery.h"
#include "platform/gx/GX.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

namespace {

constexpr auto kHeadlessWaitLimit = std::chrono::seconds(10);

}  // namespace

void BroadwayHollywoodSync::Init() {
    // A token left in the register from earlier work would make new labels look passed.
    GXSetDrawSync(0);
    GXDrawDone();
    // A device started again (tests, a restart after Exit) begins with no
    // tokens handed out and no break point waiting, as a new frame does.
    receivedToken = 0;
    breakPointRead = breakPointWrite = breakPointCount = 0;
    breakPointAddress = nullptr;
    breakPointToken = 0;
    renderToken = 1;
    oldDrawSyncCallback = GXSetDrawSyncCallback(&OnDrawSync);
    oldBreakPointCallback = GXSetBreakPtCallback(&OnBreakPoint);
}

void BroadwayHollywoodSync::Exit() {
    GXSetDrawSyncCallback(oldDrawSyncCallback);
    GXSetBreakPtCallback(oldBreakPointCallback);
    oldDrawSyncCallback = nullptr;
    oldBreakPointCallback = nullptr;
}

void BroadwayHollywoodSync::MarkLabel(Label& label) {
    label.token = renderToken;
    label.frame = frame.load(std::memory_order_relaxed);
    GXFlush();
    const BOOL level = OSDisableInterrupts();
    GXSetDrawSync(renderToken);
    // This must come before the increment, because InstallBreakPoint stores renderToken as the
    // token its address waits for.
    InstallBreakPoint();
    renderToken = u16(renderToken + 1);
    OSRestoreInterrupts(level);
}

void BroadwayHollywoodSync::InstallBreakPoint() {
    void* readPointer = nullptr;
    void* writePointer = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), &readPointer, &writePointer);
    // With no break point active the address is armed directly; later ones wait in the ring.
    if (breakPointAddress == nullptr) {
        GXEnableBreakPt(writePointer);
        breakPointAddress = writePointer;
        breakPointToken = renderToken;
        return;
    }
    // Overwriting the oldest waiting address would lose its token for good.
    if (breakPointCount >= kBreakPointRingSize) {
        FatalError("BroadwayHollywoodSync: %u labels already wait for their break point", breakPointCount);
        return;
    }
    breakPointFifo[breakPointWrite] = writePointer;
    breakPointWrite = (breakPointWrite + 1) % kBreakPointRingSize;
    ++breakPointCount;
}

void BroadwayHollywoodSync::OnDrawSync(u16 token) {
    // Token 0 is the reset stamp from Init and OnFrameFinished, not a label.
    if (token == 0) return;
    receivedToken = token;
    OcclusionQuery::OnDrawSync(token);
    // OnBreakPoint leaves the break point in place if its token has not come yet. Enabling it
    // again here lets the handling go on, now with receivedToken up to date.
    if (breakPointAddress != nullptr) GXEnableBreakPt(breakPointAddress);
}

void BroadwayHollywoodSync::OnBreakPoint() {
    if (breakPointToken == receivedToken) SetNextBreakPoint();
}

void BroadwayHollywoodSync::SetNextBreakPoint() {
    if (breakPointCount == 0) {
        GXDisableBreakPt();
        breakPointAddress = nullptr;
        breakPointToken = 0;
        return;
    }
    void* next = breakPointFifo[breakPointRead];
    breakPointRead = (breakPointRead + 1) % kBreakPointRingSize;
    --breakPointCount;
    breakPointAddress = next;
    // Tokens are handed out one by one in ring order, so after token 4 the oldest waiting address
    // belongs to token 5.
    breakPointToken = u16(receivedToken + 1);
    GXEnableBreakPt(next);
}

void BroadwayHollywoodSync::OnFrameFinished() {
    const BOOL level = OSDisableInterrupts();
    GXDisableBreakPt();
    receivedToken = 0;
    breakPointRead = breakPointWrite = breakPointCount = 0;
    breakPointAddress = nullptr;
    breakPointToken = 0;
    GXSetDrawSync(0);
    renderToken = 1;
    frame.fetch_add(1, std::memory_order_acq_rel);
    OSRestoreInterrupts(level);
}

void BroadwayHollywoodSync::WaitForLabel(const Label& label) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The frame is tested first because the token register goes back to 0 at the end of a
        // frame. An unmarked label has frame 0, below the starting value 1, and returns here.
        if (label.frame < frame.load(std::memory_order_acquire)) return;
        // Tokens rise within a frame, so reading 7 also proves that label 5 was passed.
        if (GXReadDrawSync() >= label.token) return;
        if (OSIsVirtualTime() && std::chrono::steady_clock::now() - start > kHeadlessWaitLimit) {
            FatalError("BroadwayHollywoodSync: label (token %u, frame %u) not passed after 10 s", u32(label.token),
                       label.frame);
            return;
        }
        OSSleepTicks(OSMicrosecondsToTicks(100));
    }
}
