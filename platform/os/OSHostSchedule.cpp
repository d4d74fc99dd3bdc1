#include "platform/os/OSHostSchedule.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <pthread.h>
#include <time.h>

struct OSHostMember {
    std::string name;
    bool idle = false;
    std::chrono::steady_clock::time_point busySince;
    // The thread's CPU clock, set when it attaches; a spin is judged by the
    // CPU time it burns while busy, so a loaded host that leaves it waiting
    // for a core is never taken for one.
    clockid_t cpuClock{};
    bool hasCpuClock = false;
    bool cpuBaselineTaken = false;  // reset at each busy start
    std::chrono::nanoseconds cpuBaseline{0};
    // A sleep on the virtual clock: the releaser counts the thread busy again.
    bool sleeping = false;
    bool released = false;
    OSTime deadline = 0;
    std::condition_variable wake;
    // Blocked on a semaphore or mutex record: the signal or unlock that lets
    // it go sets `woken` (under the record's lock and the schedule's).
    const void* blockedOn = nullptr;
    bool woken = false;
    // The alarm thread's wait (OSHostClockWait) was cut short: the alarms changed.
    bool poked = false;
};

namespace {

using Clock = std::chrono::steady_clock;

struct Schedule {
    std::mutex lock;  // inner to every primitive's own lock
    std::condition_variable idleChanged;
    std::vector<OSHostMember*> members;
    s32 busy = 0;      // members not idle
    s32 sleepers = 0;  // members asleep on the clock, not yet released
    std::atomic<std::thread::id> main{};
    std::atomic<u32> spinLimitMs{10000};
};

Schedule& S() {
    static auto* schedule = new Schedule;  // threads may end after static destruction
    return *schedule;
}

thread_local OSHostMember* tMember = nullptr;

// The helpers below run with S().lock held.
void MarkIdle(Schedule& s, OSHostMember* m) {
    if (m->idle) return;
    m->idle = true;
    if (--s.busy == 0) s.idleChanged.notify_all();
}

void MarkBusy(Schedule& s, OSHostMember* m) {
    if (!m->idle) return;
    m->idle = false;
    m->busySince = Clock::now();
    m->cpuBaselineTaken = false;
    ++s.busy;
}

// CPU time of a member's thread; zero before it attaches (it has not run).
std::chrono::nanoseconds ThreadCpu(const OSHostMember& m) {
    timespec t{};
    if (!m.hasCpuClock || clock_gettime(m.cpuClock, &t) != 0) return std::chrono::nanoseconds(0);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// A spin: busy, and burning the limit in CPU time since the settle first saw
// it busy (the wall time alone says nothing on a loaded host).
bool Spinning(OSHostMember& m, Clock::time_point now, std::chrono::milliseconds limit) {
    if (m.idle) return false;
    if (!m.cpuBaselineTaken) {
        m.cpuBaselineTaken = true;
        m.cpuBaseline = ThreadCpu(m);
        return false;
    }
    // Cheap first: a thread cannot burn more CPU than wall time passes.
    if (now - m.busySince < limit) return false;
    return ThreadCpu(m) - m.cpuBaseline >= limit;
}

void Release(Schedule& s, OSHostMember* m) {
    m->released = true;
    --s.sleepers;
    MarkBusy(s, m);
    m->wake.notify_one();
}

void ReleaseDue(Schedule& s, OSTime now) {
    for (OSHostMember* m : s.members) {
        if (m->sleeping && !m->released && m->deadline <= now) Release(s, m);
    }
}

[[noreturn]] void SpinFatal(const Schedule& s, const OSHostMember& m) {
    std::fprintf(stderr, "fatal: thread \"%s\" never became idle within %u ms (a spin loop?)\n", m.name.c_str(),
                 s.spinLimitMs.load());
    std::fflush(stderr);
    std::_Exit(226);
}

void SettleLocked(Schedule& s, std::unique_lock<std::mutex>& g) {
    while (s.busy > 0) {
        const u32 limitMs = s.spinLimitMs.load();
        s.idleChanged.wait_for(g, std::chrono::milliseconds(std::clamp<u32>(limitMs / 4, 1, 100)));
        if (s.busy == 0) break;
        const auto now = Clock::now();
        for (OSHostMember* m : s.members) {
            if (Spinning(*m, now, std::chrono::milliseconds(limitMs))) SpinFatal(s, *m);
        }
    }
}

// The earliest deadline of a sleeper not yet released, or `limit`.
OSTime NextDeadline(const Schedule& s, OSTime limit) {
    for (const OSHostMember* m : s.members) {
        if (m->sleeping && !m->released) limit = std::min(limit, m->deadline);
    }
    return limit;
}

void Leave(OSHostMember* m) {
    Schedule& s = S();
    {
        const std::lock_guard<std::mutex> g(s.lock);
        if (!m->idle && --s.busy == 0) s.idleChanged.notify_all();
        s.members.erase(std::remove(s.members.begin(), s.members.end(), m), s.members.end());
    }
    delete m;
}

}  // namespace

OSHostMember* OSHostRegisterThread(const char* name) {
    auto* m = new OSHostMember;
    m->name = name != nullptr ? name : "";
    m->busySince = Clock::now();
    Schedule& s = S();
    const std::lock_guard<std::mutex> g(s.lock);
    s.members.push_back(m);
    ++s.busy;
    return m;
}

void OSHostAttachThread(OSHostMember* member) {
    tMember = member;
    if (member == nullptr) return;
    clockid_t clock{};
    const bool has = pthread_getcpuclockid(pthread_self(), &clock) == 0;
    const std::lock_guard<std::mutex> g(S().lock);
    member->cpuClock = clock;
    member->hasCpuClock = has;
}

void OSHostLeaveThread() {
    OSHostMember* m = tMember;
    tMember = nullptr;
    if (m != nullptr) Leave(m);
}

void OSHostDropThread(OSHostMember* member) {
    if (member != nullptr) Leave(member);
}

OSHostMember* OSHostCurrentMember() { return tMember; }

bool OSHostIsMainThread() { return OSIsVirtualTime() && S().main.load() == std::this_thread::get_id(); }

void OSHostSettle() {
    // Inside "interrupts disabled" a thread of ours may be waiting for the
    // same lock: the caller settles at its next call instead.
    if (!OSHostIsMainThread() || OSHostInterruptsDisabled()) return;
    Schedule& s = S();
    std::unique_lock<std::mutex> g(s.lock);
    SettleLocked(s, g);
}

void OSHostSetSpinLimit(u32 milliseconds) { S().spinLimitMs.store(std::max<u32>(milliseconds, 1)); }

void OSSetVirtualTime(bool on) {
    // Pending alarms keep the time they have left across the switch.
    OSHostSwitchAlarmClock(on, &OSHostSwitchClock);
}

void OSHostSwitchClock(bool on) {
    Schedule& s = S();
    const std::lock_guard<std::mutex> g(s.lock);
    OSHostStoreVirtualFlag(on);
    if (on) {
        s.main.store(std::this_thread::get_id());
        return;
    }
    s.main.store(std::thread::id{});
    // Wall time again: nothing would ever end a sleep on the virtual clock.
    for (OSHostMember* m : s.members) {
        if (m->sleeping && !m->released) Release(s, m);
    }
}

void OSAdvanceVirtualTime(OSTime ticks) {
    if (ticks < 0) {
        // Set back (tests choose a day): no sleep ends on the way.
        Schedule& s = S();
        const std::lock_guard<std::mutex> g(s.lock);
        OSHostStoreVirtualTime(OSGetTime() + ticks);
        return;
    }
    if (OSHostIsMainThread() && !OSHostInterruptsDisabled()) {
        OSHostMainAdvance(ticks);  // also for 0: the frame's end settles
        return;
    }
    if (ticks <= 0) return;
    Schedule& s = S();
    const std::lock_guard<std::mutex> g(s.lock);
    OSHostStoreVirtualTime(OSGetTime() + ticks);
    ReleaseDue(s, OSGetTime());
}

void OSHostMainAdvance(OSTime ticks) {
    Schedule& s = S();
    std::unique_lock<std::mutex> g(s.lock);
    SettleLocked(s, g);
    const OSTime target = OSGetTime() + std::max<OSTime>(ticks, 0);
    for (;;) {
        // Sleepers due on the way run at their own deadline, one stop at a time.
        const OSTime next = NextDeadline(s, target);
        if (next > OSGetTime()) OSHostStoreVirtualTime(next);
        ReleaseDue(s, OSGetTime());
        SettleLocked(s, g);
        if (next >= target) return;
    }
}

void OSHostMainSleep(OSTime ticks) {
    Schedule& s = S();
    std::unique_lock<std::mutex> g(s.lock);
    SettleLocked(s, g);
    // Nobody waits for the clock: the sleep only lets the others finish.
    if (s.sleepers == 0) return;
    g.unlock();
    OSHostMainAdvance(ticks);
}

bool OSHostMainWaitStep() {
    if (!OSHostIsMainThread() || OSHostInterruptsDisabled()) return false;
    Schedule& s = S();
    std::unique_lock<std::mutex> g(s.lock);
    SettleLocked(s, g);
    if (s.sleepers == 0) return false;
    const OSTime next = NextDeadline(s, std::numeric_limits<OSTime>::max());
    if (next > OSGetTime()) OSHostStoreVirtualTime(next);
    ReleaseDue(s, OSGetTime());
    SettleLocked(s, g);
    return true;
}

void OSHostVirtualSleep(OSTime ticks) {
    OSHostMember* m = tMember;
    Schedule& s = S();
    std::unique_lock<std::mutex> g(s.lock);
    if (m == nullptr || !OSIsVirtualTime()) {
        g.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(OSTicksToMicroseconds(ticks)));
        return;
    }
    m->deadline = OSGetTime() + ticks;
    m->sleeping = true;
    m->released = false;
    ++s.sleepers;
    MarkIdle(s, m);
    m->wake.wait(g, [&] { return m->released; });
    m->sleeping = false;
}

void OSHostClockWait(OSTime due) {
    OSHostMember* m = tMember;
    Schedule& s = S();
    std::unique_lock<std::mutex> g(s.lock);
    if (m == nullptr) return;
    if (m->poked || due <= OSGetTime()) {
        m->poked = false;
        return;
    }
    if (OSIsVirtualTime()) {
        // Asleep on the clock like OSHostVirtualSleep's sleepers: the main
        // thread's advance stops at `due` and releases it there.
        m->sleeping = due != kOSHostNever;
        m->released = false;
        m->deadline = due;
        if (m->sleeping) ++s.sleepers;
        MarkIdle(s, m);
        m->wake.wait(g, [&] { return m->released || m->poked; });
        m->sleeping = false;
    } else {
        // Wall time; counted idle too, so that a switch to virtual time finds
        // it idle (the switch pokes it).
        MarkIdle(s, m);
        if (due == kOSHostNever) {
            m->wake.wait(g, [&] { return m->poked; });
        } else {
            const OSTime left = due - OSGetTime();
            const auto wall = std::chrono::microseconds(OSTicksToMicroseconds(left) + 1);
            m->wake.wait_for(g, wall, [&] { return m->poked; });
        }
        MarkBusy(s, m);
    }
    m->poked = false;
}

void OSHostClockPoke(OSHostMember* member) {
    if (member == nullptr) return;
    Schedule& s = S();
    const std::lock_guard<std::mutex> g(s.lock);
    member->poked = true;
    if (member->sleeping && !member->released) {
        member->released = true;
        --s.sleepers;
    }
    MarkBusy(s, member);
    member->wake.notify_one();
}

void OSHostCondition::WaitOnce(std::unique_lock<std::mutex>& lock, const std::chrono::nanoseconds* timeout) {
    OSHostMember* m = tMember;
    const u64 generation = generation_;
    if (m != nullptr) {
        idle_.push_back(m);
        Schedule& s = S();
        const std::lock_guard<std::mutex> g(s.lock);
        MarkIdle(s, m);
    }
    const auto notified = [&] { return generation_ != generation; };
    if (timeout != nullptr) {
        changed_.wait_for(lock, *timeout, notified);
    } else {
        changed_.wait(lock, notified);
    }
    if (m != nullptr && !notified()) {
        // Timed out: still counted idle, the waiter wakes itself.
        idle_.erase(std::find(idle_.begin(), idle_.end(), m));
        Schedule& s = S();
        const std::lock_guard<std::mutex> g(s.lock);
        MarkBusy(s, m);
    }
}

void OSHostCondition::NotifyAll() {
    if (!idle_.empty()) {
        Schedule& s = S();
        const std::lock_guard<std::mutex> g(s.lock);
        for (OSHostMember* m : idle_) MarkBusy(s, m);
        idle_.clear();
    }
    ++generation_;
    changed_.notify_all();
}

namespace {
std::atomic<s32> gMutexWaiters{0};  // threads of ours inside OSHostBlockOnMutex
}  // namespace

void OSHostBlockOnSemaphore(OSSemaphore* sem, std::unique_lock<std::mutex>& guard) {
    OSHostMember* m = tMember;
    if (m == nullptr) {
        sem->changed.wait(guard, [&] { return sem->count > 0; });
        return;
    }
    Schedule& s = S();
    while (sem->count == 0) {
        {
            const std::lock_guard<std::mutex> g(s.lock);
            m->blockedOn = sem;
            m->woken = false;
            MarkIdle(s, m);
        }
        sem->changed.wait(guard, [&] { return m->woken; });
    }
}

void OSHostSemaphoreSignalled(OSSemaphore* sem) {
    Schedule& s = S();
    const std::lock_guard<std::mutex> g(s.lock);
    for (OSHostMember* m : s.members) {
        if (m->blockedOn == sem && !m->woken) {
            m->woken = true;
            m->blockedOn = nullptr;
            MarkBusy(s, m);
        }
    }
}

void OSHostBlockOnMutex(OSMutex* mutex) {
    OSHostMember* m = tMember;
    if (m == nullptr) {
        mutex->lock.lock();
        return;
    }
    Schedule& s = S();
    std::unique_lock<std::mutex> g(s.lock);
    gMutexWaiters.fetch_add(1);
    // An unlock either comes before this try (which then succeeds) or scans
    // for waiters after this thread waits: the scan takes the schedule's lock.
    while (!mutex->lock.try_lock()) {
        m->blockedOn = mutex;
        m->woken = false;
        MarkIdle(s, m);
        m->wake.wait(g, [&] { return m->woken; });
    }
    gMutexWaiters.fetch_sub(1);
}

bool OSHostMutexUnlocked(OSMutex* mutex) {
    // The unlock's exchange and this load are both sequentially consistent,
    // as are the waiter's count and its try: one of the two sees the other.
    if (gMutexWaiters.load() == 0) return false;
    Schedule& s = S();
    const std::lock_guard<std::mutex> g(s.lock);
    bool woke = false;
    for (OSHostMember* m : s.members) {
        if (m->blockedOn == mutex && !m->woken) {
            m->woken = true;
            m->blockedOn = nullptr;
            MarkBusy(s, m);
            m->wake.notify_one();
            woke = true;
        }
    }
    return woke;
}
