/*
 * Takes the whole of each arena into a static base and size pair, which reads null and 0 until
 * Init has run.
 */
#include "base/memory/OSMemoryLayer.h"

#include "platform/os/OSMemory.h"
#include "platform/os/OSReport.h"

void* OSMemoryLayer::mem1Base = nullptr;
u32 OSMemoryLayer::mem1Size = 0;
void* OSMemoryLayer::mem2Base = nullptr;
u32 OSMemoryLayer::mem2Size = 0;

void OSMemoryLayer::Init() {
    OSReport("START OSMemoryLayer::Init\n");
    u8* lo1 = static_cast<u8*>(OSGetMEM1ArenaLo());
    u8* hi1 = static_cast<u8*>(OSGetMEM1ArenaHi());
    // Both bounds must be read before this store: with low equal to high, a second Init would
    // record size 0.
    OSSetMEM1ArenaLo(hi1);
    mem1Base = lo1;
    mem1Size = static_cast<u32>(hi1 - lo1);
    u8* lo2 = static_cast<u8*>(OSGetMEM2ArenaLo());
    u8* hi2 = static_cast<u8*>(OSGetMEM2ArenaHi());
    OSSetMEM2ArenaLo(hi2);
    mem2Base = lo2;
    mem2Size = static_cast<u32>(hi2 - lo2);
    OSReport("END OSMemoryLayer::Init\n");
}
