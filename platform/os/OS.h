#pragma once
// The console OS stand-in: time base, memory arenas, threads and locks.
#include "platform/os/OSTypes.h"
#include "platform/os/OSTime.h"
#include "platform/os/OSMemory.h"
#include "platform/os/OSThread.h"
