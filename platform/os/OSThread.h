#pragma once
// Threads, locks and per-thread slots of the console OS, on host threads.
#include "platform/os/OSTypes.h"

// Per-thread slots (the console has two); zero for a new thread.
constexpr s32 OS_THREAD_SPECIFIC_MAX = 2;
void* OSGetThreadSpecific(s32 index);
void OSSetThreadSpecific(s32 index, void* ptr);

// "Interrupts disabled" on a multi-core host: one global recursive lock.
// OSDisableInterrupts takes it and returns the previous level (true when the
// calling thread did not hold it yet); OSRestoreInterrupts(level) releases the
// hold that the matching Disable took.
BOOL OSDisableInterrupts();
BOOL OSRestoreInterrupts(BOOL level);
