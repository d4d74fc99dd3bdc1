#pragma once
// The memory reserved for the UI middleware: a 3 MB heap "Vesk" with its
// small-object pools (heap type 4) and 4 MB of 32 KB pages. Made on first use
// (the first hook call or query), so no static order decides whether it
// exists; destroyed at program exit.
#include <cstdint>

class Heap;

namespace CVesk::ExtFunc {

class PageHeap;

class VeskHeap {
public:
    static constexpr std::uint32_t kHeapSize = 0x300000;
    static constexpr std::uint32_t kPageHeapSize = 0x400000;
    static constexpr unsigned kHeapType = 4;

    VeskHeap();
    ~VeskHeap();
    VeskHeap(const VeskHeap&) = delete;
    VeskHeap& operator=(const VeskHeap&) = delete;

    Heap* GetHeap() const { return heap; }
    PageHeap* GetPageHeap() const { return pageHeap; }

private:
    std::uint8_t* block = nullptr;
    Heap* heap = nullptr;
    PageHeap* pageHeap = nullptr;
};

// The one instance, made on first call.
VeskHeap& veskHeap();

}  // namespace CVesk::ExtFunc
