#pragma once
// The out-of-memory screen: a snapshot of every heap's live allocations,
// shown as statistics and a map in which each allocation is a coloured run of
// pixels; B switches heaps, 1 the map layout, the +Control Pad moves the
// selection. It is entered because memory ran out, so it allocates nothing:
// the snapshot lives in a block reserved at start-up. Headless or off the
// main thread it prints the message and every heap's statistics instead.
#include <atomic>
#include <cstdint>

#include "base/math/IRect.h"
#include "base/memory/Heap.h"
#include "base/memory/HeapManager.h"
#include "platform/os/OSTypes.h"

class MemoryBrowser {
public:
    // Navigation inputs of the "halcyrum" mapper.
    static constexpr u32 kInputLeave = 0x40104024;       // minus pressed
    static constexpr u32 kInputNextHeap = 0x40104025;    // B pressed
    static constexpr u32 kInputToggleMap = 0x40104031;   // 1 pressed
    static constexpr u32 kInputLeft = 0x40104026;        // held
    static constexpr u32 kInputRight = 0x40104027;
    static constexpr u32 kInputUp = 0x40104028;
    static constexpr u32 kInputDown = 0x40104029;

    static constexpr unsigned kMaxHeaps = HeapManager::kMaxHeapTypes;
    static constexpr unsigned kNameLength = 16;
    static constexpr size_t kDefaultSnapshotBytes = 4u << 20;

    struct KeyRepeatItem {
        u32 inputId;
        float repeatTimer;  // seconds
        bool wasDown;
        bool triggered;
    };
    // Pixels of an allocation on the map, and its first and last map row.
    struct ItemRect {
        s32 startX, startY, endX, endY;
        u32 startRow, endRow;
    };
    struct HeapInfo {
        u32 heapType;
        char name[kNameLength];  // zero-terminated
        Heap::AllocationInfo* allocations;  // sorted by address
        ItemRect* itemRects;
        u32 count;
        uintptr_t lowestAddress;  // smallest nonzero region (block) address; 0 without allocations
        u32 totalSize;
    };
    struct BrowseState {
        u32 heapIndex = 0;
        u32 selected = 0;
        u32 rowCount = 0;
        IRect mapArea;
        IRect infoArea;
        float blink = 1.0f;
        float blinkDirection = -1.0f;
        bool multiRow = true;
    };
    // What a heap type's allocation-listing callback writes.
    struct UserAllocation {
        void* address;
        u32 size;
    };

    // Start-up: the block the snapshot is taken into (from the C library, so
    // that no heap's own state changes). Without it the screen shows only
    // statistics.
    static void ReserveSnapshotMemory(size_t bytes = kDefaultSnapshotBytes);
    static void ReleaseSnapshotMemory();

    // With allowExit false it never returns. Entered again while it runs
    // (memory ran out inside it): a fatal error.
    static bool Run(const char* message, bool allowExit);
    // Fills infos (kMaxHeaps entries) from the heap table; the number of heaps.
    static unsigned CollectInfos(HeapInfo* infos);
    // The statistics lines of one heap ("Heap: ..." and "  Free: ...").
    static void FormatStatistics(const HeapInfo& info, char* line1, char* line2, size_t size);

    static void UpdateInput(float timeStep, BrowseState& state, HeapInfo* infos, unsigned heapCount);
    static void HandleKeyRepeatInput(float timeStep);
    static unsigned FindNearestItem(unsigned x, unsigned row, unsigned current, HeapInfo& info, BrowseState& state,
                                    bool upward);
    static void RenderHeapItemsMultiRow(HeapInfo* info, const IRect& area, BrowseState& state);
    static void RenderHeapItemsSingleRow(HeapInfo* info, const IRect& area, BrowseState& state);
    // The four directions (left, right, up, down) back to their start.
    static void ResetKeyRepeat();

    static KeyRepeatItem keyRepeatItems[4];

private:
    static void PrintAndEnd(const char* message, HeapInfo* infos, unsigned heapCount, bool allowExit);
    static void RunScreen(const char* message, bool allowExit, HeapInfo* infos, unsigned heapCount);

    static inline unsigned char* snapshotBlock = nullptr;
    static inline size_t snapshotBytes = 0;
    // Any thread that runs out of memory may get here.
    static inline std::atomic<bool> running{false};
};

// Unsigned comparison of the addresses.
bool operator<(const Heap::AllocationInfo& a, const Heap::AllocationInfo& b);
