#include "platform/os/OSAlarm.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/os/OSHostSchedule.h"
#include "platform/os/OSThread.h"

namespace {

struct AlarmSystem {
    std::mutex lock;  // outer to the schedule's lock (OSHostClockPoke)
    std::condition_variable changed;  // a handler finished
    std::multimap<OSTime, OSAlarm*> queue;  // by deadline; equal deadlines in set order
    OSAlarm* firing = nullptr;
    std::thread::id alarmThread;
    OSHostMember* member = nullptr;  // the alarm thread, a thread of ours
    bool started = false;

    // With lock held.
    void Remove(OSAlarm* alarm) {
        if (!alarm->scheduled) {
            return;
        }
        auto range = queue.equal_range(alarm->due);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == alarm) {
                queue.erase(it);
                break;
            }
        }
        alarm->scheduled = false;
    }

    void Insert(OSAlarm* alarm, OSTime due) {
        alarm->due = due;
        alarm->scheduled = true;
        queue.emplace(due, alarm);
        if (!started) {
            started = true;
            member = OSHostRegisterThread("Alarm");
            // Runs for the rest of the process; the system is never destroyed.
            std::thread([this] { Run(); }).detach();
        }
        OSHostClockPoke(member);
    }

    // With lock held: every pending deadline moves by `shift` (a switch of
    // the clock's base), keeping its order.
    void Shift(OSTime shift) {
        std::multimap<OSTime, OSAlarm*> moved;
        for (auto& [due, alarm] : queue) {
            alarm->due = due + shift;
            moved.emplace(alarm->due, alarm);
        }
        queue.swap(moved);
    }

    // Lock order: "interrupts" first, then this system's lock. A handler is
    // marked firing only while the alarm thread holds "interrupts", so a thread
    // that cancels with interrupts disabled never waits for a handler.
    void Run() {
        OSHostAttachThread(member);
        std::unique_lock<std::mutex> guard(lock);
        alarmThread = std::this_thread::get_id();
        for (;;) {
            const OSTime due = queue.empty() ? kOSHostNever : queue.begin()->first;
            if (due > OSGetTime()) {
                // Idle until the clock reaches it or the alarms change.
                guard.unlock();
                OSHostClockWait(due);
                guard.lock();
                continue;
            }
            guard.unlock();
            BOOL level = OSDisableInterrupts();
            guard.lock();
            if (queue.empty() || queue.begin()->first > OSGetTime()) {
                guard.unlock();  // cancelled or re-set meanwhile
                OSRestoreInterrupts(level);
                guard.lock();
                continue;
            }
            OSAlarm* alarm = queue.begin()->second;
            queue.erase(queue.begin());
            alarm->scheduled = false;
            u64 generation = alarm->generation;
            OSAlarmHandler handler = alarm->handler;
            firing = alarm;
            guard.unlock();
            if (handler != nullptr) {
                handler(alarm, nullptr);
            }
            guard.lock();
            firing = nullptr;
            // A periodic alarm that nobody set again or cancelled meanwhile goes on.
            if (alarm->generation == generation && alarm->period > 0 && !alarm->scheduled) {
                OSTime next = alarm->due + alarm->period;
                OSTime nowAfter = OSGetTime();
                Insert(alarm, next > nowAfter ? next : nowAfter);
            }
            changed.notify_all();
            guard.unlock();
            OSRestoreInterrupts(level);
            guard.lock();
        }
    }

    // With guard held: waits until the alarm's handler is not running.
    void WaitNotFiring(OSAlarm* alarm, std::unique_lock<std::mutex>& guard) {
        if (std::this_thread::get_id() == alarmThread) {
            return;  // the handler itself (or another handler) cancels
        }
        changed.wait(guard, [&] { return firing != alarm; });
    }
};

AlarmSystem& System() {
    static auto* system = new AlarmSystem();
    return *system;
}

void Set(OSAlarm* alarm, OSTime due, OSTime period, OSAlarmHandler handler) {
    if (alarm == nullptr) {
        return;
    }
    AlarmSystem& system = System();
    std::lock_guard<std::mutex> guard(system.lock);
    system.Remove(alarm);
    ++alarm->generation;
    alarm->handler = handler;
    alarm->period = period;
    system.Insert(alarm, due);
}

}  // namespace

OSAlarm::~OSAlarm() {
    if (generation != 0) {  // ever set
        OSCancelAlarm(this);
    }
}

void OSCreateAlarm(OSAlarm* alarm) {
    if (alarm == nullptr) {
        return;
    }
    OSCancelAlarm(alarm);
    alarm->handler = nullptr;
    alarm->tag = 0;
    alarm->period = 0;
    alarm->userData = nullptr;
}

void OSSetAlarm(OSAlarm* alarm, OSTime tick, OSAlarmHandler handler) {
    Set(alarm, OSGetTime() + std::max<OSTime>(tick, 0), 0, handler);
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler) {
    Set(alarm, start, std::max<OSTime>(period, 0), handler);
}

void OSHostSwitchAlarmClock(bool on, void (*doSwitch)(bool)) {
    AlarmSystem& system = System();
    std::lock_guard<std::mutex> guard(system.lock);
    const OSTime before = OSGetTime();
    doSwitch(on);
    system.Shift(OSGetTime() - before);
    if (system.started) OSHostClockPoke(system.member);
}

void OSCancelAlarm(OSAlarm* alarm) {
    if (alarm == nullptr) {
        return;
    }
    AlarmSystem& system = System();
    std::unique_lock<std::mutex> guard(system.lock);
    system.Remove(alarm);
    ++alarm->generation;
    system.WaitNotFiring(alarm, guard);
}

void OSSetAlarmUserData(OSAlarm* alarm, void* data) {
    if (alarm != nullptr) {
        alarm->userData = data;
    }
}

void* OSGetAlarmUserData(const OSAlarm* alarm) { return alarm != nullptr ? alarm->userData : nullptr; }
