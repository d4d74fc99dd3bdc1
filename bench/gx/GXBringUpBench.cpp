// A frame shaped like the bring-up scene (what `bringup` draws in its window
// 60 times a second): a checkered floor in perspective over the lower half of
// the picture and two boxes' faces, all with mipmapped textures filtered
// trilinearly (the engine's default, so every pixel works out its level of
// detail), one face blended; then the display copy with the engine's filter.
// Out of line in DrawBringUpFrame for callgrind's --toggle-collect.
#include "bench/gx/GXBenchSupport.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct BringUpScene {
    std::vector<u8> fifo = std::vector<u8>(256 * 1024);
    std::vector<u8> xfb = std::vector<u8>(640 * 480 * 2);
    std::vector<u8> tex;
    GXTexObj texObj{};
};

constexpr u16 kTexSize = 128;
constexpr u8 kLevels = 8;  // 128 .. 1

void SetUpBringUp(BringUpScene& s) {
    SetUpScreen640x480(s.fifo);
    const u8 samples[12][2] = {};
    const u8 engineFilter[7] = {8, 8, 10, 12, 10, 8, 8};
    GXSetCopyFilter(GX_FALSE, samples, GX_TRUE, engineFilter);
    // Field of view 1 radian, 4:3, depth 0.5 .. 50.
    const f32 cot = 1.0f / std::tan(0.5f), n = 0.5f, f = 50.0f;
    Mtx44 proj = {{cot * 0.75f, 0, 0, 0}, {0, cot, 0, 0}, {0, 0, -n / (f - n), -f * n / (f - n)}, {0, 0, -1, 0}};
    GXSetProjection(proj, GX_PERSPECTIVE);
    Mtx id = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    s.tex.resize(GXGetTexBufferSize(kTexSize, kTexSize, GX_TF_RGBA8, GX_TRUE, kLevels));
    for (size_t i = 0; i < s.tex.size(); ++i) s.tex[i] = u8(((i >> 5) & 1) ? 0xE0 : 0x30);
    GXInitTexObj(&s.texObj, s.tex.data(), kTexSize, kTexSize, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_TRUE);
    GXInitTexObjLOD(&s.texObj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, f32(kLevels - 1), 0.0f, GX_FALSE, GX_FALSE,
                    GX_ANISO_1);
    GXLoadTexObj(&s.texObj, GX_TEXMAP0);
    GXSetNumChans(1);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
}

struct Corner {
    f32 x, y, z, s, t;
};

void Quad(const Corner (&c)[4], u32 color) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const Corner& v : c) {
        GXPosition3f32(v.x, v.y, v.z);
        GXColor1u32(color);
        GXTexCoord2f32(v.s, v.t);
    }
    GXEnd();
}

[[gnu::noinline]] void DrawBringUpFrame(BringUpScene& s) {
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    // The floor: 8 x 12 units below the eye, the checker repeated 8 times.
    Quad({{-4, -1.8f, -2.5f, 0, 0}, {4, -1.8f, -2.5f, 8, 0}, {4, -1.8f, -14, 8, 12}, {-4, -1.8f, -14, 0, 12}},
         0xFFFFFFFFu);
    // A box's two visible faces, turned.
    Quad({{1.0f, -1.8f, -6, 0, 1}, {2.4f, -1.8f, -6.6f, 1, 1}, {2.4f, -0.4f, -6.6f, 1, 0}, {1.0f, -0.4f, -6, 0, 0}},
         0xE0B040FFu);
    Quad({{0.2f, -1.8f, -6.8f, 0, 1}, {1.0f, -1.8f, -6, 1, 1}, {1.0f, -0.4f, -6, 1, 0}, {0.2f, -0.4f, -6.8f, 0, 0}},
         0xC09030FFu);
    // A see-through face in front, blended without writing depth.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    Quad({{-1.2f, -1.4f, -5, 0, 1}, {0.6f, -1.6f, -5.5f, 1, 1}, {0.8f, 0.2f, -5.5f, 1, 0}, {-1.0f, 0.4f, -5, 0, 0}},
         0xFF80FF6Eu);
    GXCopyDisp(s.xfb.data(), GX_TRUE);
    GXDrawDone();
}

void BM_GXBringUpFrame(benchmark::State& state) {
    static BringUpScene s;
    SetUpBringUp(s);
    GXHostSetWorkerCount(u32(state.range(0)));
    for (auto _ : state) {
        DrawBringUpFrame(s);
        benchmark::DoNotOptimize(s.xfb.data());
    }
    // The floor must be on screen (luma above black's 16), or the frame measured nothing.
    if (s.xfb[(400 * 640 + 320) * 2] <= 16) state.SkipWithError("the floor is not on screen");
    GXHostSetWorkerCount(0);
}
BENCHMARK(BM_GXBringUpFrame)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
