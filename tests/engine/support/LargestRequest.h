#pragma once
// The largest single allocation made on any thread while a LargestRequest
// lives, through the sanitizer runtime's allocation hooks (installed once
// per process). Builds without the hooks (release) cannot watch: Available()
// is false there and Largest() stays 0. OutOfMemoryCalls counts the requests
// that reach the allocator's out-of-memory path (which ends the program)
// while it lives, answering "give up".
#include <atomic>
#include <cstddef>

#include "base/memory/MemoryAllocation.h"

extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, size_t), void (*freeHook)(const volatile void*));

namespace enginetest {

class LargestRequest {
public:
    LargestRequest() {
        Largest_() = 0;
        Watching() = Available();
    }
    ~LargestRequest() { Watching() = false; }
    LargestRequest(const LargestRequest&) = delete;
    LargestRequest& operator=(const LargestRequest&) = delete;

    static bool Available() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                      __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        return installed;
    }
    size_t Largest() const { return Largest_().load(); }

private:
    static std::atomic<size_t>& Largest_() {
        static std::atomic<size_t> largest{0};
        return largest;
    }
    static std::atomic<bool>& Watching() {
        static std::atomic<bool> watching{false};
        return watching;
    }
    static void OnMalloc(const volatile void*, size_t size) {
        if (!Watching().load(std::memory_order_relaxed)) return;
        size_t seen = Largest_().load(std::memory_order_relaxed);
        while (size > seen && !Largest_().compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    static void OnFree(const volatile void*) {}
};

class OutOfMemoryCalls {
public:
    OutOfMemoryCalls() : previous(MemoryAllocation::outOfMemCallback) {
        Count() = 0;
        MemoryAllocation::outOfMemCallback = &Record;
    }
    ~OutOfMemoryCalls() { MemoryAllocation::outOfMemCallback = previous; }
    OutOfMemoryCalls(const OutOfMemoryCalls&) = delete;
    OutOfMemoryCalls& operator=(const OutOfMemoryCalls&) = delete;
    int Calls() const { return Count().load(); }

private:
    static std::atomic<int>& Count() {
        static std::atomic<int> count{0};
        return count;
    }
    static int Record(unsigned long, unsigned int&) {
        ++Count();
        return 0;
    }
    MemoryAllocation::OutOfMemCallback previous;
};

}  // namespace enginetest
