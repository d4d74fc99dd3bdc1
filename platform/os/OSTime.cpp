/*
 * Supplies time-base ticks counted from the start of 2000, taken from the host clocks or from a
 * stored virtual value, and splits ticks into calendar fields. Real time reads the wall clock once
 * and then advances by the steady clock, so a later change of the wall clock does not move it.
 */
#include "platform/os/OSTime.h"
#include "platform/os/OSHostSchedule.h"

#include <atomic>
#include <chrono>

namespace {

using namespace std::chrono;

constexpr sys_days kConsoleEpoch = sys_days(year{2000} / January / 1);
// Virtual runs start at a fixed moment so their calendar output is reproducible.
constexpr OSTime kVirtualStart = OSSecondsToTicks(
    (sys_days(year{2011} / February / 28) - kConsoleEpoch).count() * 86400LL + 12 * 3600LL);

std::atomic<bool> gVirtual{false};
std::atomic<OSTime> gVirtualNow{kVirtualStart};

struct RealBase {
    OSTime startTicks;
    steady_clock::time_point startSteady;
    RealBase() {
        auto sinceEpoch = system_clock::now() - kConsoleEpoch;
        // 243 ticks pass every 4 us, which is 60.75 MHz.
        startTicks = duration_cast<microseconds>(sinceEpoch).count() * 243 / 4;
        startSteady = steady_clock::now();
    }
};

const RealBase& Base() {
    static const RealBase base;
    return base;
}

}  // namespace

OSTime OSGetTime() {
    if (gVirtual.load(std::memory_order_relaxed)) {
        return gVirtualNow.load(std::memory_order_relaxed);
    }
    const RealBase& b = Base();
    // Whole blocks of 4000 ns are converted apart from the rest: 10000 ns give 2 * 243 + 2000 *
    // 243 / 4000 = 607 ticks.
    s64 ns = duration_cast<nanoseconds>(steady_clock::now() - b.startSteady).count();
    // ns * 60.75e6 / 1e9 without overflow for centuries: ns * 243 / 4000.
    return b.startTicks + ns / 4000 * 243 + (ns % 4000) * 243 / 4000;
}

OSTick OSGetTick() { return static_cast<OSTick>(OSGetTime()); }

void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* td) {
    if (td == nullptr) {
        return;
    }
    s64 secs = ticks / OS_TIMER_CLOCK;
    s64 rem = ticks % OS_TIMER_CLOCK;
    // Division truncates toward zero, so a time before 2000 is moved down to the second below:
    // tick -1 becomes second -1 with a positive remainder.
    if (rem < 0) {
        rem += OS_TIMER_CLOCK;
        secs -= 1;
    }
    s64 days = secs / 86400;
    s64 sod = secs % 86400;
    // In the same way second -1 becomes day -1 at 86399 seconds, which is 23:59:59 on 31 December
    // 1999.
    if (sod < 0) {
        sod += 86400;
        days -= 1;
    }
    sys_days day = kConsoleEpoch + std::chrono::days(days);
    year_month_day ymd(day);
    td->year = int(ymd.year());
    // Months count from 0, as do wday (Sunday is 0) and yday (1 January is 0).
    td->mon = int(unsigned(ymd.month())) - 1;
    td->mday = int(unsigned(ymd.day()));
    td->wday = int(weekday(day).c_encoding());
    td->yday = int((day - sys_days(ymd.year() / January / 1)).count());
    td->hour = int(sod / 3600);
    td->min = int(sod / 60 % 60);
    td->sec = int(sod % 60);
    s64 usecTotal = rem * 1000000 / OS_TIMER_CLOCK;
    td->msec = int(usecTotal / 1000);
    td->usec = int(usecTotal % 1000);
}

bool OSIsVirtualTime() { return gVirtual.load(); }

void OSHostStoreVirtualFlag(bool on) { gVirtual.store(on); }
void OSHostStoreVirtualTime(OSTime now) { gVirtualNow.store(now); }
