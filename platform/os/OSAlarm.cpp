#include "platform/os/OSAlarm.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/os/OSThread.h"

namespace {

using Clock = std::chrono::steady_clock;

s64 NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

s64 TicksToNs(OSTime ticks) {
    if (ticks <= 0) {
        return 0;
    }
    // ticks * 1e9 / 60.75e6 = ticks * 4000 / 243, split to avoid overflow.
    return ticks / 243 * 4000 + ticks % 243 * 4000 / 243;
}

struct AlarmSystem {
    std::mutex lock;
    std::condition_variable changed;
    std::multimap<s64, OSAlarm*> queue;  // by deadline; equal deadlines in set order
    OSAlarm* firing = nullptr;
    std::thread::id alarmThread;
    bool started = false;

    // With lock held.
    void Remove(OSAlarm* alarm) {
        if (!alarm->scheduled) {
            return;
        }
        auto range = queue.equal_range(alarm->dueNs);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == alarm) {
                queue.erase(it);
                break;
            }
        }
        alarm->scheduled = false;
    }

    void Insert(OSAlarm* alarm, s64 dueNs) {
        alarm->dueNs = dueNs;
        alarm->scheduled = true;
        queue.emplace(dueNs, alarm);
        if (!started) {
            started = true;
            // Runs for the rest of the process; the system is never destroyed.
            std::thread([this] { Run(); }).detach();
        }
        changed.notify_all();
    }

    // Lock order: "interrupts" first, then this system's lock. A handler is
    // marked firing only while the alarm thread holds "interrupts", so a thread
    // that cancels with interrupts disabled never waits for a handler.
    void Run() {
        std::unique_lock<std::mutex> guard(lock);
        alarmThread = std::this_thread::get_id();
        for (;;) {
            if (queue.empty()) {
                changed.wait(guard);
                continue;
            }
            s64 now = NowNs();
            if (queue.begin()->first > now) {
                changed.wait_for(guard, std::chrono::nanoseconds(queue.begin()->first - now));
                continue;
            }
            guard.unlock();
            BOOL level = OSDisableInterrupts();
            guard.lock();
            if (queue.empty() || queue.begin()->first > NowNs()) {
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
                s64 next = alarm->dueNs + TicksToNs(alarm->period);
                s64 nowAfter = NowNs();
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

void Set(OSAlarm* alarm, s64 dueNs, OSTime period, OSAlarmHandler handler) {
    if (alarm == nullptr) {
        return;
    }
    AlarmSystem& system = System();
    std::lock_guard<std::mutex> guard(system.lock);
    system.Remove(alarm);
    ++alarm->generation;
    alarm->handler = handler;
    alarm->period = period;
    system.Insert(alarm, dueNs);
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
    Set(alarm, NowNs() + TicksToNs(tick), 0, handler);
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler) {
    Set(alarm, NowNs() + TicksToNs(start - OSGetTime()), period, handler);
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
