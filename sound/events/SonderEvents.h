/*
 * Declares what callers use to start and stop the event system, add banks, find and enqueue
 * events, process the queue and list sound instances. Arguments and results pass through
 * unchanged.
 */
#pragma once
// The sound-event system's public entry points: each runs its internal
// operation inside the platform's API trace.
#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderSample.h"
#include "sound/events/SoundBank.h"
#include "sound/events/SoundInstances.h"

s32 SonderStartupEventSystem(HDIGDRIVER driver, s32 commandBufferSize, void* memory, s32 memorySize);
void SonderShutdownEventSystem();
SDSSOUNDBANK* SonderAddSoundBank(const char* bankPath);
const char* SonderFindEvent(SDSSOUNDBANK* bank, const char* eventName);
// Gives back the full 64-bit result, of which the trace shows only the low half.
u64 SonderEnqueueEvent(const char* eventText, void* payload, s32 payloadSize, s32 flags, u64 targetId);
s32 SonderBeginEventQueueProcessing();
s32 SonderCompleteEventQueueProcessing();
s32 SonderEnumerateSoundInstances(s32* iterator, s32 stateMask, const char* query, u64 targetId,
                                  SOUND_INSTANCE_INFO* info);
s32 SonderSetSoundLabelLimits(const char* limits);
char* SonderTextDumpEventSystem();
