// UI middleware base library against its references, each pair measured in
// the same run: pools against glibc malloc/free, the formatter against glibc
// snprintf, the CRC against zlib, SacMap against std::map.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "ui_middleware/Engine.h"
#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/PageMarker.h"
#include "ui_middleware/PoolAllocator.h"
#include "ui_middleware/PoolAllocatorManager.h"
#include "ui_middleware/gear/Hash.h"
#include "ui_middleware/gear/SacRBTree.h"
#include "ui_middleware/gear/StrFormat.h"

namespace {

constexpr std::uint32_t kPageSize = 32768;

// Raises small alignments to pointer size and rounds the size up to a multiple of the alignment,
// as aligned_alloc expects. With 8-byte pointers, a request for 20 bytes aligned to 4 becomes 24
// bytes aligned to 8.
void* HookAlloc(std::uint32_t size, std::uint32_t alignment, vesk::Player*, const vesk::Engine::AllocInfo&) {
    std::size_t a = alignment < sizeof(void*) ? sizeof(void*) : alignment;
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
void HookFree(void* block) { std::free(block); }
// The game serves pages from its own page heap (4 MB): a stack of free pages.
struct PageHeap {
    static constexpr std::size_t kPages = 128;
    PageHeap() {
        auto* base = static_cast<unsigned char*>(std::aligned_alloc(kPageSize, kPages * kPageSize));
        // Pushed from the highest page down, so the lowest address is on top of the stack and the
        // first pages go out in ascending order. The base is aligned to the page size, and so is
        // each page cut from it.
        for (std::size_t i = kPages; i-- > 0;) free.push_back(base + i * kPageSize);
    }
    std::vector<void*> free;
};
PageHeap& Pages() {
    static PageHeap heap;
    return heap;
}
void* PageAlloc(vesk::Player*) {
    auto& free = Pages().free;
    // An exhausted heap gives null; nothing grows it.
    if (free.empty()) return nullptr;
    void* page = free.back();
    free.pop_back();
    return page;
}
// A returned page goes on top of the stack, so it is the next one handed out.
void PageFree(void* page, vesk::Player*) { Pages().free.push_back(page); }

// The engine as configured by the game, with the page marker its start makes.
struct Engine {
    Engine() {
        vesk::Engine::SetMemAllocHook(&HookAlloc, &HookFree);
        vesk::Engine::SetPageAllocHook(kPageSize, &PageAlloc, &PageFree);
        marker.Constructor();
        // The shared pointer refers to this object's own member, so the object must outlive the
        // pools that use it; TheEngine keeps it in a static.
        vesk::PoolAllocator::PageMarker::ms_instance = &marker;
    }
    vesk::PoolAllocator::PageMarker marker;
};

// The first call does the set-up and later ones only return the object, so a benchmark that needs
// the engine can call it whatever the run order.
Engine& TheEngine() {
    static Engine engine;
    return engine;
}

// ---- Pools ------------------------------------------------------------------

unsigned PoolIndex(long size) { return size <= 8 ? 0 : unsigned((size - 1) / 16 + 1); }

void BM_Pool_Pair(benchmark::State& state) {
    TheEngine();
    vesk::PoolAllocator::Manager manager(nullptr);
    // PoolIndex gives 0 up to 8 bytes, then one index per 16-byte step: 16 gives 15 / 16 + 1 = 1,
    // and 64 gives 63 / 16 + 1 = 4.
    vesk::PoolAllocator* pool = manager.GetPool(PoolIndex(state.range(0)));
    void* keep = pool->Alloc();  // keeps the page between iterations, as in a running movie
    for (auto _ : state) {
        void* p = pool->Alloc();
        benchmark::DoNotOptimize(p);
        pool->Free(p);
    }
    // Returned before the manager that supplied the pool goes out of scope.
    pool->Free(keep);
}
BENCHMARK(BM_Pool_Pair)->Arg(16)->Arg(64);

void BM_Glibc_Pair(benchmark::State& state) {
    std::size_t size = std::size_t(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        // Makes the pointer count as used, so the compiler can't drop the malloc and free as a
        // pair without effect.
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_Glibc_Pair)->Arg(16)->Arg(64);

constexpr int kBatch = 10000;

// Built once from a fixed seed and shared by both batch benchmarks, so pool and malloc free their
// objects in the same order.
const std::vector<int>& FreeOrder() {
    static const std::vector<int> order = [] {
        std::vector<int> o(kBatch);
        for (int i = 0; i < kBatch; ++i) o[i] = i;
        std::shuffle(o.begin(), o.end(), std::mt19937(7));
        return o;
    }();
    return order;
}

// 10,000 objects allocated, then freed in random order.
void BM_Pool_Batch(benchmark::State& state) {
    TheEngine();
    vesk::PoolAllocator::Manager manager(nullptr);
    vesk::PoolAllocator* pool = manager.GetPool(PoolIndex(state.range(0)));
    std::vector<void*> objects(kBatch);
    const std::vector<int>& order = FreeOrder();
    for (auto _ : state) {
        // At 64 bytes each, the batch needs at least 640,000 bytes, about 20 of the heap's 128
        // pages; a larger kBatch or size must still fit.
        for (int i = 0; i < kBatch; ++i) objects[i] = pool->Alloc();
        for (int i : order) pool->Free(objects[i]);
    }
    // One item is an allocation together with its free.
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Pool_Batch)->Arg(16)->Arg(64);

void BM_Glibc_Batch(benchmark::State& state) {
    std::size_t size = std::size_t(state.range(0));
    std::vector<void*> objects(kBatch);
    const std::vector<int>& order = FreeOrder();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) objects[i] = std::malloc(size);
        for (int i : order) std::free(objects[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Glibc_Batch)->Arg(16)->Arg(64);

// ---- Formatter --------------------------------------------------------------

void BM_StrFormat_Unsigned(benchmark::State& state) {
    char buffer[64];
    unsigned value = 0;
    // The changing value keeps the result from being a constant and adds digits as the run goes
    // on; ten digits and the terminator fit easily in 64 bytes.
    for (auto _ : state) benchmark::DoNotOptimize(VeskGear::StrFormat::snprintf(buffer, sizeof buffer, "%u", value++));
}
BENCHMARK(BM_StrFormat_Unsigned);

void BM_Glibc_Unsigned(benchmark::State& state) {
    char buffer[64];
    unsigned value = 0;
    for (auto _ : state) benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%u", value++));
}
BENCHMARK(BM_Glibc_Unsigned);

void BM_StrFormat_Object(benchmark::State& state) {
    char buffer[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(VeskGear::StrFormat::snprintf(buffer, sizeof buffer, "[object %s]", "DataProvider"));
    }
}
BENCHMARK(BM_StrFormat_Object);

void BM_Glibc_Object(benchmark::State& state) {
    char buffer[64];
    for (auto _ : state) benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "[object %s]", "DataProvider"));
}
BENCHMARK(BM_Glibc_Object);

void BM_StrFormat_Float(benchmark::State& state) {
    char buffer[64];
    double value = 3.14159265;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VeskGear::StrFormat::snprintf(buffer, sizeof buffer, "%f", value));
        // Moves the printed digits each time, from 3.141593 to 3.142593 and so on; BM_Glibc_Float
        // pays for the same addition.
        value += 0.001;
    }
}
BENCHMARK(BM_StrFormat_Float);

void BM_Glibc_Float(benchmark::State& state) {
    char buffer[64];
    double value = 3.14159265;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%f", value));
        value += 0.001;
    }
}
BENCHMARK(BM_Glibc_Float);

// ---- CRC --------------------------------------------------------------------

const std::vector<unsigned char>& Bytes(std::size_t size) {
    static std::map<std::size_t, std::vector<unsigned char>> buffers;
    // A new size gets an empty buffer here, which is then filled once. Map nodes don't move, so
    // references handed out earlier stay valid when another size is added.
    auto& b = buffers[size];
    if (b.empty()) {
        b.resize(size);
        // The generator restarts from the same seed for each size, so the 32-byte buffer equals
        // the first 32 bytes of the 65,536-byte one.
        std::mt19937 rng(1);
        for (auto& c : b) c = static_cast<unsigned char>(rng());
    }
    return b;
}

void BM_Hash_CRC(benchmark::State& state) {
    const auto& b = Bytes(std::size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(VeskGear::Hash::CRC(b.data(), unsigned(b.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Hash_CRC)->Arg(32)->Arg(65536);

void BM_Zlib_CRC(benchmark::State& state) {
    const auto& b = Bytes(std::size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, b.data(), uInt(b.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Zlib_CRC)->Arg(32)->Arg(65536);

// ---- SacMap -----------------------------------------------------------------

const std::vector<unsigned>& Keys() {
    static const std::vector<unsigned> keys = [] {
        std::vector<unsigned> k(10000);
        std::mt19937 rng(11);
        // Full-range random values in no sorted order; duplicates are not filtered out, though
        // among 10,000 draws from 2^32 values one is unlikely.
        for (auto& key : k) key = rng();
        return k;
    }();
    return keys;
}

// Insert, find and erase 10,000 random keys.
void BM_SacMap_InsertFindErase(benchmark::State& state) {
    TheEngine();
    const auto& keys = Keys();
    for (auto _ : state) {
        VeskGear::SacMap<unsigned, int> map;
        for (unsigned k : keys) map.Insert(k, 1);
        long found = 0;
        for (unsigned k : keys) found += map.Find(k) != map.End();
        for (unsigned k : keys) map.Erase(k);
        benchmark::DoNotOptimize(found);
    }
    // One item covers the insert, find and erase of one key.
    state.SetItemsProcessed(state.iterations() * long(keys.size()));
}
BENCHMARK(BM_SacMap_InsertFindErase)->Unit(benchmark::kMicrosecond);

void BM_StdMap_InsertFindErase(benchmark::State& state) {
    const auto& keys = Keys();
    for (auto _ : state) {
        std::map<unsigned, int> map;
        for (unsigned k : keys) map.insert({k, 1});
        long found = 0;
        for (unsigned k : keys) found += map.find(k) != map.end();
        for (unsigned k : keys) map.erase(k);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * long(keys.size()));
}
BENCHMARK(BM_StdMap_InsertFindErase)->Unit(benchmark::kMicrosecond);

}  // namespace
