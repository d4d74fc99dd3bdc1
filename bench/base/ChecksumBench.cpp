// CRC-32 and Adler-32 throughput against zlib on the same 16 MB buffer; each
// of our runs reports its speed relative to zlib's as "ratio_vs_zlib"
// (above 1: faster than zlib).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <random>
#include <vector>

#include "base/core/Checksum.h"

namespace {

// Each case of ours runs in a timed loop for its throughput. Once that loop is over, Run times our
// function and zlib's counterpart by hand and divides the two times. The zlib cases repeat the
// plain loop alone, which gives absolute figures under the same harness. All of them read one
// lazily built buffer.
constexpr size_t kSize = 16 << 20;

const std::vector<unsigned char>& Buffer() {
    // Filled on the first call, which each case makes before its timed loop. The fixed seed gives
    // the same bytes in every run.
    static const std::vector<unsigned char> buffer = [] {
        std::vector<unsigned char> b(kSize);
        std::mt19937 rng(1);
        for (auto& c : b) c = static_cast<unsigned char>(rng());
        return b;
    }();
    return buffer;
}

// Seconds per pass of f over the buffer, best of a few passes.
template <typename F>
double SecondsPerPass(F f) {
    // Starts above any real pass time, so the first pass replaces it. Taking the minimum drops
    // passes that other work on the machine slowed.
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f());
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < best) best = s;
    }
    return best;
}

template <typename Ours, typename Zlib>
void Run(benchmark::State& state, Ours ours, Zlib zlib) {
    const auto& b = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(ours(b));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
    double reference = SecondsPerPass([&] { return zlib(b); });
    double mine = SecondsPerPass([&] { return ours(b); });
    // Seconds over seconds, so 8 ms for zlib against 4 ms for ours gives 2.
    state.counters["ratio_vs_zlib"] = reference / mine;
}

void BM_Crc32(benchmark::State& state) {
    Run(state, [](const auto& b) { return MathUtil::Crc32(b.data(), int(b.size()), 0); },
        [](const auto& b) { return crc32(0, b.data(), uInt(b.size())); });
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& b = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, b.data(), uInt(b.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

void BM_Adler32(benchmark::State& state) {
    // An Adler-32 starts from 1, where the CRC above starts from 0.
    Run(state, [](const auto& b) { return MathUtil::Adler32(b.data(), int(b.size()), 1); },
        [](const auto& b) { return adler32(1, b.data(), uInt(b.size())); });
}
BENCHMARK(BM_Adler32)->Unit(benchmark::kMillisecond);

void BM_ZlibAdler32(benchmark::State& state) {
    const auto& b = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(adler32(1, b.data(), uInt(b.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_ZlibAdler32)->Unit(benchmark::kMillisecond);

}  // namespace
