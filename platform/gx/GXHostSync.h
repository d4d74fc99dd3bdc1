#pragma once
// Host control of the graphics processor's progress through the command FIFO.
//
// Immediate mode (the default): the processor keeps up with every command as
// it is written, except that it stops in front of an armed break point until
// the break-point callback moves or clears it.
// Deferred mode: written commands wait until the host steps the processor
// (GXHostRunProcessor); GXDrawDone still finishes everything queued. Tests use
// it to see labels that the processor has not reached yet.
//
// Draw-sync and break-point interrupts are raised by the processor and
// delivered, in the order raised (a draw-sync before the break point behind
// it), by the thread that moved the processor, once that thread has interrupts
// enabled: never inside an OSDisableInterrupts section.
#include "platform/os/OSTypes.h"

void GXHostSetDeferred(bool deferred);
bool GXHostIsDeferred();
// Runs the processor over every command written so far (as far as break
// points let it), delivering interrupts when the calling thread can take them.
void GXHostRunProcessor();
// Bytes of commands written but not yet passed by the processor.
u64 GXHostPendingBytes();
// True while the processor stands at an armed break point.
bool GXHostProcessorStopped();
