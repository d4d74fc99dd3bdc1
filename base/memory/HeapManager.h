#pragma once
// The table of heap types that routes every allocation and finds the owner of
// every freed block. Types of this system: 0 "DEFAULT" (MEM1 arena), 1 "MEM2"
// (MEM2 arena, no pools), 2 "TEMP" (no memory: requests go to type 0), 4 "Vesk",
// 5 "Sonder". The table is read without a lock. A type may be added while other
// threads allocate (the UI's heap is made on its first use): its entry is
// filled before the count that publishes it. Changing or removing an entry
// happens while a single thread runs (start-up, static initialisation, exit).
#include <atomic>

#include "base/memory/AllocationAlgorithm.h"
#include "base/memory/Heap.h"
#include "base/memory/PoolThreadCache.h"
#include "platform/os/OSTypes.h"

class HeapManager {
public:
    static constexpr unsigned kMaxHeapTypes = 16;

    struct HeapStatistics {
        u32 totalBytes = 0;
        u32 usedBytes = 0;
        u32 largestFreeBytes = 0;
    };
    // Serves a heap type without a Heap. Every callback may be null.
    struct HeapFunctions {
        void* (*allocate)(unsigned long size, unsigned alignment) = nullptr;
        void (*release)(void* p) = nullptr;
        int (*queryBlock)(void* p) = nullptr;                                   // second ownership test
        unsigned (*listAllocations)(void* pairs, unsigned capacity) = nullptr;  // {address, size} pairs
        void (*getStatistics)(HeapStatistics& stats) = nullptr;
        bool (*contains)(void* p) = nullptr;  // first ownership test
    };
    struct HeapTypeData {
        u32 type = 0;
        Heap* heap = nullptr;
        HeapFunctions functions{};
        u32 state = 0;  // 2 once written or cleared
    };
    // The calling thread's overrides, one per heap-type index (nothing fills them).
    struct UserHeaps {
        Heap* heaps[kMaxHeapTypes];
        HeapFunctions functions[kMaxHeapTypes];
        u32 count;
    };

    static void Init();
    static void Exit();
    // From the end of Init to the start of Exit; requests made outside that
    // time are served by the C library.
    static bool IsRunning() { return running.load(std::memory_order_acquire); }
    static void PreExit();
    static void Purge();

    static bool AddHeapType(unsigned type, Heap* heap);
    static bool DoAddHeapType(unsigned type, Heap* heap, const HeapFunctions& functions);
    static void RemoveHeapType(unsigned type);
    static Heap* GetHeap(unsigned type);
    static bool GetCallbacks(unsigned type, HeapFunctions& functions);
    static void GetStatistics(unsigned type, HeapStatistics& stats);
    static unsigned GetHeapType(unsigned index);
    static int GetHeapTypeIndex(unsigned type);
    static const char* GetHeapStr(unsigned type);
    static unsigned GetNumHeapTypes() { return numHeapTypes; }
    // Highest number of bytes taken from the type's heap block since start-up
    // (tree blocks and pool chunks); 0 for a type without a Heap.
    static u32 GetPeakUsage(unsigned type);

    static void* Allocate(unsigned long size, unsigned alignment, unsigned type, AllocationAlgorithm algorithm);
    static void* DoAllocate(unsigned long size, unsigned alignment, unsigned type, bool useOverrides, AllocationAlgorithm algorithm);
    // Allocate(size, alignment, 0, AllocationDefault), without the table
    // search in the common case.
    static void* AllocateDefault(unsigned long size, unsigned alignment);
    // The heap whose pool requests the calling thread's cache serves without
    // further routing: type 0's heap, pools on, no override of type 0; null
    // when the request must be routed.
    static Heap* GetSmallDefaultHeap();
    // Frees p in its owner; false when no heap owns it (p is then untouched).
    static bool Free(void* p);
    static bool DoFree(void* p, bool useOverrides);
    static Heap* FindHeapData(void* p, bool useOverrides, HeapFunctions*& functions);
    // FindHeapData's answer when it is type 0's heap and nothing searched
    // before it can claim p; null when the full search must decide.
    static Heap* FirstHeapOwning(void* p, bool useOverrides);

    static void SetTempHeapMemory(void* mem, unsigned size);
    static u32 GetTempHeapSize() { return tempHeapSize; }
    static Heap* GetTempHeap();

    // The table in the calling thread's block, from its start (InitUserHeaps)
    // to its end (ExitUserHeaps for the main thread, OnThreadTermination for
    // the others); null for a thread without a block.
    static UserHeaps* GetUserHeaps() { return userHeaps; }
    static void InitUserHeaps();
    static void ExitUserHeaps();
    static void OnThreadStart();
    static void OnThreadTermination();
    // Reserves this class's slice of the per-thread block (memory start-up).
    static void ReserveThreadStorage();

private:
    static void* AllocateInHeap(Heap* heap, unsigned long size, unsigned alignment, AllocationAlgorithm algorithm);

    static HeapTypeData heapTypeData[kMaxHeapTypes];
    static constinit thread_local UserHeaps* userHeaps;
    static std::atomic<u32> numHeapTypes;  // published after its entry is filled
    static u32 tempHeapSize;
    // Entries without a Heap whose callbacks can claim a pointer.
    static std::atomic<u32> numCallbackTypes;
    static std::atomic<bool> running;
    static void CountCallbackTypes();
};

inline Heap* HeapManager::GetSmallDefaultHeap() {
    Heap* heap = PoolThreadCache::GetFastHeap();
    if (heap == nullptr || heap != heapTypeData[0].heap || !heap->ArePoolsEnabled()) return nullptr;
    if (UserHeaps* user = userHeaps; user != nullptr && (user->heaps[0] != nullptr || user->functions[0].allocate != nullptr)) {
        return nullptr;
    }
    return heap;
}

// Every heap's owner tags are its own, so without callbacks (which may claim
// anything) at most one heap owns p and the order of the search cannot
// matter: type 0's heap, the usual owner, goes first.
inline Heap* HeapManager::FirstHeapOwning(void* p, bool useOverrides) {
    if (numCallbackTypes != 0 || numHeapTypes == 0) return nullptr;
    if (useOverrides && userHeaps != nullptr && userHeaps->count != 0) return nullptr;
    Heap* first = heapTypeData[0].heap;
    return first != nullptr && first->Owns(p) ? first : nullptr;
}
