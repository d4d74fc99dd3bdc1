// A heap type added while another thread allocates, as the UI's heap is made
// on its first use while the streamer threads already run: the other thread
// looks types up by walking the table and must see whole entries.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "base/memory/Heap.h"
#include "base/memory/HeapManager.h"

TEST(HeapTypeThreads, ATypeAddedWhileAnotherThreadLooksTypesUp) {
    std::vector<unsigned char> memory(64 * 1024 + 64);
    const auto aligned = (reinterpret_cast<std::uintptr_t>(memory.data()) + 63) & ~std::uintptr_t{63};
    Heap late("LATE", reinterpret_cast<void*>(aligned), 64 * 1024);
    late.Init();
    constexpr unsigned kLateType = 13;

    std::atomic<bool> looking{false}, stop{false};
    std::atomic<int> found{0};
    std::thread reader([&] {
        looking = true;
        while (!stop) {
            if (HeapManager::GetHeap(kLateType) == &late) ++found;
        }
    });
    while (!looking) std::this_thread::yield();
    ASSERT_TRUE(HeapManager::AddHeapType(kLateType, &late));
    while (found == 0) std::this_thread::yield();
    stop = true;
    reader.join();
    HeapManager::RemoveHeapType(kLateType);
    late.Exit(Heap::IgnoreLeaks);
}
