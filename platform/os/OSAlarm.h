#pragma once
// One-shot and periodic alarms. Handlers run on one host alarm thread with
// "interrupts disabled" (OSDisableInterrupts held), as the console runs them
// at interrupt level; they must be short and must not block.
//
// Deadlines are on OSGetTime's clock: a one-shot alarm fires `tick` ticks
// after OSSetAlarm, a periodic one at `start` (in OSGetTime's base; a start in
// the past fires at once) and then every `period` ticks. With virtual time
// (OSHost.h) the alarm thread is a thread of ours and the deadlines are stops
// of the virtual clock: an alarm fires when the clock reaches it, never on the
// wall clock, and the clock moving past it waits for the handler. Windowed
// runs keep wall time. A switch of the clock keeps each deadline's distance.
#include "platform/os/OSTime.h"
#include "platform/os/OSTypes.h"

struct OSContext;  // not used on the host: handlers get null
struct OSAlarm;
using OSAlarmHandler = void (*)(OSAlarm* alarm, OSContext* context);

struct OSAlarm {
    OSAlarm() = default;
    ~OSAlarm();  // cancels: a destroyed alarm never fires
    OSAlarm(const OSAlarm&) = delete;
    OSAlarm& operator=(const OSAlarm&) = delete;

    OSAlarmHandler handler = nullptr;
    u32 tag = 0;
    OSTime period = 0;  // 0: one-shot
    void* userData = nullptr;
    // Host bookkeeping, guarded by the alarm thread's lock.
    u64 generation = 0;  // changes on every set and cancel
    bool scheduled = false;
    OSTime due = 0;      // deadline on OSGetTime's clock
};

void OSCreateAlarm(OSAlarm* alarm);  // clears the record (cancels it first)
void OSSetAlarm(OSAlarm* alarm, OSTime tick, OSAlarmHandler handler);
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler);
// After it returns the handler is neither pending nor running (except when a
// handler cancels its own alarm, which is allowed).
void OSCancelAlarm(OSAlarm* alarm);
void OSSetAlarmUserData(OSAlarm* alarm, void* data);
void* OSGetAlarmUserData(const OSAlarm* alarm);
