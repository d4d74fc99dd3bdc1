/*
 * Reserves two memory arenas in a single mapping and hands out their bounds, and separately
 * provides a process-wide memory barrier. Whichever arena call comes first, even a mere address
 * test, fixes both sizes for good, so size requests must precede it. After that only the two low
 * marks move, kept between their arena's base and end. The barrier shares no state with the
 * arenas; its registration is meant to run before the barrier is relied on.
 */
#include "platform/os/OSMemory.h"

#include <linux/membarrier.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// Both arenas come from one anonymous mapping taken on first use. The pages are
// only committed when touched, so the console sizes cost nothing up front.
namespace {

// Zero means no request, which sends that arena to the environment and then to the default. Each
// arena is decided separately.
std::atomic<u32> gRequestedMem1{0};
std::atomic<u32> gRequestedMem2{0};

struct Arenas {
    u8* mem1Base = nullptr;
    u32 mem1Size = 0;
    u8* mem2Base = nullptr;
    u32 mem2Size = 0;
    // Atomic because the low marks change after setup; the bases and sizes are written only inside
    // the static initialiser, so they are read without a lock.
    std::atomic<u8*> mem1Lo{nullptr};
    std::atomic<u8*> mem2Lo{nullptr};
};

// The whole text must be a decimal number of megabytes: "64" gives 67108864 bytes, while "64MB",
// "0" and "4001" give the fallback.
u32 SizeFromEnvironment(const char* name, u32 fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    unsigned long mb = std::strtoul(text, &end, 10);
    // Arenas stay below 4 GB: block headers store 32-bit offsets.
    if (end == text || *end != '\0' || mb == 0 || mb > 4000) {
        return fallback;
    }
    return static_cast<u32>(mb * 1024 * 1024);
}

u32 RoundTo32(u32 n) { return (n + 31u) & ~31u; }

Arenas& GetArenas() {
    // Function-local static: thread-safe, allocation-free initialisation.
    static Arenas* arenas = [] {
        static Arenas a;
        u32 mem1 = gRequestedMem1.load();
        u32 mem2 = gRequestedMem2.load();
        if (mem1 == 0) mem1 = SizeFromEnvironment("HALC_MEM1_SIZE", OS_MEM1_DEFAULT_SIZE);
        if (mem2 == 0) mem2 = SizeFromEnvironment("HALC_MEM2_SIZE", OS_MEM2_DEFAULT_SIZE);
        mem1 = RoundTo32(mem1);
        mem2 = RoundTo32(mem2);
        // A guard page between the arenas keeps them from touching.
        const size_t page = 4096;
        // mprotect needs a page-aligned start, so MEM1's span is rounded up: 4128 bytes span 8192,
        // and the guard page begins there. This also page-aligns MEM2's base.
        size_t mem1Span = (static_cast<size_t>(mem1) + page - 1) / page * page;
        size_t total = mem1Span + page + mem2;
        void* map = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (map == MAP_FAILED) {
            std::fputs("OSMemory: cannot reserve the memory arenas\n", stderr);
            std::_Exit(226);
        }
        u8* bytes = static_cast<u8*>(map);
        mprotect(bytes + mem1Span, page, PROT_NONE);
        a.mem1Base = bytes;
        a.mem1Size = mem1;
        a.mem2Base = bytes + mem1Span + page;
        a.mem2Size = mem2;
        a.mem1Lo.store(a.mem1Base);
        a.mem2Lo.store(a.mem2Base);
        return &a;
    }();
    return *arenas;
}

// The end itself is allowed: a low mark equal to the high one means a full arena.
u8* Clamp(void* lo, u8* base, u32 size) {
    u8* p = static_cast<u8*>(lo);
    if (p < base) return base;
    if (p > base + size) return base + size;
    return p;
}

}  // namespace

void OSSetArenaSizes(u32 mem1Bytes, u32 mem2Bytes) {
    gRequestedMem1.store(mem1Bytes);
    gRequestedMem2.store(mem2Bytes);
}

void* OSGetMEM1ArenaLo() { return GetArenas().mem1Lo.load(); }
void* OSGetMEM1ArenaHi() { Arenas& a = GetArenas(); return a.mem1Base + a.mem1Size; }
void* OSGetMEM2ArenaLo() { return GetArenas().mem2Lo.load(); }
void* OSGetMEM2ArenaHi() { Arenas& a = GetArenas(); return a.mem2Base + a.mem2Size; }

void OSSetMEM1ArenaLo(void* lo) {
    Arenas& a = GetArenas();
    a.mem1Lo.store(Clamp(lo, a.mem1Base, a.mem1Size));
}

void OSSetMEM2ArenaLo(void* lo) {
    Arenas& a = GetArenas();
    a.mem2Lo.store(Clamp(lo, a.mem2Base, a.mem2Size));
}

bool OSIsArenaAddress(const void* p) {
    Arenas& a = GetArenas();
    const u8* b = static_cast<const u8*>(p);
    // Tests the whole blocks, not the low marks, so memory already carved off still counts. Each
    // end address is outside.
    return (b >= a.mem1Base && b < a.mem1Base + a.mem1Size) || (b >= a.mem2Base && b < a.mem2Base + a.mem2Size);
}

bool OSEnableProcessBarrier() {
    static const bool enabled = [] {
        long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        // The query returns a bit mask of supported commands, or a negative value when the system
        // call fails.
        if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return false;
        return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return enabled;
}

void OSProcessBarrier() {
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0) return;
    // A process that lost its registration registers again; the slow global
    // barrier is the last resort. Going on without a barrier is never safe.
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0 &&
        syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0) {
        return;
    }
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0) == 0) return;
    std::abort();
}
