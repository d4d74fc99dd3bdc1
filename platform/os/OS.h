#pragma once
// The console OS stand-in: time base, memory arenas, threads, locks and alarms.
#include "platform/os/OSTypes.h"
#include "platform/os/OSTime.h"
#include "platform/os/OSMemory.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSAlarm.h"
