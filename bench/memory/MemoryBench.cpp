// Allocation speed of the heaps through the program's route (hints, heap
// manager, pools or tree) against glibc malloc/free measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "base/memory/MemoryAllocation.h"

namespace {

void* OurAlloc(size_t size, unsigned alignment = 16) { return MemoryAllocation::Alloc(size, nullptr, 0, false, alignment); }
void OurFree(void* p) { MemoryAllocation::Free(p, false); }

// Pool sizes: the largest request each pool serves with the default alignment 16.
void PoolSizes(benchmark::internal::Benchmark* b) {
    for (int size : {4, 12, 28, 60, 124, 252}) b->Arg(size);
}
void TreeSizes(benchmark::internal::Benchmark* b) {
    for (int size : {256, 1024, 4096, 16384, 65536}) b->Arg(size);
}

// One block allocated and freed at once; the pools serve the small sizes,
// the tree the large ones.
void BM_AllocFree_Ours(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = OurAlloc(size);
        benchmark::DoNotOptimize(p);
        OurFree(p);
    }
}
BENCHMARK(BM_AllocFree_Ours)->Name("BM_Pool_Ours")->Apply(PoolSizes);
BENCHMARK(BM_AllocFree_Ours)->Name("BM_Tree_Ours")->Apply(TreeSizes);

void BM_AllocFree_Glibc(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_AllocFree_Glibc)->Name("BM_Pool_Glibc")->Apply(PoolSizes);
BENCHMARK(BM_AllocFree_Glibc)->Name("BM_Tree_Glibc")->Apply(TreeSizes);

// Many live small blocks at once: the pools' free lists against glibc's bins.
void BM_PoolBatch_Ours(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(1000);
    for (auto _ : state) {
        for (void*& p : blocks) p = OurAlloc(size);
        benchmark::DoNotOptimize(blocks.data());
        for (void* p : blocks) OurFree(p);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks.size()));
}
BENCHMARK(BM_PoolBatch_Ours)->Arg(28)->Arg(124);

void BM_PoolBatch_Glibc(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(1000);
    for (auto _ : state) {
        for (void*& p : blocks) p = std::malloc(size);
        benchmark::DoNotOptimize(blocks.data());
        for (void* p : blocks) std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks.size()));
}
BENCHMARK(BM_PoolBatch_Glibc)->Arg(28)->Arg(124);

// Allocate, free, allocate again with live neighbours: the block freed last is reused.
// Every block escapes: the compiler drops a malloc/free pair whose pointer
// it can see unused, which left the reference one pair out of three.
void BM_AllocFreeAlloc_Ours(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    void* keep = OurAlloc(size);
    for (auto _ : state) {
        void* a = OurAlloc(size);
        void* b = OurAlloc(size / 2);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        OurFree(a);
        void* c = OurAlloc(size);
        benchmark::DoNotOptimize(c);
        OurFree(b);
        OurFree(c);
    }
    OurFree(keep);
}
BENCHMARK(BM_AllocFreeAlloc_Ours)->Arg(1024)->Arg(16384);

void BM_AllocFreeAlloc_Glibc(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    void* keep = std::malloc(size);
    for (auto _ : state) {
        void* a = std::malloc(size);
        void* b = std::malloc(size / 2);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        std::free(a);
        void* c = std::malloc(size);
        benchmark::DoNotOptimize(c);
        std::free(b);
        std::free(c);
    }
    std::free(keep);
}
BENCHMARK(BM_AllocFreeAlloc_Glibc)->Arg(1024)->Arg(16384);

// 32-byte aligned blocks, as the graphics memory uses.
void BM_Aligned32_Ours(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = OurAlloc(size, 32);
        benchmark::DoNotOptimize(p);
        OurFree(p);
    }
}
BENCHMARK(BM_Aligned32_Ours)->Arg(64)->Arg(1024)->Arg(16384);

void BM_Aligned32_Glibc(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::aligned_alloc(32, (size + 31) / 32 * 32);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_Aligned32_Glibc)->Arg(64)->Arg(1024)->Arg(16384);

}  // namespace
