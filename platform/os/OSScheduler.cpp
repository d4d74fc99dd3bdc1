/*
 * Keeps a nesting count for each thread; an enable without a matching disable returns 0 and
 * changes nothing.
 */
#include "platform/os/OSThread.h"

namespace {
thread_local s32 tSchedulerDisabled = 0;
}  // namespace

s32 OSDisableScheduler() {
    return tSchedulerDisabled++;
}

s32 OSEnableScheduler() {
    s32 previous = tSchedulerDisabled;
    if (previous > 0) {
        --tSchedulerDisabled;
    }
    return previous;
}
