#pragma once
// Data-cache control. The host's caches are coherent between its cores and
// our graphics stand-in, so these only mark where the console needs them.
#include "platform/os/OSTypes.h"

void DCFlushRange(void* start, u32 bytes);
void DCStoreRange(void* start, u32 bytes);
void DCInvalidateRange(void* start, u32 bytes);
// Zeroes the range (the console clears whole cache lines; here every byte).
void DCZeroRange(void* start, u32 bytes);

// Locked cache (the console's scratch half of the data cache). The host has
// none; the switch is only remembered so that exits can be checked.
void LCEnable();
void LCDisable();
bool LCHostIsEnabled();
