#pragma once
// For its scope the default heap (type 0) is a small heap of its own, so that
// a test can show what a request the heaps cannot serve does. Everything made
// in the scope must be freed in it. The sanitizer builds route every request
// to the C library: there Installed() is false and the test is skipped.
#include <cstdint>
#include <vector>

#include "base/memory/Heap.h"
#include "base/memory/HeapManager.h"
#include "base/memory/HeapSanitizer.h"

class SmallDefaultHeap {
public:
    explicit SmallDefaultHeap(unsigned size) : memory(size + 64), heap("SMALL", Aligned(), size) {
#if !defined(HALC_HEAP_ASAN)
        HeapManager::UserHeaps* user = HeapManager::GetUserHeaps();
        if (user == nullptr || !HeapManager::IsRunning()) return;
        user->heaps[HeapManager::GetHeapTypeIndex(0)] = &heap;
        user->count = 1;
        installed = true;
#endif
    }
    ~SmallDefaultHeap() {
        if (!installed) return;
        HeapManager::UserHeaps* user = HeapManager::GetUserHeaps();
        user->heaps[HeapManager::GetHeapTypeIndex(0)] = nullptr;
        user->count = 0;
        heap.Exit(Heap::IgnoreLeaks);
    }
    SmallDefaultHeap(const SmallDefaultHeap&) = delete;
    SmallDefaultHeap& operator=(const SmallDefaultHeap&) = delete;
    bool Installed() const { return installed; }
    const Heap& Get() const { return heap; }

private:
    void* Aligned() {
        auto a = reinterpret_cast<std::uintptr_t>(memory.data());
        return reinterpret_cast<void*>((a + 63) & ~std::uintptr_t{63});
    }
    std::vector<unsigned char> memory;
    Heap heap;
    bool installed = false;
};
