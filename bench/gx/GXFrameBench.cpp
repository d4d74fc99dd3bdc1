// Reference frame for the software graphics processor: 20,000 small textured,
// depth-tested triangles at 640 x 480 with two combiner stages, then one
// display copy. Items per second = triangles per second.
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GXRaster.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr u32 kTriangles = 20000;
constexpr u32 kBatch = 3000;  // vertices per GXBegin must fit 16 bits

struct Scene {
    std::vector<f32> pos;  // x, y, z per vertex
    std::vector<u32> color;
    std::vector<u8> fifo = std::vector<u8>(256 * 1024);
    std::vector<u8> xfb = std::vector<u8>(640 * 480 * 2);
    std::vector<u8> tex;
    GXTexObj texObj{};
};

Scene& GetScene() {
    static Scene s = [] {
        Scene sc;
        std::mt19937 rng(7);
        std::uniform_real_distribution<f32> px(0, 630), py(0, 470), pz(-0.9f, -0.1f), d(2, 12);
        for (u32 i = 0; i < kTriangles; ++i) {
            const f32 x = px(rng), y = py(rng), z = pz(rng);
            const f32 w = d(rng), h = d(rng);
            // Clockwise on screen (front facing) with y pointing down.
            const f32 v[3][2] = {{x, y}, {x + w, y}, {x, y + h}};
            for (auto& p : v) {
                sc.pos.push_back(p[0]);
                sc.pos.push_back(p[1]);
                sc.pos.push_back(z);
            }
            for (int k = 0; k < 3; ++k) sc.color.push_back(0x80FF40FFu + (i * 2654435761u & 0xFF00u));
        }
        // 64 x 64 RGBA8 texture of our own.
        sc.tex.resize(GXGetTexBufferSize(64, 64, GX_TF_RGBA8, GX_FALSE, 0));
        for (size_t i = 0; i < sc.tex.size(); ++i) sc.tex[i] = u8(i * 37 + (i >> 6));
        return sc;
    }();
    return s;
}

void SetUp(Scene& s) {
    GXHostReset();
    GXInit(s.fifo.data(), u32(s.fifo.size()));
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
    GXSetDispCopySrc(0, 0, 640, 480);
    GXSetDispCopyDst(640, u16(GXSetDispCopyYScale(1.0f)));
    Mtx44 ortho = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 480, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    Mtx id = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXInitTexObj(&s.texObj, s.tex.data(), 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXLoadTexObj(&s.texObj, GX_TEXMAP0);
    GXSetNumChans(1);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevKColor(GX_KCOLOR0, GXColor{200, 220, 255, 255});
    GXSetTevKColorSel(GXTevStageID(1), GX_TEV_KCSEL_K0);
    GXSetTevColorIn(GXTevStageID(1), GX_CC_ZERO, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevAlphaIn(GXTevStageID(1), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevColorOp(GXTevStageID(1), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GXTevStageID(1), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetCullMode(GX_CULL_BACK);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}

void DrawFrame(Scene& s) {
    for (u32 first = 0; first < kTriangles * 3; first += kBatch) {
        const u32 n = std::min(kBatch, kTriangles * 3 - first);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, u16(n));
        for (u32 v = first; v < first + n; ++v) {
            GXPosition3f32(s.pos[v * 3], s.pos[v * 3 + 1], s.pos[v * 3 + 2]);
            GXColor1u32(s.color[v]);
            GXTexCoord2f32(s.pos[v * 3] / 16.0f, s.pos[v * 3 + 1] / 16.0f);
        }
        GXEnd();
    }
    GXCopyDisp(s.xfb.data(), GX_TRUE);
    GXDrawDone();
}

void BM_GXReferenceFrame(benchmark::State& state) {
    Scene& s = GetScene();
    GXHostSetWorkerCount(u32(state.range(0)));
    gxi::SetFastPixelPath(state.range(1) != 0);
    SetUp(s);
    for (auto _ : state) {
        DrawFrame(s);
        benchmark::DoNotOptimize(s.xfb.data());
    }
    u32 topIn = 0, topOut = 0;
    GXReadPixMetric(&topIn, &topOut, nullptr, nullptr, nullptr, nullptr);
    state.counters["pixels/frame"] = f64(topIn) / f64(state.iterations());
    state.SetItemsProcessed(s64(state.iterations()) * kTriangles);
    GXHostSetWorkerCount(0);
    gxi::SetFastPixelPath(true);
}
// Arguments: worker threads (1 = the calling thread only, 0 = one per core up
// to 8), and 1 for the specialised pixel path (0 = the general one, for reference).
BENCHMARK(BM_GXReferenceFrame)
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The display copy alone (EFB to YUV 4:2:2 with clear).
void BM_GXCopyDisp(benchmark::State& state) {
    Scene& s = GetScene();
    SetUp(s);
    for (auto _ : state) {
        GXCopyDisp(s.xfb.data(), GX_TRUE);
        benchmark::DoNotOptimize(s.xfb.data());
    }
}
BENCHMARK(BM_GXCopyDisp)->Unit(benchmark::kMillisecond);

}  // namespace
