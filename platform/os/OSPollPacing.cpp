/*
 * Picks how long a yield waits from the gap since the previous yield returned, so each Next is to
 * be followed by Returned once the wait is over.
 */
#include "platform/os/OSPollPacing.h"

#include <algorithm>

void OSPollPacing::QuietUntil(Clock::time_point when) {
    quietUntil = when;
    quietRead = true;
}

OSPollPacing::Wait OSPollPacing::Next(Clock::time_point now) {
    const bool quiet = quietRead && quietBefore;
    quietBefore = quietRead;
    quietRead = false;
    const bool polling = now - lastReturn <= kPollGap;
    if (!polling) {
        streakStart = now;
        sleep = kFirstSleep;
    }
    if (quiet && polling && quietUntil > now) {
        return Wait{Wait::SleepUntil, {}, quietUntil};
    }
    if (now - streakStart < kSpinTime) {
        return Wait{Wait::Yield, {}, {}};
    }
    // Sleeps in one streak run 25, 50, 100, 200 and then 250 us, since doubling 200 is capped.
    const Clock::duration chosen = sleep;
    sleep = std::min<Clock::duration>(sleep * 2, kLongestSleep);
    return Wait{Wait::SleepFor, chosen, {}};
}
