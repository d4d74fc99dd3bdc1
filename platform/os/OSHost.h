#pragma once
// Deterministic virtual-time runs (host addition to the OS stand-in).
//
// With virtual time on (headless runs) the frame is the unit of time for every
// thread of ours, so two runs with the same input do the same things at the
// same frames whatever the host's timing or number of cores:
// - The thread that turned virtual time on (OSSetVirtualTime) is the main
//   thread. Threads of ours are those made by OSCreateThread and host threads
//   registered below.
// - A thread of ours is idle while it waits in a platform/os wait (semaphore,
//   mutex, an OSHostCondition of a host queue) or sleeps: its OSSleepTicks
//   ends when the virtual clock reaches the deadline, never on the wall clock.
// - The main thread settles (waits until every thread of ours is idle) before
//   the clock moves, after the clock released sleepers, after it started or
//   woke a thread of ours, and before it looks (try-waits, yields, sleeps):
//   what it sees depends only on the order of its own calls. Work handed over
//   in a frame is done within it unless it waits on the clock.
// - The clock moves at each retrace (to the next field boundary), and while
//   the main thread sleeps or blocks with a thread of ours asleep on the clock
//   (to that thread's deadline, so such waits end). Without a sleeper, the
//   main thread's sleep only settles.
// - The alarm thread (OSAlarm.h) is a thread of ours; while an alarm is
//   pending it sleeps on the clock until the earliest deadline, so the clock
//   stops at every alarm's deadline and the handler has run before it moves on.
// - A thread of ours that burns 10 s of CPU time without becoming idle while
//   the main thread waits for it is a spin loop: fatal (exit 226), naming the
//   thread. Wall time alone is not judged: a loaded host starves busy threads.
// Windowed runs (virtual time off) keep wall time and never settle. Host
// threads that are not ours (the graphics workers, which run in lock-step with
// the main thread's drawing) take no part.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/os/OSTypes.h"

struct OSHostMember;  // a thread of ours, as the idle count sees it

// By the creator of a host thread, before it starts: counts it busy from now
// on (so a settle right after the start waits for it). The thread attaches the
// record first thing and leaves last thing.
OSHostMember* OSHostRegisterThread(const char* name);
void OSHostAttachThread(OSHostMember* member);
void OSHostLeaveThread();

// True on the main thread of a virtual-time run.
bool OSHostIsMainThread();
// The main thread waits until every thread of ours is idle; nothing elsewhere
// (nor while the main thread has interrupts disabled).
void OSHostSettle();
// Tests: the CPU time after which a thread that never idles is fatal (10 s).
void OSHostSetSpinLimit(u32 milliseconds);

// A condition variable whose waiters count as idle: host queues of our threads
// wait on it. Every call is made with the waiters' lock held; only NotifyAll
// ends a wait (no spurious returns), and it counts the woken threads as busy
// before the notifier lets the lock go, so no settle can slip in between.
class OSHostCondition {
public:
    OSHostCondition() = default;
    OSHostCondition(const OSHostCondition&) = delete;
    OSHostCondition& operator=(const OSHostCondition&) = delete;

    template <class Predicate>
    void Wait(std::unique_lock<std::mutex>& lock, Predicate done) {
        while (!done()) WaitOnce(lock, nullptr);
    }
    // One wait; ends at a NotifyAll or, when timeout is not null, after that
    // much wall time (the waiter then counts itself busy again).
    void WaitOnce(std::unique_lock<std::mutex>& lock, const std::chrono::nanoseconds* timeout);
    void NotifyAll();

private:
    std::condition_variable changed_;
    u64 generation_ = 0;
    std::vector<OSHostMember*> idle_;  // waiters of ours counted idle
};
