/*
 * Wraps each operation of the event system in trace output. Every entry point opens a bracket,
 * logs its arguments if tracing applies, calls the matching Internal function with the same
 * arguments and hands its result back unchanged. The bracket raises the call depth for as long as
 * the function runs, so an entry point reached from inside another one counts as nested and is
 * logged only when nested tracing is on.
 */
#include "sound/events/SonderEvents.h"

#include <cinttypes>

#include "platform/sonder/SonderTrace.h"
#include "sound/events/EventQueue.h"
#include "sound/events/LabelLimits.h"
#include "sound/events/LoadedBanks.h"

namespace {

// True when this call writes trace lines: trace on, outermost (or nested
// tracing on), and not on the mixing thread.
bool Traced(s32 depth) { return SDR_debug() && (depth == 1 || SDR_sys_debug()) && !SDR_API_background(); }

// A null pointer given to %s is undefined behaviour, so null names are logged as a word.
const char* Str(const char* text) { return text ? text : "(null)"; }

// Raises the depth for the length of a call.
struct bracket {
    // The depth as it stood once this call was counted, kept so that later nested calls do not
    // change what On() tests.
    s32 Depth;
    bracket() : Depth(SDR_indent(1)) {}
    ~bracket() { SDR_indent(-1); }
    bool On() const { return Traced(Depth); }
};

}  // namespace

// The pattern shared by the functions below: b must be a named local, since its destructor lowers
// the depth again, and it has to live until the result is logged. On() is asked afresh after the
// call, so the trace settings of that moment decide about the result line.
s32 SonderStartupEventSystem(HDIGDRIVER driver, s32 commandBufferSize, void* memory, s32 memorySize) {
    bracket b;
    if (b.On()) {
        SDR_debug_log("SDR_startup_event_system(0x%lX,%d,0x%lX,%d)\n", (unsigned long)(uintptr_t)driver,
                      commandBufferSize, (unsigned long)(uintptr_t)memory, memorySize);
    }
    const s32 r = SonderStartupEventSystemInternal(driver, commandBufferSize, memory, memorySize);
    if (b.On()) SDR_debug_log("!Result = %d\n", r);
    return r;
}

void SonderShutdownEventSystem() {
    bracket b;
    if (b.On()) SDR_debug_log("SDR_shutdown_event_system()\n");
    SonderShutdownEventSystemInternal();
}

SDSSOUNDBANK* SonderAddSoundBank(const char* bankPath) {
    bracket b;
    if (b.On()) SDR_debug_log("SDR_add_soundbank(%s)\n", Str(bankPath));
    SDSSOUNDBANK* r = SonderAddSoundBankInternal(bankPath);
    if (b.On()) SDR_debug_log("!Result = %ld\n", (long)(intptr_t)r);
    return r;
}

const char* SonderFindEvent(SDSSOUNDBANK* bank, const char* eventName) {
    bracket b;
    if (b.On()) SDR_debug_log("SDR_find_event(0x%lX,%s)\n", (unsigned long)(uintptr_t)bank, Str(eventName));
    const char* r = SonderFindEventInternal(bank, eventName);
    // The trace shows the low 32 bits of the pointer; the caller gets all of it.
    if (b.On()) SDR_debug_log("!Result = 0x%X\n", unsigned(uintptr_t(r)));
    return r;
}

u64 SonderEnqueueEvent(const char* eventText, void* payload, s32 payloadSize, s32 flags, u64 targetId) {
    bracket b;
    if (b.On()) {
        SDR_debug_log("SDR_enqueue_event(%s,0x%lX,%d,%d,%ld)\n", Str(eventText), (unsigned long)(uintptr_t)payload,
                      payloadSize, flags, (long)targetId);
    }
    const u64 r = SonderEnqueueEventInternal(eventText, payload, payloadSize, flags, targetId);
    // Only the low 32 bits of the id are logged: 0x100000002 shows as 2, so two different ids can
    // look alike in a trace.
    if (b.On()) SDR_debug_log("!Result = %d\n", s32(u32(r)));
    return r;
}

s32 SonderBeginEventQueueProcessing() {
    bracket b;
    if (b.On()) SDR_debug_log("SDR_begin_event_queue_processing()\n");
    const s32 r = SonderBeginEventQueueProcessingInternal();
    if (b.On()) SDR_debug_log("!Result = %d\n", r);
    return r;
}

s32 SonderCompleteEventQueueProcessing() {
    bracket b;
    if (b.On()) SDR_debug_log("SDR_complete_event_queue_processing()\n");
    const s32 r = SonderCompleteEventQueueProcessingInternal();
    if (b.On()) SDR_debug_log("!Result = %d\n", r);
    return r;
}

s32 SonderEnumerateSoundInstances(s32* iterator, s32 stateMask, const char* query, u64 targetId,
                                  SOUND_INSTANCE_INFO* info) {
    bracket b;
    if (b.On()) {
        SDR_debug_log("SDR_enumerate_sound_instances(0x%lX,%d,%s,%ld,0x%lX)\n", (unsigned long)(uintptr_t)iterator,
                      stateMask, Str(query), (long)targetId, (unsigned long)(uintptr_t)info);
    }
    const s32 r = SonderEnumerateSoundInstancesInternal(iterator, stateMask, query, targetId, info);
    if (b.On()) SDR_debug_log("!Result = %d\n", r);
    return r;
}

s32 SonderSetSoundLabelLimits(const char* limits) {
    bracket b;
    if (b.On()) SDR_debug_log("SDR_set_sound_label_limits(%s)\n", Str(limits));
    const s32 r = SonderSetSoundLabelLimitsInternal(limits);
    if (b.On()) SDR_debug_log("!Result = %d\n", r);
    return r;
}

char* SonderTextDumpEventSystem() {
    bracket b;
    if (b.On()) SDR_debug_log("SDR_text_dump_event_system()\n");
    // The returned text is not logged, so the trace has no result line for this call.
    return SonderTextDumpEventSystemInternal();
}
