// Reference frame for the software graphics processor: 20,000 small textured,
// depth-tested triangles at 640 x 480 with two combiner stages, then one
// display copy. Items per second = triangles per second. Each frame is drawn
// by one out-of-line Draw...Frame function, so that a profiler can count one
// frame (valgrind --tool=callgrind --toggle-collect='*DrawFillFrame*').
#include "bench/gx/GXBenchSupport.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GXRaster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
    SetUpScreen640x480(s.fifo);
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

[[gnu::noinline]] void DrawFrame(Scene& s) {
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

// Frame rate and pixel rate counters; pixels are those the depth test saw
// (before the combiner) plus those shaded after it.
void Count(benchmark::State& state, u32 workers) {
    u32 topIn = 0, bottomIn = 0, clearIn = 0;
    GXReadPixMetric(&topIn, nullptr, &bottomIn, nullptr, &clearIn, nullptr);
    const f64 pixels = f64(std::max(topIn + bottomIn, clearIn));
    state.counters["pixels/frame"] = pixels / f64(state.iterations());
    state.counters["Mpixels/s/thread"] =
        benchmark::Counter(pixels / 1e6 / f64(std::max(workers, 1u)), benchmark::Counter::kIsRate);
}

void BM_GXReferenceFrame(benchmark::State& state) {
    Scene& s = GetScene();
    GXHostSetWorkerCount(u32(state.range(0)));
    gxi::SetFastPixelPath(state.range(1) != 0);
    SetUp(s);
    GXClearPixMetric();
    for (auto _ : state) {
        DrawFrame(s);
        benchmark::DoNotOptimize(s.xfb.data());
    }
    Count(state, u32(state.range(0)));
    state.SetItemsProcessed(s64(state.iterations()) * kTriangles);
    GXHostSetWorkerCount(0);
    gxi::SetFastPixelPath(true);
}
// Arguments: worker threads (1 = the calling thread only), and 1 for the
// specialised pixel path (0 = the general one, for reference). The CPU
// column is that of all threads: what the frame costs beyond its wall time.
BENCHMARK(BM_GXReferenceFrame)
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Fill-bound frame: 48 large textured triangles, four layers each covering
// 640 x 480, two combiner stages, alpha blending, then the display copy.
[[gnu::noinline]] void DrawFillFrame(Scene& s) {
    for (u32 layer = 0; layer < 4; ++layer) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 36);
        const f32 z = -0.2f - 0.1f * f32(layer), off = 0.37f * f32(layer);
        for (u32 cell = 0; cell < 6; ++cell) {
            const f32 x0 = f32(cell % 3) * (640.0f / 3), y0 = f32(cell / 3) * 240.0f;
            const f32 x1 = x0 + 640.0f / 3, y1 = y0 + 240.0f;
            const f32 quad[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
            for (auto& v : quad) {
                GXPosition3f32(v[0], v[1], z);
                GXColor1u32(0xFFC08080u - layer * 0x10000000u);
                GXTexCoord2f32(v[0] / 200.0f + off, v[1] / 150.0f - off);
            }
        }
        GXEnd();
    }
    GXCopyDisp(s.xfb.data(), GX_TRUE);
    GXDrawDone();
}

void BM_GXFillFrame(benchmark::State& state) {
    Scene& s = GetScene();
    GXHostSetWorkerCount(u32(state.range(0)));
    SetUp(s);
    GXSetCullMode(GX_CULL_NONE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXInitTexObjFilter(&s.texObj, GX_LINEAR, GX_LINEAR);
    GXLoadTexObj(&s.texObj, GX_TEXMAP0);
    GXClearPixMetric();
    for (auto _ : state) {
        DrawFillFrame(s);
        benchmark::DoNotOptimize(s.xfb.data());
    }
    Count(state, u32(state.range(0)));
    GXHostSetWorkerCount(0);
}
BENCHMARK(BM_GXFillFrame)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Lit frame: 10,000 of the reference triangles with normals, lit per vertex
// by one directional light (clamped diffuse) times the texture.
constexpr u32 kLit = 10000;

[[gnu::noinline]] void DrawLitFrame(Scene& s) {
    for (u32 first = 0; first < kLit * 3; first += kBatch) {
        const u32 n = std::min(kBatch, kLit * 3 - first);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, u16(n));
        for (u32 v = first; v < first + n; ++v) {
            GXPosition3f32(s.pos[v * 3], s.pos[v * 3 + 1], s.pos[v * 3 + 2]);
            const f32 a = f32(v) * 0.01f;
            GXNormal3f32(0.6f * std::sin(a), 0.6f * std::cos(a), 0.8f);
            GXColor1u32(s.color[v]);
            GXTexCoord2f32(s.pos[v * 3] / 16.0f, s.pos[v * 3 + 1] / 16.0f);
        }
        GXEnd();
    }
    GXCopyDisp(s.xfb.data(), GX_TRUE);
    GXDrawDone();
}

void BM_GXLitFrame(benchmark::State& state) {
    Scene& s = GetScene();
    GXHostSetWorkerCount(u32(state.range(0)));
    SetUp(s);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXLightObj sun;
    GXInitLightPos(&sun, 3e5f, -4e5f, 1e6f);
    GXInitLightColor(&sun, GXColor{230, 220, 200, 255});
    GXLoadLightObjImm(&sun, GX_LIGHT0);
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{40, 40, 60, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    GXClearPixMetric();
    for (auto _ : state) {
        DrawLitFrame(s);
        benchmark::DoNotOptimize(s.xfb.data());
    }
    Count(state, u32(state.range(0)));
    state.SetItemsProcessed(s64(state.iterations()) * kLit);
    GXHostSetWorkerCount(0);
}
BENCHMARK(BM_GXLitFrame)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Indirect frame: one full-screen quad whose lookup is shifted by one indirect stage.
[[gnu::noinline]] void DrawIndirectFrame(Scene& s) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 quad[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
    for (auto& v : quad) {
        GXPosition3f32(v[0], v[1], -0.5f);
        GXColor1u32(0xFFFFFFFFu);
        GXTexCoord2f32(v[0] / 64.0f, v[1] / 64.0f);
    }
    GXEnd();
    GXCopyDisp(s.xfb.data(), GX_TRUE);
    GXDrawDone();
}

void BM_GXIndirectFrame(benchmark::State& state) {
    Scene& s = GetScene();
    GXHostSetWorkerCount(u32(state.range(0)));
    SetUp(s);
    GXLoadTexObj(&s.texObj, GX_TEXMAP1);
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD1, GX_TEXMAP1);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    const f32 m[2][3] = {{0.155f, 0, 0}, {0, 0.155f, 0}};
    GXSetIndTexMtx(GX_ITM_0, m, 1);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF,
                     GX_FALSE, GX_FALSE, GX_ITBA_OFF);
    GXClearPixMetric();
    for (auto _ : state) {
        DrawIndirectFrame(s);
        benchmark::DoNotOptimize(s.xfb.data());
    }
    Count(state, u32(state.range(0)));
    GXHostSetWorkerCount(0);
}
BENCHMARK(BM_GXIndirectFrame)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Perspective frame: a floor, a ceiling and two walls receding from the eye,
// a 64 x 64 texture repeated on each, sampled trilinearly with its mipmaps
// (a level of detail per pixel) or, for reference, bilinearly from level 0.
struct MipScene {
    std::vector<u8> tex = std::vector<u8>(GXGetTexBufferSize(64, 64, GX_TF_RGBA8, GX_TRUE, 7));
    GXTexObj obj{};
};

[[gnu::noinline]] void DrawMipFrame(Scene& s) {
    // Each surface spans x or y in -1..1 at the near end (z = -0.5) to z = -40.
    const f32 nearZ = -0.5f, farZ = -40.0f;
    const f32 walls[4][4][3] = {
        {{-1, -1, nearZ}, {1, -1, nearZ}, {1, -1, farZ}, {-1, -1, farZ}},
        {{-1, 1, farZ}, {1, 1, farZ}, {1, 1, nearZ}, {-1, 1, nearZ}},
        {{-1, -1, farZ}, {-1, 1, farZ}, {-1, 1, nearZ}, {-1, -1, nearZ}},
        {{1, -1, nearZ}, {1, 1, nearZ}, {1, 1, farZ}, {1, -1, farZ}},
    };
    GXBegin(GX_QUADS, GX_VTXFMT0, 16);
    for (const auto& quad : walls) {
        for (const auto& v : quad) {
            GXPosition3f32(v[0], v[1], v[2]);
            GXColor1u32(0xFFE0C0FFu);
            // Across: 2 repeats; along: 40.
            const f32 across = v[0] == -1.0f || v[0] == 1.0f ? (v[1] + 1) : (v[0] + 1);
            GXTexCoord2f32(across + 0.3f, (nearZ - v[2]) * 1.0f + 0.1f);
        }
    }
    GXEnd();
    GXCopyDisp(s.xfb.data(), GX_TRUE);
    GXDrawDone();
}

void BM_GXMipFrame(benchmark::State& state) {
    Scene& s = GetScene();
    static MipScene m = [] {
        MipScene ms;
        for (size_t i = 0; i < ms.tex.size(); ++i) ms.tex[i] = u8(i * 37 + (i >> 6) * 11);
        return ms;
    }();
    GXHostSetWorkerCount(u32(state.range(0)));
    SetUp(s);
    Mtx44 p = {{1.2f, 0, 0, 0}, {0, 1.6f, 0, 0}, {0, 0, -0.1f / 99.9f, -0.1f * 100 / 99.9f}, {0, 0, -1, 0}};
    GXSetProjection(p, GX_PERSPECTIVE);
    GXSetNumTevStages(1);
    GXSetCullMode(GX_CULL_NONE);
    const bool mip = state.range(1) != 0;
    GXInitTexObj(&m.obj, m.tex.data(), 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, mip ? GX_TRUE : GX_FALSE);
    if (mip) {
        GXInitTexObjLOD(&m.obj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, 6.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    } else {
        GXInitTexObjFilter(&m.obj, GX_LINEAR, GX_LINEAR);
    }
    GXLoadTexObj(&m.obj, GX_TEXMAP0);
    GXInvalidateTexAll();
    GXClearPixMetric();
    for (auto _ : state) {
        DrawMipFrame(s);
        benchmark::DoNotOptimize(s.xfb.data());
    }
    Count(state, u32(state.range(0)));
    GXHostSetWorkerCount(0);
}
// Arguments: worker threads (1 = the calling thread only), and 1 for the
// mipmapped texture (0 = level 0 alone, the reference).
BENCHMARK(BM_GXMipFrame)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Reference: copying the embedded frame buffer's colour words once (memcpy).
void BM_MemcpyEfb(benchmark::State& state) {
    std::vector<u32> from(640 * 528, 0x12345678u), to(640 * 528);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels/s/thread"] = benchmark::Counter(f64(from.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MemcpyEfb)->Unit(benchmark::kMillisecond);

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
