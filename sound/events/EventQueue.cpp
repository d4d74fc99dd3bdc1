/*
 * Carries sound events from the threads that raise them to the worker that runs them, and follows
 * the resulting instances to their end. An enqueue claims bytes in a ring, fills them and
 * publishes the entry through its size; the begin call parses and executes published entries, then
 * marks finished sounds complete and queues their completion events for a later frame. The
 * complete call starts pending instances and destroys completed ones, so it follows begin. The
 * ring lies in the handle memory that start-up prepares, and shut-down waits for enqueues in
 * progress before taking that memory away.
 */
#include "sound/events/EventQueue.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderText.h"
#include "platform/sonder/SonderTime.h"
#include "sound/events/EventErrors.h"
#include "sound/events/EventStepText.h"
#include "sound/events/HandleMemory.h"
#include "sound/events/LabelLimits.h"
#include "sound/events/LoadedBanks.h"
#include "sound/events/PresetApply.h"
#include "sound/events/SoundInstances.h"
#include "sound/events/SonderEvents.h"
#include "sound/events/SoundSteps.h"

HDIGDRIVER s_Driver = nullptr;
u32 s_RandomSeed = 0;
u64 s_NextSoundId = 0x8000000000000001ull;
std::atomic<u64> s_CommandBufferControls{0};
std::atomic<u64> s_NextEventId{1};

namespace {

// Set last by start-up and cleared before shut-down touches the ring, so an enqueue that is
// counted in s_Producers and reads true may use the ring until it leaves.
std::atomic<bool> s_Started{false};
// A start-up that had its driver but not its memory: until the next start-up
// or shut-down every enqueue fails as with a full command buffer.
std::atomic<bool> s_StartFailed{false};
std::atomic<s32> s_Producers{0};  // enqueues in progress; shut-down waits for 0
// Published at start-up: the ring never moves (it is the first handle block).
std::atomic<u8*> s_CommandBuffer{nullptr};
std::atomic<u32> s_CommandBufferSize{0};
Handle s_CommandBufferHandle = NullHandle;
// Null when the caller supplied the handle memory; otherwise the block start-up allocated, which
// shut-down gives back.
void* s_OwnedMemory = nullptr;

// Entries are multiples of 8 bytes, which keeps the size word and the 64-bit fields aligned. The
// struct takes 48 bytes, so a 5-byte payload, padded to 8, makes an entry of 56.
constexpr u32 HeaderBytes = (sizeof(QueuedEvent) + 7) & ~7u;
// The used count is in the low half of the control word and the base in the high half. One 64-bit
// exchange changes both, so a producer cannot pair an old base with a new count.
constexpr u64 UsedMask = 0x7FFFFFFF;

// The acquire pairs with the release in StoreSize: a reader that gets the published size also sees
// the fields and payload written before it.
u32 LoadSize(u8* at) { return std::atomic_ref<u32>(*reinterpret_cast<u32*>(at)).load(std::memory_order_acquire); }
void StoreSize(u8* at, u32 size) {
    std::atomic_ref<u32>(*reinterpret_cast<u32*>(at)).store(size, std::memory_order_release);
}

// Without the flag the text stays the caller's. The queue holds the pointer, not a copy, so such a
// text must stay valid until its event has run.
void FreeText(const char* text, s32 flags) {
    if (flags & EVENT_FLAG_FREE_TEXT) SDR_mem_free_lock(const_cast<char*>(text));
}

// Claims space by raising the used count and returns an entry whose size is still 0, so the
// consumer stops there until the enqueue publishes it. Null means there was no room, which has
// already been reported.
QueuedEvent* Queue_Add(s32 payloadBytes) {
    u8* buffer = s_CommandBuffer.load(std::memory_order_acquire);
    const u32 size = s_CommandBufferSize.load(std::memory_order_acquire);
    const u64 need = (u64(HeaderBytes) + u64(payloadBytes) + 7) & ~u64(7);
    if (buffer == nullptr || need >= size) {
        ErrorHandler(ErrorCommandBufferFull);  // an entry that can never fit the ring
        return nullptr;
    }
    for (;;) {
        u64 control = s_CommandBufferControls.load(std::memory_order_acquire);
        u64 used, base, pos;
        do {
            base = control >> 32;
            used = control & UsedMask;
            // Equality counts as full, so used stays below the ring size and base + used needs at
            // most one wrap. In a ring of 5120 with 5040 used, a need of 72 fits and one of 80 is
            // refused.
            if (used + need >= size) {
                ErrorHandler(ErrorCommandBufferFull);
                return nullptr;
            }
        } while (!s_CommandBufferControls.compare_exchange_weak(control, (base << 32) | (used + need),
                                                                std::memory_order_acq_rel));
        pos = base + used;
        if (pos >= size) pos -= size;
        // An entry must lie in one piece. With size 5120, pos 5088 and need 64 the claim would end
        // at 5152, so it becomes a filler and the next claim starts at 5152 - 5120 = 32 if no
        // other thread gets in between. Queue_EnumNext tells a filler from an event by the same
        // comparison, so the two must stay alike. If the next claim finds no room, the filler
        // stays and the consumer passes over it.
        if (pos + need >= size) {
            StoreSize(buffer + pos, u32(need));  // a filler: the next claim starts past the end
            continue;
        }
        auto* e = reinterpret_cast<QueuedEvent*>(buffer + pos);
        e->payloadSize = u32(payloadBytes);
        return e;
    }
}

// The consumer's private walk over a snapshot of the control word: position is a byte offset in
// the ring, remaining the claimed bytes not yet passed. Producers see no progress until Release.
struct queue_cursor {
    u64 position;
    u64 remaining;
};

// Clears a consumed entry whole, so the space is zero when it is claimed again.
void ClearEntry(QueuedEvent* e) {
    // On a later lap an entry may start where payload lay this time, and a leftover non-zero word
    // there would read as a published size. The length is taken first because the last store wipes
    // it.
    const u32 bytes = e->entrySize;
    std::memset(reinterpret_cast<u8*>(e) + 4, 0, bytes - 4);
    StoreSize(reinterpret_cast<u8*>(e), 0);
}

// Hands out the next event and clears the previous one, which the caller must have finished with.
// The cursor moves past an entry before it is returned, so on null it stands at the first bytes
// not consumed.
QueuedEvent* Queue_EnumNext(queue_cursor& cursor, QueuedEvent* consumed) {
    u8* buffer = s_CommandBuffer.load(std::memory_order_acquire);
    const u32 size = s_CommandBufferSize.load(std::memory_order_acquire);
    if (consumed) ClearEntry(consumed);
    while (cursor.remaining) {
        u8* at = buffer + cursor.position;
        const u32 entry = LoadSize(at);
        // Entries behind an unpublished one wait too, even when they are complete, because its
        // length is not known yet.
        if (entry == 0 || entry > cursor.remaining) return nullptr;  // not published yet
        if (cursor.position + entry >= size) {
            // The size word is the one thing written into a filler, so clearing it leaves the
            // whole range zero.
            StoreSize(at, 0);  // a filler, passed over and cleared
            cursor.remaining -= entry;
            cursor.position = cursor.position + entry - size;
            continue;
        }
        cursor.position += entry;
        if (cursor.position >= size) cursor.position -= size;
        cursor.remaining -= entry;
        return reinterpret_cast<QueuedEvent*>(at);
    }
    return nullptr;
}

// Gives the bytes consumed since used was read back to the producers.
void Release(u64 usedRead, const queue_cursor& cursor) {
    // Base gains the bytes that used loses, so base + used, where the next claim starts, stays the
    // same modulo the ring size. The subtraction works on the current count, since producers may
    // have raised it meanwhile: 200 read, 120 consumed and 264 now leaves 144. Entries must be
    // cleared before this, as the space can be claimed again at once.
    const u64 consumed = usedRead - cursor.remaining;
    u64 control = s_CommandBufferControls.load(std::memory_order_acquire);
    while (!s_CommandBufferControls.compare_exchange_weak(
        control, (cursor.position << 32) | ((control & UsedMask) - consumed), std::memory_order_acq_rel)) {
    }
}

bool RunStep(const EVENT_STEP_INFO* step, QueuedEvent* e) {
    switch (step->type) {
    case EVENT_STEP_START_SOUND:
        return ExecuteStartSound(step, e->Payload(), s32(e->payloadSize), e->flags, e->eventId, e->parentId) != 0;
    case EVENT_STEP_CONTROL_SOUNDS:
        return ExecuteControlSounds(step, e->targetId) != 0;
    case EVENT_STEP_APPLY_ENVIRONMENT: {
        if (step->environmentName.len <= 0) return false;
        const char* environment = Container_GetEnvironment(step->environmentName.str);
        return environment && SDR_apply_raw_environment_preset(s_Driver, environment) != 0;
    }
    case EVENT_STEP_COMMENT:
        return true;
    case EVENT_STEP_CACHE_SOUNDS:
        return ExecuteCacheSounds(step, 1) != 0;
    case EVENT_STEP_UNCACHE_SOUNDS:
        return ExecuteCacheSounds(step, 0) != 0;
    case EVENT_STEP_SET_LABEL_LIMITS:
        return SonderSetSoundLabelLimits(step->limits.str) != 0;
    case EVENT_STEP_PERSIST_PRESET:
        // No persist name means nothing to do and still succeeds; a persist name without a preset
        // name frees that entry; both together create one.
        if (step->persist.persistName.len <= 0) return true;
        if (step->persist.presetName.len <= 0) {
            Persist_Free(step->persist.persistName.str);
            return true;
        }
        return Persist_Create(step) != 0;
    default:
        return false;
    }
}

// Steps run as they are parsed, so when one fails the earlier ones have already taken effect. A
// null next cursor ends the loop, while a null step counts as failure; a text holding just its
// header fails this way.
bool RunEvent(QueuedEvent* e) {
    // One step with its copied strings and name pointers must fit here. The next step overwrites
    // it, so nothing may keep pointers into it.
    alignas(8) char buffer[4096];
    const char* cursor = e->eventText;
    while (cursor) {
        EVENT_STEP_INFO* step = nullptr;
        const char* next = SDR_next_event_step(cursor, &step, buffer, sizeof buffer);
        if (step == nullptr || !RunStep(step, e)) return false;
        cursor = next;
    }
    return true;
}

// A handle that does not resolve reads as an empty text, so the result can go straight to %s or
// LabelLimits_Count.
const char* Text(Handle h) {
    const char* t = Handle_Get<char>(h);
    return t ? t : "";
}

// Releases what the instance holds but not its own block, which the callers free afterwards
// through the list's handle. When a stream is set, the sample is not released separately.
void DestroyInstance(SoundInstance* s) {
    Handle_Free(s->payload);
    if (s->stream) {
        SDR_close_stream(s->stream);
    } else if (s->sample) {
        SDR_release_sample_handle(s->sample);
    }
    Handle_Free(s->name);
    Handle_Free(s->labels);
    Sound_Free(s->source);
}

// Formats into a fixed piece, so one call adds at most 1023 characters and cuts the rest.
void Append(HMEMDUMP w, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(HMEMDUMP w, const char* format, ...) {
    char piece[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    SDR_mem_prints(w, piece);
}

}  // namespace

// Calling this while started returns 0 and changes nothing. The default memorySize applies just
// when start-up allocates the block itself, so a caller that passes memory must pass its real size
// too.
s32 SonderStartupEventSystemInternal(HDIGDRIVER driver, s32 commandBufferSize, void* memory, s32 memorySize) {
    if (driver == nullptr || s_Started.load(std::memory_order_acquire)) return 0;
    s_StartFailed.store(false, std::memory_order_release);
    for (PersistedPreset& p : s_PersistedPresets) p = PersistedPreset{};
    s_RandomSeed = SDR_us_count();
    if (memory == nullptr) {
        if (memorySize <= 0) memorySize = DEFAULT_HANDLE_MEMORY;
        memory = s_OwnedMemory = SDR_mem_alloc_lock(u32(memorySize));
        if (memory == nullptr) {
            s_StartFailed.store(true, std::memory_order_release);
            return 0;
        }
    }
    Handle_Init(memory, memorySize);
    s32 size = commandBufferSize > 0 ? commandBufferSize : DEFAULT_COMMAND_BUFFER;
    // The ring shares the memory with the other handle blocks, so it may not take it whole: with
    // 4096 bytes the default 5120 becomes 2048. Rounding to 8 keeps offsets aligned across the
    // wrap and leaves room for a filler's size word wherever one starts.
    if (size >= memorySize) size = memorySize / 2;
    size &= ~7;
    s_CommandBufferHandle = Handle_Allocate(size);
    u8* buffer = Handle_Get<u8>(s_CommandBufferHandle);
    // A ring of one header could not take even an event without payload, since Queue_Add refuses a
    // need equal to the size.
    if (buffer == nullptr || size < s32(2 * HeaderBytes)) {
        Handle_Shutdown();
        SDR_mem_free_lock(s_OwnedMemory);
        s_OwnedMemory = nullptr;
        s_CommandBufferSize = 0;
        s_StartFailed.store(true, std::memory_order_release);
        return 0;
    }
    // The consumer takes a zero size as not yet published, so the ring has to start out zeroed.
    std::memset(buffer, 0, size_t(size));
    s_Driver = driver;
    s_CommandBufferControls.store(0, std::memory_order_release);
    s_CommandBufferSize.store(u32(size), std::memory_order_release);
    s_CommandBuffer.store(buffer, std::memory_order_release);
    // Stored last: a producer that reads true also sees the buffer, its size and the reset control
    // word.
    s_Started.store(true, std::memory_order_release);
    return 1;
}

// Events still queued are dropped without being run, and their owned texts are freed. When nothing
// is started, the call just clears the failed state.
void SonderShutdownEventSystemInternal() {
    // Flag then count here, count then flag in the producers: both sides
    // sequentially consistent, so one of them always sees the other.
    s_StartFailed.store(false, std::memory_order_release);
    if (!s_Started.exchange(false, std::memory_order_seq_cst)) return;
    while (s_Producers.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    // With no producer left, the claimed entries are all published, so the walk reaches the end of
    // the used bytes.
    const u64 control = s_CommandBufferControls.load(std::memory_order_acquire);
    queue_cursor cursor{control >> 32, control & UsedMask};
    QueuedEvent* consumed = nullptr;
    while (QueuedEvent* e = Queue_EnumNext(cursor, consumed)) {
        FreeText(e->eventText, e->flags);
        consumed = e;
    }
    const Handle* list = s_SoundInstances.Refresh();
    for (s32 i = 0; list && i < s_SoundInstances.count; ++i) {
        SoundInstance* s = Handle_Get<SoundInstance>(list[i]);
        if (s) {
            s->source = NullHandle;  // sources go below, with their data
            DestroyInstance(s);
        }
        Handle_Free(list[i]);
    }
    s_SoundInstances.Free();
    Container_FreeAll();
    const Handle* sources = s_SoundSources.Refresh();
    for (s32 i = 0; sources && i < s_SoundSources.count; ++i) {
        if (SoundSource* s = Handle_Get<SoundSource>(sources[i])) SDR_mem_free_lock(s->data);
    }
    s_SoundSources.Free();
    for (PersistedPreset& p : s_PersistedPresets) p = PersistedPreset{};
    s_CommandBuffer.store(nullptr, std::memory_order_release);
    s_CommandBufferSize.store(0, std::memory_order_release);
    Handle_Free(s_CommandBufferHandle);
    Handle_Shutdown();
    // The ring and the handle blocks lie in this memory, so it goes after the last use of a
    // handle.
    SDR_mem_free_lock(s_OwnedMemory);
    s_OwnedMemory = nullptr;
    s_Driver = nullptr;
}

// The checks come before the claim because claimed space cannot be handed back: from there to the
// final StoreSize nothing may fail or return, or the consumer would stop at this entry for good.
u64 SonderEnqueueEventWithParent(const char* eventText, void* payload, s32 payloadSize, s32 flags, u64 targetId,
                                 u64 parentId) {
    s_Producers.fetch_add(1, std::memory_order_seq_cst);
    // The destructor lowers the count on each return path, after the entry is published; shut-down
    // may free the ring once it reads 0.
    struct leave {
        ~leave() { s_Producers.fetch_sub(1, std::memory_order_release); }
    } guard;
    if (eventText == nullptr) return 0;
    if (!s_Started.load(std::memory_order_seq_cst)) {
        if (s_StartFailed.load(std::memory_order_acquire)) ErrorHandler(ErrorCommandBufferFull, eventText);
        FreeText(eventText, flags);  // owned: not queued, so freed here
        return 0;
    }
    // Without a payload the size is not read; a negative size with bytes to copy is refused.
    if (payloadSize < 0 && payload != nullptr && flags != 1) {
        ErrorHandler(ErrorMalformedInput, eventText);
        FreeText(eventText, flags);
        return 0;
    }
    // Flags of exactly 1 store the pointer value itself; other values copy payloadSize bytes. The
    // arithmetic is 64-bit because rounding 2147483647 up to a multiple of 4 does not fit an s32.
    s64 n = flags == 1 ? s64(sizeof(void*)) : payloadSize;
    n = (n + 3) & ~s64(3);
    if (payload == nullptr) n = 0;
    QueuedEvent* e = nullptr;
    if (n > 0x7FFF0000) {
        ErrorHandler(ErrorCommandBufferFull, eventText);  // far past any ring
    } else {
        e = Queue_Add(s32(n));
    }
    if (e == nullptr) {
        FreeText(eventText, flags);
        return 0;
    }
    // Taken after the claim, so a refused event uses up no id. The counter starts at 1 and the old
    // value is raised by 1, so the first id is 2 and 0 is left to mean not queued.
    const u64 id = s_NextEventId.fetch_add(1, std::memory_order_acq_rel) + 1;
    e->eventText = eventText;
    e->flags = flags;
    e->eventId = id;
    e->targetId = targetId;
    // An event raised without a parent becomes its own parent.
    e->parentId = parentId ? parentId : id;
    // Steps see the rounded size: 5 bytes arrive as 8, the last 3 zero because claimed space is
    // zero.
    e->payloadSize = u32(n);
    if (n) {
        if (flags == 1) {
            std::memcpy(e->Payload(), &payload, sizeof payload);
        } else {
            std::memcpy(e->Payload(), payload, size_t(payloadSize));
        }
    }
    // Publishes the entry, so no field may be written after this. The value must equal the need
    // computed in Queue_Add, as the consumer advances by it: a payload of 20 gives 48 + 20 = 68,
    // rounded to 72.
    StoreSize(reinterpret_cast<u8*>(e), u32((u64(HeaderBytes) + u64(n) + 7) & ~u64(7)));
    return id;
}

u64 SonderEnqueueEventInternal(const char* eventText, void* payload, s32 payloadSize, s32 flags, u64 targetId) {
    return SonderEnqueueEventWithParent(eventText, payload, payloadSize, flags, targetId, 0);
}

// The consumer side, for one thread at a time, since entries are read and cleared without being
// claimed. A failing event returns 0 and also skips this frame's check for finished sounds.
s32 SonderBeginEventQueueProcessingInternal() {
    if (!s_Started.load(std::memory_order_acquire)) {
        // After a failed start-up the driver stands: an empty queue and no
        // instances, a frame with nothing to do.
        return s_StartFailed.load(std::memory_order_acquire) ? 1 : 0;
    }
    s_SoundInstances.Refresh();
    s_SoundSources.Refresh();
    // This snapshot bounds the frame: an event queued while the loop runs, even by one of its own
    // steps, waits for the next call.
    const u64 control = s_CommandBufferControls.load(std::memory_order_acquire);
    const u64 used = control & UsedMask;
    queue_cursor cursor{control >> 32, used};
    QueuedEvent* consumed = nullptr;
    while (QueuedEvent* e = Queue_EnumNext(cursor, consumed)) {
        if (!RunEvent(e)) {
            FreeText(e->eventText, e->flags);
            // No further Queue_EnumNext call follows to clear this entry. The failed event is
            // dropped, not retried.
            ClearEntry(e);  // later events wait for the next frame
            Release(used, cursor);
            return 0;
        }
        FreeText(e->eventText, e->flags);
        consumed = e;
    }
    Release(used, cursor);

    const Handle* list = s_SoundInstances.Refresh();
    for (s32 i = 0; list && i < s_SoundInstances.count; ++i) {
        SoundInstance* s = Handle_Get<SoundInstance>(list[i]);
        if (s == nullptr || s->state != SOUND_PLAYING) continue;
        // A status of 2 counts as finished. Silent or evicted instances complete without it, and
        // one with neither stream nor sample can end through those flags alone.
        const bool done = s->stream ? SDR_stream_status(s->stream) == 2 : (s->sample && SDR_sample_status(s->sample) == 2);
        if (!done && !(s->stateFlags & (SOUND_SILENT | SOUND_EVICTED))) continue;
        if (s->completionEvent) {
            void* payload = Handle_Resolve(s->payload);
            // For a pointer payload the block holds the pointer's value, so that value is passed
            // on instead of the block's address.
            if ((s->flags & EVENT_FLAG_POINTER_PAYLOAD) && payload && s->payloadSize >= s32(sizeof(void*))) {
                std::memcpy(&payload, payload, sizeof payload);
            }
            // The free flag is masked off so that running the completion event does not free the
            // instance's text. The event that started the sound becomes the parent.
            SonderEnqueueEventWithParent(s->completionEvent, payload, s->payloadSize,
                                         s->flags & ~EVENT_FLAG_FREE_TEXT, 0, s->eventId);
            // Both are looked up again, so nothing below relies on an address taken before the
            // enqueue.
            list = s_SoundInstances.Refresh();
            s = Handle_Get<SoundInstance>(list[i]);
        }
        if (s->sample) SDR_end_sample(s->sample);
        // Leaving SOUND_PLAYING keeps later frames from raising the completion event or lowering
        // the label count again. The instance stays in the list until the complete call destroys
        // it.
        s->state = SOUND_COMPLETE;
        LabelLimits_Count(Text(s->labels), -1);
    }
    return 1;
}

// A sound started here is first checked for its end by the next begin call.
s32 SonderCompleteEventQueueProcessingInternal() {
    if (!s_Started.load(std::memory_order_acquire)) return 1;
    const Handle* list = s_SoundInstances.Refresh();
    for (s32 i = 0; list && i < s_SoundInstances.count;) {
        SoundInstance* s = Handle_Get<SoundInstance>(list[i]);
        if (s && s->state == SOUND_PENDING) {
            if (s->stream) {
                SDR_start_stream(s->stream);
            } else if (s->sample) {
                SDR_start_sample(s->sample);
            }
            s->state = SOUND_PLAYING;
        } else if (s == nullptr || s->state == SOUND_COMPLETE) {
            if (s) DestroyInstance(s);
            Handle_Free(list[i]);
            s_SoundInstances.RemoveAt(i);
            // The index is not advanced: after the removal this slot holds another entry or the
            // list has ended.
            list = s_SoundInstances.Refresh();
            continue;
        }
        ++i;
    }
    Handle_Defrag();
    // Defragmenting can move handle blocks, so the list addresses are taken again.
    s_SoundInstances.Refresh();
    s_SoundSources.Refresh();
    return 1;
}

// Queues a one-step event, so the sound is created when a begin call runs it, and the result is
// the event's id, not a sound's. loopCount is kept in 8 bits: 256 becomes 0.
u64 SonderStartSoundInstance(SDSSOUNDBANK* bank, const char* soundName, s32 loopCount, s32 stream,
                             const char* labels, void* payload, s32 payloadSize, s32 flags) {
    if (bank == nullptr || soundName == nullptr) return 0;
    char list[1024];
    // With a file name of a.bnk and a sound called shot, the list reads "a.bnk/shot:0:".
    if (SDR_sprintf(list, sizeof list, "%s/%s:0:", SDR_get_soundbank_filename(bank, 1), soundName) < 0) {
        ErrorHandler(ErrorMalformedInput, soundName);
        return 0;
    }
    // A null event needs no test here: the step call then returns 0 and SDR_close_event returns
    // null, which is caught below.
    HMEMDUMP e = SDR_create_event();
    SDR_add_start_sound_event_step(e, list, "", "", "", "", labels, stream, 1, 0, 0, 0x80, u8(loopCount), "", 1.0f,
                                   1.0f, 1.0f, 1.0f, 0);
    char* text = SDR_close_event(e);
    if (text == nullptr) {
        ErrorHandler(ErrorOutOfMemory, soundName);
        return 0;
    }
    // The text was built here, so the free flag hands it to the queue, which frees it whether or
    // not the event gets in. Of the caller's flags just the lowest bit is kept.
    return SonderEnqueueEventInternal(text, payload, payloadSize, (flags & 1) | EVENT_FLAG_FREE_TEXT, 0);
}

// Instances are touched when the event runs, not during this call. targetId travels in the entry
// beside the text and reaches ExecuteControlSounds.
u64 SonderStopSoundInstances(const char* query, u64 targetId) {
    HMEMDUMP e = SDR_create_event();
    SDR_add_control_sounds_event_step(e, query, "", "", "", "", 0xff, 3);
    char* text = SDR_close_event(e);
    if (text == nullptr) {
        ErrorHandler(ErrorOutOfMemory, query);
        return 0;
    }
    return SonderEnqueueEventInternal(text, nullptr, 0, EVENT_FLAG_FREE_TEXT, targetId);
}

char* SonderTextDumpEventSystemInternal() {
    HMEMDUMP w = SDR_mem_create();
    s32 persists = 0;
    for (const PersistedPreset& p : s_PersistedPresets) persists += p.preset != nullptr;
    Append(w, "Base Directory: %s\n", "");
    Append(w, "Loaded Bank Count: %d\n", Container_GetLoadedCount());
    Append(w, "Sound Source Count: %d\n", s_SoundSources.count);
    Append(w, "Sound Instance Count: %d\n", s_SoundInstances.count);
    Append(w, "Persistent Preset Count: %d\n", persists);
    Append(w, "Bank Dump:\n");
    for (s32 i = 0; i < Container_GetLoadedCount(); ++i) Append(w, "\t%s\n", Container_GetLoadedFilename(i));
    Append(w, "Source Dump:\n");
    const Handle* sources = s_SoundSources.Refresh();
    for (s32 i = 0; sources && i < s_SoundSources.count; ++i) {
        const SoundSource* s = Handle_Get<SoundSource>(sources[i]);
        if (s) Append(w, "\t%s: refcount: %d\n", Text(s->name), s->referenceCount);
    }
    Append(w, "Current Instances:\n");
    const Handle* list = s_SoundInstances.Refresh();
    for (s32 i = 0; list && i < s_SoundInstances.count; ++i) {
        const SoundInstance* s = Handle_Get<SoundInstance>(list[i]);
        if (s == nullptr) continue;
        // States other than pending and complete are reported as playing.
        const char* state = s->state == SOUND_PENDING ? "pending" : s->state == SOUND_COMPLETE ? "complete" : "playing";
        Append(w, "\t%s, labelled (%s) - status %s\n", Text(s->name), Text(s->labels), state);
    }
    Append(w, "Current Persists:\n");
    for (const PersistedPreset& p : s_PersistedPresets) {
        if (p.preset) Append(w, "\t%s - %s\n", Text(p.persistName), Text(p.presetName));
    }
    return SDR_mem_close(w);
}

// A null result may go straight to an enqueue, which refuses it with 0.
const char* SonderFindEventInternal(SDSSOUNDBANK* bank, const char* name) {
    const char* text = nullptr;
    if (bank == nullptr || !SDR_get_event_contents(bank, name, &text)) return nullptr;
    return text;
}
