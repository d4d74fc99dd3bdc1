// The display copy of a full 640 x 480 picture into a YUV 4:2:2 frame buffer,
// with clear, at 1, 4 and 8 workers: with the engine's vertical filter
// (8 8 10 12 10 8 8, what every frame of the program pays) and without one;
// and the copy of the picture as an RGBA8 texture (the bring-up scene's
// back-buffer texture) on one worker.
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct CopyScene {
    std::vector<u8> fifo = std::vector<u8>(64 * 1024);
    std::vector<u8> xfb = std::vector<u8>(640 * 480 * 2);
};

void BM_GXCopyDispWorkers(benchmark::State& state) {
    static CopyScene s;
    GXHostReset();
    GXHostSetWorkerCount(u32(state.range(0)));
    GXInit(s.fifo.data(), u32(s.fifo.size()));
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetDispCopySrc(0, 0, 640, 480);
    GXSetDispCopyDst(640, u16(GXSetDispCopyYScale(1.0f)));
    const u8 samples[12][2] = {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6},
                               {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}};
    const u8 engineFilter[7] = {8, 8, 10, 12, 10, 8, 8};
    GXSetCopyFilter(GX_FALSE, samples, state.range(1) != 0 ? GX_TRUE : GX_FALSE, engineFilter);
    GXSetCopyClear(GXColor{30, 40, 70, 255}, 0xFFFFFF);
    for (auto _ : state) {
        GXCopyDisp(s.xfb.data(), GX_TRUE);
        benchmark::DoNotOptimize(s.xfb.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels/s"] = benchmark::Counter(640.0 * 480 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    GXHostSetWorkerCount(0);
}
BENCHMARK(BM_GXCopyDispWorkers)
    ->ArgNames({"workers", "filter"})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_GXCopyTexRgba8(benchmark::State& state) {
    static CopyScene s;
    static std::vector<u8> tex(GXGetTexBufferSize(640, 480, GX_TF_RGBA8, GX_FALSE, 0));
    GXHostReset();
    GXHostSetWorkerCount(1);
    GXInit(s.fifo.data(), u32(s.fifo.size()));
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetTexCopySrc(0, 0, 640, 480);
    GXSetTexCopyDst(640, 480, GX_TF_RGBA8, GX_FALSE);
    for (auto _ : state) {
        GXCopyTex(tex.data(), GX_FALSE);
        benchmark::DoNotOptimize(tex.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels/s"] = benchmark::Counter(640.0 * 480 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    GXHostSetWorkerCount(0);
}
BENCHMARK(BM_GXCopyTexRgba8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
