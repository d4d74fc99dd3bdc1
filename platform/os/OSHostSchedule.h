#pragma once
// Inside platform/os: the scheduler of virtual-time runs (OSHost.h). The
// clock's raw stores are made by the scheduler only, under its lock, so
// sleepers' deadlines and the clock are always read together.
#include <limits>

#include "platform/os/OSHost.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

void OSHostStoreVirtualFlag(bool on);
void OSHostStoreVirtualTime(OSTime now);

// The main thread of a virtual-time run (OSHost.h's rules):
// - moves the clock to now + ticks, stopping at each sleeper's deadline on the
//   way, settling after every stop;
void OSHostMainAdvance(OSTime ticks);
// - sleeps: settles, and when a thread of ours sleeps on the clock, advances;
void OSHostMainSleep(OSTime ticks);
// - before it blocks on something a thread of ours gives: settles, and while
//   that is not there and a thread of ours sleeps on the clock, moves the clock
//   to the next deadline, so the wait cannot hang on a sleeper.
template <class Ready>
void OSHostMainWaitFor(Ready ready);
bool OSHostMainWaitStep();  // one round of the above; false when nothing can move

// A thread of ours sleeps on the virtual clock.
void OSHostVirtualSleep(OSTime ticks);
// The alarm thread (a thread of ours, OSAlarm.cpp) waits idle until the
// clock reaches `due` (kOSHostNever: no alarm pending) or OSHostClockPoke
// wakes it. With virtual time `due` is a stop of the virtual clock as a
// sleeper's deadline is; otherwise the wall clock ends the wait.
constexpr OSTime kOSHostNever = std::numeric_limits<OSTime>::max();
void OSHostClockWait(OSTime due);
// Counts the waiter busy (a settle waits for it to look at its alarms again).
void OSHostClockPoke(OSHostMember* member);
// OSSetVirtualTime: the alarms' lock is held across the switch (`doSwitch`)
// so pending deadlines move with the clock's base (OSAlarm.cpp).
void OSHostSwitchAlarmClock(bool on, void (*doSwitch)(bool));
void OSHostSwitchClock(bool on);
// The calling thread's record (null for threads not of ours).
OSHostMember* OSHostCurrentMember();
// Drops a record whose thread never started.
void OSHostDropThread(OSHostMember* member);

template <class Ready>
void OSHostMainWaitFor(Ready ready) {
    while (!ready() && OSHostMainWaitStep()) {
    }
}

// Semaphores and mutexes keep their console records; a thread of ours that
// blocks on one is noted here, keyed by the record, and counted busy again by
// the signal or unlock that lets it go.
void OSHostBlockOnSemaphore(OSSemaphore* sem, std::unique_lock<std::mutex>& guard);
void OSHostSemaphoreSignalled(OSSemaphore* sem);  // with sem->lock held
void OSHostBlockOnMutex(OSMutex* mutex);          // returns holding mutex->lock
bool OSHostMutexUnlocked(OSMutex* mutex);         // after mutex->lock.unlock(); true: woke one of ours
