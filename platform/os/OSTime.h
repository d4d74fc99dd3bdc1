#pragma once
// Console time base: a 64-bit tick counter at the timer rate (bus clock / 4),
// counting from 2000-01-01 00:00:00 as the console's clock does.
//
// In headless runs the time base is virtual: it stands still until someone
// (the video stand-in, once per presented frame) advances it, so a run is
// deterministic and a frame lasts exactly 1/60 s.
#include "platform/os/OSTypes.h"

using OSTime = s64;
using OSTick = u32;

constexpr u32 OS_BUS_CLOCK = 243000000u;
constexpr u32 OS_TIMER_CLOCK = OS_BUS_CLOCK / 4;  // 60.75 MHz

constexpr OSTime OSSecondsToTicks(s64 s) { return s * OS_TIMER_CLOCK; }
constexpr OSTime OSMillisecondsToTicks(s64 ms) { return ms * (OS_TIMER_CLOCK / 1000); }
constexpr OSTime OSMicrosecondsToTicks(s64 us) { return us * (OS_TIMER_CLOCK / 125000) / 8; }
constexpr s64 OSTicksToMilliseconds(OSTime t) { return t / (OS_TIMER_CLOCK / 1000); }
constexpr s64 OSTicksToMicroseconds(OSTime t) { return t * 8 / (OS_TIMER_CLOCK / 125000); }
constexpr double OSTicksToSecondsF(OSTime t) { return double(t) / double(OS_TIMER_CLOCK); }

OSTime OSGetTime();
OSTick OSGetTick();  // low 32 bits of the time base

struct OSCalendarTime {
    s32 sec;   // 0..59
    s32 min;   // 0..59
    s32 hour;  // 0..23
    s32 mday;  // 1..31
    s32 mon;   // 0..11
    s32 year;  // e.g. 2011
    s32 wday;  // 0..6, Sunday = 0
    s32 yday;  // 0..365
    s32 msec;  // 0..999
    s32 usec;  // 0..999
};

// Splits a time-base value (ticks since 2000-01-01) into calendar fields.
void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* td);

// Virtual (headless) time: when on, OSGetTime returns a fixed start time plus
// everything passed to OSAdvanceVirtualTime.
void OSSetVirtualTime(bool on);
bool OSIsVirtualTime();
void OSAdvanceVirtualTime(OSTime ticks);
