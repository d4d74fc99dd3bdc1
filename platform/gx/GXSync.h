#pragma once
// Internal: the processor's read position in the FIFO, draw-sync tokens,
// break points and interrupt delivery (see GXHostSync.h).
#include "platform/gx/GXEnum.h"

namespace gxi {

// Forgets everything queued; the FIFO starts empty at base (size 0: none).
void SyncReset(u8* base, u32 size);
// A command of n bytes was written at the current write position.
void SyncWrite(u32 bytes);
// A draw-sync command carrying token is written (5 bytes).
void SyncWriteToken(u16 token);
// Current write position as a FIFO address (null without FIFO).
void* SyncWritePointer();
void SyncEnableBreakPt(void* address);
void SyncDisableBreakPt();
u16 SyncReadToken();
// Runs the processor over everything written (GXDrawDone). A break point that
// no callback moves is reported as stalled and switched off.
void SyncDrain();

}  // namespace gxi
