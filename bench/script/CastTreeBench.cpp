// Making and destroying casts as a cast file may lay them out: one path many
// casts deep, and many siblings under one parent, against the same number of
// casts spread over short paths (the reference). Each row should grow with
// its cast count, not with its square or cube.
#include <benchmark/benchmark.h>

#include <string>

#include "base/serialization/CastTree.h"

namespace {

// Casts c0/c1/.../c(n-1), made in one CreateCast and destroyed at the top.
void BM_CastTreeDeepPath(benchmark::State& state) {
    const int n = int(state.range(0));
    std::string path;
    for (int i = 0; i < n; ++i) path += (i > 0 ? "/c" : "c") + std::to_string(i);
    const String text(path.c_str());
    for (auto _ : state) {
        CastTree* tree = new CastTree();
        benchmark::DoNotOptimize(tree->CreateCast(text, CAST_TYPE_OWNED));
        tree->DestroyCast(String("c0"));
        tree->RemoveReference();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CastTreeDeepPath)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// p/s0 ... p/s(n-1), each made by its own CreateCast, destroyed with p.
void BM_CastTreeSiblings(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        CastTree* tree = new CastTree();
        for (int i = 0; i < n; ++i) tree->CreateCast(String::Create("p/s%d", i), CAST_TYPE_OWNED);
        tree->DestroyCast(String("p"));
        tree->RemoveReference();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CastTreeSiblings)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Reference: n casts two levels deep under n / 100 parents of 100 children.
void BM_CastTreeShortPaths(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        CastTree* tree = new CastTree();
        for (int i = 0; i < n; ++i) tree->CreateCast(String::Create("g%d/s%d", i / 100, i % 100), CAST_TYPE_OWNED);
        for (int g = 0; g < (n + 99) / 100; ++g) tree->DestroyCast(String::Create("g%d", g));
        tree->RemoveReference();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CastTreeShortPaths)->Arg(8000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
