// The UI middleware's allocation hook (size class, pool of the "Vesk" heap)
// against glibc malloc/free in the same run, at the sizes the middleware
// asks for most (16 to 256 bytes, alignment 8).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "ui/ExtFunc.h"

namespace {

void VeskBenchSizes(benchmark::internal::Benchmark* b) {
    for (int size : {16, 32, 64, 128, 256}) b->Arg(size);
}

void* VeskBenchAlloc(std::uint32_t size) {
    return CVesk::ExtFunc::VeskExternMemAlloc(size, 8, nullptr, vesk::Engine::AllocInfo{});
}

void BM_VeskExternMemAllocFree(benchmark::State& state) {
    const auto size = std::uint32_t(state.range(0));
    for (auto _ : state) {
        void* p = VeskBenchAlloc(size);
        benchmark::DoNotOptimize(p);
        CVesk::ExtFunc::VeskExternMemFree(p);
    }
}
BENCHMARK(BM_VeskExternMemAllocFree)->Apply(VeskBenchSizes);

void BM_VeskExternMemAllocFree_Glibc(benchmark::State& state) {
    const auto size = std::size_t(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_VeskExternMemAllocFree_Glibc)->Apply(VeskBenchSizes);

// A movie's worth of live blocks at once: 1,000 allocations, then their frees.
void BM_VeskExternMemBatch(benchmark::State& state) {
    const auto size = std::uint32_t(state.range(0));
    std::vector<void*> blocks(1000);
    for (auto _ : state) {
        for (void*& p : blocks) p = VeskBenchAlloc(size);
        benchmark::DoNotOptimize(blocks.data());
        for (void* p : blocks) CVesk::ExtFunc::VeskExternMemFree(p);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(blocks.size()));
}
BENCHMARK(BM_VeskExternMemBatch)->Apply(VeskBenchSizes);

void BM_VeskExternMemBatch_Glibc(benchmark::State& state) {
    const auto size = std::size_t(state.range(0));
    std::vector<void*> blocks(1000);
    for (auto _ : state) {
        for (void*& p : blocks) p = std::malloc(size);
        benchmark::DoNotOptimize(blocks.data());
        for (void* p : blocks) std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(blocks.size()));
}
BENCHMARK(BM_VeskExternMemBatch_Glibc)->Apply(VeskBenchSizes);

}  // namespace
