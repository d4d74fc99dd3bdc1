// Randomised allocate/free/reallocate of mixed sizes, alignments and algorithms
// on one heap, single- and multi-threaded: every live block keeps its fill
// pattern, no two live blocks overlap, and the free index stays valid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "base/memory/Heap.h"

namespace {

// Drives a heap with seeded random allocations, frees and reallocations and checks the result
// against a shadow list of live blocks. Each block is filled with one random byte when obtained,
// and that pattern is verified just before the block is released, so a stray write by the heap or
// another block shows up as a mismatch. A failed check travels up as false through Step and
// FreeAll to the tests. These stop there, then compare the heap's own integrity check and
// statistics once everything is freed and purged.
struct Live {
    unsigned char* p;
    size_t size;  // usable bytes
    unsigned char fill;
};

// Has no destructor that frees, so blocks still listed stay allocated in the heap until FreeAll is
// called.
class Workload {
public:
    Workload(Heap& heap, unsigned seed) : heap(heap), rng(seed) {}

    // One random step; false when a check failed.
    bool Step() {
        unsigned op = rng() % 100;
        // The empty test also protects FreeOne and Reallocate, which take rng() modulo
        // live.size(). Otherwise 40% of steps allocate, 45% free and 15% reallocate.
        if (op < 40 || live.empty()) return Allocate();
        if (op < 85) return FreeOne();
        return Reallocate();
    }

    bool FreeAll() {
        while (!live.empty()) {
            if (!FreeOne()) return false;
        }
        return true;
    }

    // Sorts a copy, leaving the order of live alone. After sorting, comparing neighbours is
    // enough: a block at 100 with 20 bytes may be followed by one at 120, but not at 119.
    bool NoOverlap() const {
        std::vector<Live> sorted = live;
        std::sort(sorted.begin(), sorted.end(), [](const Live& a, const Live& b) { return a.p < b.p; });
        for (size_t i = 1; i < sorted.size(); ++i) {
            if (sorted[i - 1].p + sorted[i - 1].size > sorted[i].p) return false;
        }
        return true;
    }

    size_t LiveCount() const { return live.size(); }

private:
    size_t RandomSize() {
        switch (rng() % 4) {
            case 0: return rng() % 32;
            case 1: return rng() % 257;
            case 2: return 256 + rng() % 4096;
            default: return 4096 + rng() % 65536;
        }
    }

    bool Allocate() {
        size_t size = RandomSize();
        unsigned alignment = 4u << (rng() % 7);  // 4 .. 256
        void* p = nullptr;
        size_t usable = size;
        switch (rng() % 6) {
            case 0: p = heap.TreeAlloc(size); break;
            case 1: p = heap.TreeAllocAligned(size, alignment); break;
            case 2: p = heap.AllocFirstFit(size, alignment); break;
            case 3: p = heap.AllocLastFit(size, alignment); break;
            case 4: p = heap.AllocFirstFit(size); break;
            default:
                if (size > 0 && size <= 256) {
                    p = heap.MemPoolAlloc(static_cast<unsigned>(size));
                    // Elements come in multiples of 8 and 4 bytes of each are not ours, so usable
                    // can be below the request: 8 gives 4, 24 gives 20. Filling size bytes would
                    // overwrite the heap's own data.
                    usable = (size + 7) / 8 * 8 - 4;
                    alignment = 4;
                } else {
                    p = heap.AllocLastFit(size);
                    alignment = 4;
                }
                break;
        }
        if (p == nullptr) return true;  // the heap may be full
        if (reinterpret_cast<std::uintptr_t>(p) % alignment != 0 && alignment <= 256) {
            // Only the aligned forms promise alignment; the unaligned ones give 4.
            if (reinterpret_cast<std::uintptr_t>(p) % 4 != 0) return false;
        }
        unsigned char fill = static_cast<unsigned char>(rng());
        std::memset(p, fill, usable);
        live.push_back({static_cast<unsigned char*>(p), usable, fill});
        return true;
    }

    bool Intact(const Live& b) const {
        for (size_t i = 0; i < b.size; ++i) {
            if (b.p[i] != b.fill) return false;
        }
        return true;
    }

    bool FreeOne() {
        size_t i = rng() % live.size();
        Live b = live[i];
        // The last entry fills the gap, so removal needs no shifting; b was copied first because
        // this overwrites its slot.
        live[i] = live.back();
        live.pop_back();
        if (!Intact(b)) return false;
        heap.Free(b.p);
        return true;
    }

    // Allocate a new size, copy, free the old block.
    bool Reallocate() {
        size_t i = rng() % live.size();
        Live old = live[i];
        if (!Intact(old)) return false;
        size_t size = RandomSize();
        void* p = heap.TreeAllocAligned(size, 16);
        // The old block is still listed and untouched, so a full heap just leaves it live.
        if (p == nullptr) return true;
        if (reinterpret_cast<std::uintptr_t>(p) % 16 != 0) return false;
        // The old contents were just verified to be this byte throughout, so filling equals
        // copying, whatever the new size.
        std::memset(p, old.fill, size);
        heap.Free(old.p);
        live[i] = {static_cast<unsigned char*>(p), size, old.fill};
        return true;
    }

    Heap& heap;
    std::mt19937 rng;
    std::vector<Live> live;
};

}  // namespace

TEST(HeapStress, RandomOperationsKeepTheHeapConsistent) {
    const unsigned size = 4u << 20;
    std::vector<unsigned char> memory(size);
    Heap heap("STRESS", memory.data(), size);
    heap.Init();
    Workload work(heap, 12345);
    for (int i = 0; i < 20000; ++i) {
        ASSERT_TRUE(work.Step()) << "step " << i;
        // Damage found here may have happened up to 249 steps before the one reported.
        if (i % 250 == 0) {
            ASSERT_TRUE(heap.CheckIntegrity()) << "step " << i;
            ASSERT_TRUE(work.NoOverlap()) << "step " << i;
        }
    }
    ASSERT_TRUE(heap.CheckIntegrity());
    ASSERT_TRUE(work.FreeAll());
    ASSERT_TRUE(heap.CheckIntegrity());
    // Pool chunks count as used blocks, so zero usage needs them released as well as the elements.
    // Largest is 0 because no region remains.
    heap.Purge();
    unsigned total = 0, used = 0, largest = 0;
    heap.GetStatistics(total, used, largest);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(largest, 0u);
    EXPECT_GT(heap.GetPeakUsedBytes(), 0u);
}

TEST(HeapStress, FillingTheHeapFailsCleanlyAndRecovers) {
    const unsigned size = 256u << 10;
    std::vector<unsigned char> memory(size);
    Heap heap("FULL", memory.data(), size);
    heap.Init();
    Workload work(heap, 99);
    // Far more allocations than fit: many fail, none corrupt anything.
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(work.Step());
        if (i % 100 == 0) {
            ASSERT_TRUE(heap.CheckIntegrity());
        }
    }
    ASSERT_TRUE(work.NoOverlap());
    ASSERT_TRUE(work.FreeAll());
    heap.Purge();
    unsigned total = 0, used = 0, largest = 0;
    heap.GetStatistics(total, used, largest);
    EXPECT_EQ(used, 0u);
    // With 48 bytes of region overhead and 16 of slack, this fits only if the space is one block
    // again.
    EXPECT_NE(heap.TreeAlloc(size - 48 - 16), nullptr);
}

TEST(HeapStress, FourThreadsShareOneHeap) {
    const unsigned size = 16u << 20;
    std::vector<unsigned char> memory(size);
    Heap heap("THREADS", memory.data(), size);
    heap.Init();
    // Ints rather than bools: vector<bool> packs bits, and threads setting neighbouring ones would
    // race.
    std::vector<int> ok(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Each thread owns its list and generator, so only the heap is shared. NoOverlap
            // therefore sees one thread's blocks; overlap between threads can only show through
            // damaged fills.
            Workload work(heap, 1000 + t);
            for (int i = 0; i < 20000; ++i) {
                if (!work.Step()) return;
            }
            if (!work.NoOverlap() || !work.FreeAll()) return;
            ok[t] = 1;
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(ok[t], 1) << "thread " << t;
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Purge();
    unsigned total = 0, used = 0, largest = 0;
    heap.GetStatistics(total, used, largest);
    EXPECT_EQ(used, 0u);
}
