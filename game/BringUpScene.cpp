#include "game/BringUpScene.h"

#include "platform/gx/GX.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VI.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr u16 kWidth = 640;
constexpr u16 kHeight = 480;
constexpr u32 kFifoSize = 256 * 1024;
constexpr u16 kTexSize = 32;

struct SceneState {
    void* fifo = nullptr;
    u8* xfb[2] = {nullptr, nullptr};
    u32 xfbBytes = 0;
    u32 current = 0;
    u8* texData = nullptr;
    GXTexObj texObj{};
    GXRenderModeObj mode{};
    bool ready = false;
    bool drawn = false;  // the frame buffer holds a picture not yet presented
};

SceneState gScene;

void* AlignedAlloc(u32 size) { return std::aligned_alloc(32, (size + 31) & ~31u); }

// A checker picture in the processor's RGBA8 tiled layout (4 x 4 tiles of
// alpha-red pairs, then green-blue pairs), big-endian bytes.
void FillCheckerTexture(u8* data) {
    for (u32 y = 0; y < kTexSize; ++y) {
        for (u32 x = 0; x < kTexSize; ++x) {
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            const u8 r = light ? 240 : 40, g = light ? 200 : 90, b = light ? 80 : 160, a = 255;
            u8* tile = data + ((y / 4) * (kTexSize / 4) + x / 4) * 64;
            const u32 i = (y % 4) * 4 + (x % 4);
            tile[i * 2] = a;
            tile[i * 2 + 1] = r;
            tile[32 + i * 2] = g;
            tile[32 + i * 2 + 1] = b;
        }
    }
}

void SetPerspective(f32 fovY, f32 aspect, f32 n, f32 f) {
    const f32 t = 1.0f / std::tan(fovY * 0.5f);
    Mtx44 p = {};
    p[0][0] = t / aspect;
    p[1][1] = t;
    p[2][2] = -n / (f - n);
    p[2][3] = -(f * n) / (f - n);
    p[3][2] = -1.0f;
    GXSetProjection(p, GX_PERSPECTIVE);
}

// Rotation about y by a, about x by b, then a move to (tx, ty, tz).
void LoadModelView(f32 a, f32 b, f32 tx, f32 ty, f32 tz) {
    const f32 ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    Mtx m = {
        {ca, 0, sa, tx},
        {sa * sb, cb, -ca * sb, ty},
        {-sa * cb, sb, ca * cb, tz},
    };
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

void Vertex(f32 x, f32 y, f32 z, u32 rgba, f32 s, f32 t) {
    GXPosition3f32(x, y, z);
    GXColor1u32(rgba);
    GXTexCoord2f32(s, t);
}

void DrawCube(u8 alpha) {
    static const f32 v[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Faces wound clockwise as seen from outside (the processor's front faces).
    static const u8 faces[6][4] = {{4, 7, 6, 5}, {1, 2, 3, 0}, {0, 3, 7, 4},
                                   {5, 6, 2, 1}, {3, 2, 6, 7}, {0, 4, 5, 1}};
    static const u32 colors[6] = {0xFF8080FF, 0x80FF80FF, 0x8080FFFF, 0xFFFF80FF, 0x80FFFFFF, 0xFF80FFFF};
    GXBegin(GX_QUADS, GX_VTXFMT0, 24);
    for (int f = 0; f < 6; ++f) {
        const u32 c = (colors[f] & 0xFFFFFF00u) | alpha;
        const f32 st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            const f32* p = v[faces[f][k]];
            Vertex(p[0], p[1], p[2], c, st[k][0], st[k][1]);
        }
    }
    GXEnd();
}

}  // namespace

void BringUpSceneInit() {
    SceneState& s = gScene;
    s.fifo = AlignedAlloc(kFifoSize);
    GXInit(s.fifo, kFifoSize);
    s.mode = GXRenderModeObj{};
    s.mode.viTVmode = VI_TVMODE(VIGetTvFormat() == VI_PAL ? VI_EURGB60 : VIGetTvFormat(), VI_PROGRESSIVE);
    s.mode.fbWidth = kWidth;
    s.mode.efbHeight = kHeight;
    s.mode.xfbHeight = kHeight;
    s.mode.viWidth = kWidth;
    s.mode.viHeight = kHeight;
    s.mode.xFBmode = VI_XFBMODE_SF;
    VIConfigure(&s.mode);

    GXSetDispCopySrc(0, 0, kWidth, kHeight);
    const u32 lines = GXSetDispCopyYScale(GXGetYScaleFactor(kHeight, kHeight));
    GXSetDispCopyDst(kWidth, u16(lines));
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetCopyClear(GXColor{20, 24, 48, 255}, 0xFFFFFF);
    s.xfbBytes = u32(kWidth) * lines * 2;
    for (auto& fb : s.xfb) {
        fb = static_cast<u8*>(AlignedAlloc(s.xfbBytes));
        std::memset(fb, 0, s.xfbBytes);
    }

    const u32 texBytes = GXGetTexBufferSize(kTexSize, kTexSize, GX_TF_RGBA8, GX_FALSE, 0);
    s.texData = static_cast<u8*>(AlignedAlloc(texBytes));
    FillCheckerTexture(s.texData);
    GXInitTexObj(&s.texObj, s.texData, kTexSize, kTexSize, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);

    // Clear the frame buffer and both external frame buffers once.
    GXCopyDisp(s.xfb[0], GX_TRUE);
    GXCopyDisp(s.xfb[1], GX_TRUE);
    VISetBlack(0);
    s.ready = true;
}

void BringUpSceneRender(float time) {
    SceneState& s = gScene;
    if (!s.ready) return;
    s.drawn = true;
    GXSetViewport(0, 0, kWidth, kHeight, 0, 1);
    GXSetScissor(0, 0, kWidth, kHeight);
    SetPerspective(1.0f, f32(kWidth) / f32(kHeight), 0.5f, 50.0f);

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);

    // Texture times vertex colour, then a gentle pulse from a constant colour.
    GXSetNumChans(1);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumIndStages(0);
    GXSetNumTevStages(2);
    GXLoadTexObj(&s.texObj, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    const u8 pulse = u8(200 + 55 * std::sin(time * 2.0f));
    GXSetTevKColor(GX_KCOLOR0, GXColor{pulse, pulse, 255, 255});
    GXSetTevKColorSel(GXTevStageID(1), GX_TEV_KCSEL_K0);
    GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GXTevStageID(1), GX_CC_ZERO, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevAlphaIn(GXTevStageID(1), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevColorOp(GXTevStageID(1), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GXTevStageID(1), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    GXSetCullMode(GX_CULL_BACK);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);

    // Floor.
    LoadModelView(0, 0.35f, 0, -1.5f, -8.0f);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(-6, 0, -6, 0xFFFFFFFF, 0, 0);
    Vertex(6, 0, -6, 0xFFFFFFFF, 6, 0);
    Vertex(6, 0, 6, 0xFFFFFFFF, 6, 6);
    Vertex(-6, 0, 6, 0xFFFFFFFF, 0, 6);
    GXEnd();

    // Two solid cubes turning with time.
    LoadModelView(time * 1.1f, time * 0.7f, -1.6f, 0.2f, -7.0f);
    DrawCube(255);
    LoadModelView(-time * 0.8f, 0.5f, 1.8f, 0.0f, -9.0f);
    DrawCube(255);

    // A see-through cube in front, blended over the rest.
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    LoadModelView(time * 0.5f, time * 1.3f, 0.2f, std::sin(time) * 0.8f, -5.5f);
    DrawCube(110);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
}

namespace {

// Copies the drawn picture out and shows it; in headless runs VIFlush is the
// retrace that advances virtual time.
void ShowFrame(SceneState& s) {
    u8* fb = s.xfb[s.current];
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetColorUpdate(GX_TRUE);
    GXCopyDisp(fb, GX_TRUE);
    GXDrawDone();
    VISetNextFrameBuffer(fb);
    VIFlush();
    s.current ^= 1;
    s.drawn = false;
}

}  // namespace

void BringUpScenePresent() {
    SceneState& s = gScene;
    if (!s.ready) {
        if (OSIsVirtualTime()) OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
        return;
    }
    // The frame presents before it renders: the first present has no picture yet.
    if (!s.drawn) {
        VIWaitForRetrace();
        return;
    }
    ShowFrame(s);
    if (!OSIsVirtualTime()) VIWaitForRetrace();
}

void BringUpSceneExit() {
    SceneState& s = gScene;
    if (!s.ready) return;
    // The last picture drawn is still to be shown.
    if (s.drawn) ShowFrame(s);
    GXDrawDone();
    for (auto& fb : s.xfb) {
        std::free(fb);
        fb = nullptr;
    }
    std::free(s.texData);
    s.texData = nullptr;
    std::free(s.fifo);
    s.fifo = nullptr;
    s.ready = false;
}
