#pragma once
// Small fixtures for the graphics stand-in's tests: a pixel-space set-up and
// helpers that draw flat or textured triangles through the public calls.
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace gxtest {

// Start-up with an orthographic projection in pixels: x right, y down, and a
// depth argument d (0 near .. 1 far) that lands in the depth buffer as
// d * 0xFFFFFF. One colour channel, no texture, one stage passing the colour.
inline std::vector<u8>& Fifo() {
    static std::vector<u8> fifo(64 * 1024);
    return fifo;
}

inline void SetUpPixelSpace(GXPixelFmt fmt = GX_PF_RGB8_Z24) {
    GXHostReset();
    GXHostSetWorkerCount(1);
    GXInit(Fifo().data(), u32(Fifo().size()));
    GXSetPixelFmt(fmt, GX_ZC_LINEAR);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
    Mtx44 ortho = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 480, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    Mtx id = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};  // vertices carry eye z = d - 1
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetNumChans(1);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetDither(GX_FALSE);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXHostClearError();
}

inline u32 Rgba(u8 r, u8 g, u8 b, u8 a) { return u32(r) << 24 | u32(g) << 16 | u32(b) << 8 | a; }

// Three vertices in pixel coordinates at depth d with one colour.
inline void Triangle(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, u32 rgba, f32 d = 0.5f) {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(x0, y0, d - 1.0f);
    GXColor1u32(rgba);
    GXPosition3f32(x1, y1, d - 1.0f);
    GXColor1u32(rgba);
    GXPosition3f32(x2, y2, d - 1.0f);
    GXColor1u32(rgba);
    GXEnd();
}

inline void Rect(f32 x, f32 y, f32 w, f32 h, u32 rgba, f32 d = 0.5f) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 p[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (auto& v : p) {
        GXPosition3f32(v[0], v[1], d - 1.0f);
        GXColor1u32(rgba);
    }
    GXEnd();
}

// Clears the whole frame buffer through a copy with clear.
inline void ClearEfb(GXColor c, u32 z = 0xFFFFFF) {
    static std::vector<u8> scratch(640 * 528 * 2);
    GXSetCopyClear(c, z);
    GXSetDispCopySrc(0, 0, 640, 528);
    GXSetDispCopyDst(640, 528);
    GXSetDispCopyYScale(1.0f);
    const GXBool zOn = GX_TRUE;
    GXSetZMode(GX_FALSE, GX_ALWAYS, zOn);
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_TRUE);
    GXCopyDisp(scratch.data(), GX_TRUE);
}

// Writes texels into the processor's tiled layout (our own fixture writer).
// raw: 4 bits (I4), 8 bits (I8, IA4), 16 bits (IA8, RGB565, RGB5A3) or
// 0xAARRGGBB (RGBA8).
inline std::vector<u8> MakeTexture(GXTexFmt fmt, u32 w, u32 h, const std::function<u32(u32, u32)>& raw) {
    u32 tw = 4, th = 4, bits = 16;
    if (fmt == GX_TF_I4) { tw = 8; th = 8; bits = 4; }
    if (fmt == GX_TF_I8 || fmt == GX_TF_IA4) { tw = 8; th = 4; bits = 8; }
    if (fmt == GX_TF_RGBA8) bits = 32;
    const u32 tilesX = (w + tw - 1) / tw, tilesY = (h + th - 1) / th;
    const u32 tileBytes = fmt == GX_TF_RGBA8 ? 64 : 32;
    std::vector<u8> data(tilesX * tilesY * tileBytes, 0);
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) {
            const u32 v = raw(x, y);
            u8* tile = data.data() + ((y / th) * tilesX + x / tw) * tileBytes;
            const u32 i = (y % th) * tw + (x % tw);
            if (bits == 4) {
                tile[i / 2] |= u8((i & 1) ? (v & 15) : ((v & 15) << 4));
            } else if (bits == 8) {
                tile[i] = u8(v);
            } else if (bits == 16) {
                tile[i * 2] = u8(v >> 8);
                tile[i * 2 + 1] = u8(v);
            } else {
                tile[i * 2] = u8(v >> 24);
                tile[i * 2 + 1] = u8(v >> 16);
                tile[32 + i * 2] = u8(v >> 8);
                tile[32 + i * 2 + 1] = u8(v);
            }
        }
    }
    return data;
}

// A texture-only stage drawing obj over (x0, y0)-(x1, y1) with coordinates
// (s0, t0)-(s1, t1): the texture's colour, or with alphaAsColour its alpha on
// all three channels.
inline void DrawTexturedRect(const GXTexObj& obj, f32 x0, f32 y0, f32 x1, f32 y1, f32 s0, f32 t0, f32 s1, f32 t1,
                             bool alphaAsColour = false) {
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    if (alphaAsColour) GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXA);
    GXBegin(GX_QUADS, GX_VTXFMT3, 4);
    GXPosition3f32(x0, y0, -0.5f); GXTexCoord2f32(s0, t0);
    GXPosition3f32(x1, y0, -0.5f); GXTexCoord2f32(s1, t0);
    GXPosition3f32(x1, y1, -0.5f); GXTexCoord2f32(s1, t1);
    GXPosition3f32(x0, y1, -0.5f); GXTexCoord2f32(s0, t1);
    GXEnd();
}

inline std::string ColorText(GXColor c) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return text;
}

#define EXPECT_RGB(color, R, G, B)                                                  \
    do {                                                                            \
        const GXColor c_ = (color);                                                 \
        EXPECT_TRUE(c_.r == (R) && c_.g == (G) && c_.b == (B))                      \
            << "got " << gxtest::ColorText(c_) << ", want (" << int(R) << ", " << int(G) \
            << ", " << int(B) << ")";                                                  \
    } while (0)

}  // namespace gxtest
