#pragma once
// Event queue and execution: any thread enqueues an event (its step text and
// a payload) into a fixed ring without locking; once per frame the sound
// worker runs the queued steps, raises completion events of finished sounds
// (begin), then starts pending sounds and frees completed ones (complete).
//
// The ring's control word {base, used} and the event-id counter change only
// by compare-exchange; an entry is published by storing its size (release)
// after it was filled, and the consumer stops at the first unpublished one.
#include <atomic>

#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderSample.h"
#include "sound/events/SoundBank.h"

// The driver handed to start-up; null while the system is not started.
extern HDIGDRIVER s_Driver;
// State of the start-sound choices, seeded at start-up.
extern u32 s_RandomSeed;
// The next sound-instance id: the top bit set, from 0x8000000000000001.
extern u64 s_NextSoundId;
// Base (high 32 bits) and used bytes (low 32 bits) of the command buffer.
extern std::atomic<u64> s_CommandBufferControls;
extern std::atomic<u64> s_NextEventId;

constexpr s32 EVENT_FLAG_FREE_TEXT = 2;
constexpr s32 DEFAULT_HANDLE_MEMORY = 65536;
constexpr s32 DEFAULT_COMMAND_BUFFER = 5120;

// One queued event in the ring.
struct QueuedEvent {
    u32 entrySize;    // written last (release); 0 while filling or after use
    u32 payloadSize;
    const char* eventText;
    u64 eventId;
    u64 targetId;
    u64 parentId;
    s32 flags;
    s32 reserved;
    u8* Payload() { return reinterpret_cast<u8*>(this + 1); }
};

// 1 when started. A start-up that cannot have its memory or its command
// buffer returns 0 with its driver kept: until the next start-up or shut-down
// every enqueue fails as with a full command buffer, and a frame (begin and
// complete) has nothing to do and returns 1.
s32 SonderStartupEventSystemInternal(HDIGDRIVER driver, s32 commandBufferSize, void* memory, s32 memorySize);
void SonderShutdownEventSystemInternal();
// The event's id, or 0 when it is not queued; an owned text (flag 2) that is
// not queued, for whatever reason, is freed here.
u64 SonderEnqueueEventWithParent(const char* eventText, void* payload, s32 payloadSize, s32 flags, u64 targetId,
                                 u64 parentId);
u64 SonderEnqueueEventInternal(const char* eventText, void* payload, s32 payloadSize, s32 flags, u64 targetId);
s32 SonderBeginEventQueueProcessingInternal();
s32 SonderCompleteEventQueueProcessingInternal();
u64 SonderStartSoundInstance(SDSSOUNDBANK* bank, const char* soundName, s32 loopCount, s32 stream,
                             const char* labels, void* payload, s32 payloadSize, s32 flags);
u64 SonderStopSoundInstances(const char* query, u64 targetId);
// The text report, in a block the caller frees with SDR_mem_free_lock.
char* SonderTextDumpEventSystemInternal();

// The step text of the bank's named event; null when the bank is null or the
// event absent (the bank sets "Event Not Found.").
const char* SonderFindEventInternal(SDSSOUNDBANK* bank, const char* name);
