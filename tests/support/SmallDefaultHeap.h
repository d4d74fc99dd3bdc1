#pragma once
// For its scope the default heap (type 0), or the heap of the type given, is
// a small heap of its own, so that a test can show what a request the heaps
// cannot serve does. Everything made in the scope must be freed in it; scopes
// of different types may nest; what outlives the scope must be made before
// it. The sanitizer builds route every request to
// the C library: there Installed() is false and the test is skipped.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/memory/Heap.h"
#include "base/memory/HeapManager.h"
#include "base/memory/HeapSanitizer.h"
#include "base/memory/MemoryHint.h"

class SmallDefaultHeap {
public:
    // roomFrom names the heap its room is taken from (by default wherever the
    // test is allocating): a large small heap takes it where the tests before
    // it cannot have cut that heap into pieces.
    explicit SmallDefaultHeap(unsigned size, unsigned type = 0, int roomFrom = -1)
        : memory(Room(size + 64, roomFrom)), heap("SMALL", Aligned(), size) {
#if !defined(HALC_HEAP_ASAN)
        HeapManager::UserHeaps* user = HeapManager::GetUserHeaps();
        index = HeapManager::GetHeapTypeIndex(type);
        if (user == nullptr || !HeapManager::IsRunning() || index < 0) return;
        user->heaps[index] = &heap;
        outerCount = user->count;
        if (user->count < unsigned(index) + 1) user->count = unsigned(index) + 1;
        installed = true;
#else
        (void)type;
#endif
    }
    ~SmallDefaultHeap() {
        if (!installed) return;
        HeapManager::UserHeaps* user = HeapManager::GetUserHeaps();
        user->heaps[index] = nullptr;
        user->count = outerCount;
        heap.Exit(Heap::IgnoreLeaks);
    }
    SmallDefaultHeap(const SmallDefaultHeap&) = delete;
    SmallDefaultHeap& operator=(const SmallDefaultHeap&) = delete;
    bool Installed() const { return installed; }
    const Heap& Get() const { return heap; }

private:
    static std::vector<unsigned char> Room(unsigned bytes, int from) {
        if (from < 0) return std::vector<unsigned char>(bytes);
        const unsigned heapIndex = unsigned(from);
        MemoryHint hint(heapIndex, heapIndex);
        return std::vector<unsigned char>(bytes);
    }
    void* Aligned() {
        auto a = reinterpret_cast<std::uintptr_t>(memory.data());
        return reinterpret_cast<void*>((a + 63) & ~std::uintptr_t{63});
    }
    std::vector<unsigned char> memory;
    // Once the heap is gone its room is overwritten: a block made in it
    // that is used or freed after the scope (a process-wide table that grew
    // here, a result kept in a test's variable) fails at once, in any order
    // of the tests, instead of corrupting what reuses the room.
    struct Spoil {
        std::vector<unsigned char>& room;
        ~Spoil() { std::memset(room.data(), 0xDD, room.size()); }
    } spoil{memory};
    Heap heap;
    bool installed = false;
    int index = -1;
    unsigned outerCount = 0;
};
