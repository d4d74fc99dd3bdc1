#include "game/video/VornTextures.h"

#include <cstring>

#include "engine/render/RenderEngine.h"
#include "platform/gx/GXHost.h"
#include "platform/os/OSCache.h"
#include "platform/vorn/VornPlaneRows.h"

namespace {

// Halfway into the 2D camera's depth range (0 to 1), clear of its near plane.
constexpr float kVornQuadZ = 0.5f;

u32 VornTexelBytes(u32 w, u32 h) { return ((w + 3) / 4) * ((h + 3) / 4) * 64; }

}  // namespace

bool Create_Vorn_textures(VornTextures* t) {
    VORNFRAMEBUFFERS& b = t->buffers;
    if (b.Width == 0 || b.Height == 0 || b.Width > 1024 || b.Height > 1024 || b.Pitch < b.Width) return false;
    const VornMemAlloc alloc = VornGetAlloc();
    const u32 plane = b.Pitch * b.Height;
    t->texelBytes = VornTexelBytes(b.Width, b.Height);
    b.Y = static_cast<u8*>(alloc(plane));
    b.Cb = static_cast<u8*>(alloc(plane));
    b.Cr = static_cast<u8*>(alloc(plane));
    t->texels = static_cast<u8*>(alloc(t->texelBytes));
    if (b.Y == nullptr || b.Cb == nullptr || b.Cr == nullptr || t->texels == nullptr) {
        Free_Vorn_textures(t);
        return false;
    }
    std::memset(b.Y, 0, plane);
    std::memset(b.Cb, 128, plane);
    std::memset(b.Cr, 128, plane);
    b.Decoded = 0;
    t->converted = ~0u;
    GXInitTexObj(&t->texture, t->texels, u16(b.Width), u16(b.Height), GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&t->texture, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    return true;
}

void Free_Vorn_textures(VornTextures* t) {
    const VornMemFree free = VornGetFree();
    for (u8** p : {&t->buffers.Y, &t->buffers.Cb, &t->buffers.Cr, &t->texels}) {
        if (*p != nullptr) free(*p);
        *p = nullptr;
    }
    t->texelBytes = 0;
    t->converted = ~0u;
}

void ConvertVornPlanes(const VORNFRAMEBUFFERS& b, u8* texels) { ConvertVornPlanes(b, texels, nullptr); }

void ConvertVornPlanes(const VORNFRAMEBUFFERS& b, u8* texels, u32* rows) {
    // Each row's texels first (into rows when given), then into their tiles.
    alignas(64) u32 row[1024];
    const u32 width = b.Width > 1024 ? 1024 : b.Width;
    const u32 tilesX = (width + 3) / 4;
    for (u32 y = 0; y < b.Height; ++y) {
        const size_t at = size_t(y) * b.Pitch;
        u32* out = rows != nullptr ? rows + size_t(y) * width : row;
        VornRowToTexelsAndTiles(b.Y + at, b.Cb + at, b.Cr + at, width, out,
                                texels + size_t(y / 4) * tilesX * 64 + (y % 4) * 8);
    }
}

void Draw_Vorn_textures(VornTextures* t, const Shader*, const VertexDeclaration*, u32 width, u32 height, float x,
                        float y, float xScale, float yScale, float alpha, int premultipliedAlpha) {
    if (t->texels == nullptr) return;
    if (t->converted != t->buffers.Decoded) {
        // The texture cache takes the texels as they are made rather than
        // decoding the texture's memory again.
        const auto fill = [](void* context, u32* rows) {
            auto* self = static_cast<VornTextures*>(context);
            ConvertVornPlanes(self->buffers, self->texels, rows);
        };
        if (t->buffers.Width > 1024 ||
            !GXHostWriteTexture(t->texels, u16(t->buffers.Width), u16(t->buffers.Height), GX_TF_RGBA8, fill, t)) {
            ConvertVornPlanes(t->buffers, t->texels);
        }
        DCFlushRange(t->texels, t->texelBytes);
        GXInvalidateTexAll();
        t->converted = t->buffers.Decoded;
    }
    const u8 a = u8(alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : alpha * 255.0f + 0.5f);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumIndStages(0);
    GXSetNumTevStages(1);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    // Colour from the texture; alpha from a constant (scaled in too when premultiplied).
    GXSetTevKColor(GX_KCOLOR0, GXColor{a, a, a, a});
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    if (premultipliedAlpha != 0 && a != 255) {
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    } else {
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    }
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    if (a == 255) {
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    } else {
        GXSetBlendMode(GX_BM_BLEND, premultipliedAlpha != 0 ? GX_BL_ONE : GX_BL_SRCALPHA, GX_BL_INVSRCALPHA,
                       GX_LO_CLEAR);
    }
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXLoadTexObj(&t->texture, GX_TEXMAP0);
    // The quad stands in the current camera's space, as the immediate renderer's do.
    RenderEngine::Instance()->ApplyMatrices();
    GXSetCurrentMtx(GX_PNMTX0);
    const float w = float(width) * xScale, h = float(height) * yScale;
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x, y, kVornQuadZ);
    GXTexCoord2f32(0.0f, 0.0f);
    GXPosition3f32(x + w, y, kVornQuadZ);
    GXTexCoord2f32(1.0f, 0.0f);
    GXPosition3f32(x + w, y + h, kVornQuadZ);
    GXTexCoord2f32(1.0f, 1.0f);
    GXPosition3f32(x, y + h, kVornQuadZ);
    GXTexCoord2f32(0.0f, 1.0f);
    GXEnd();
}

// The processor takes a draw's textures when the draw is issued (see
// GXSetDrawSync), so it is done with them once Draw has returned. Waiting for
// the drawing itself would keep the quad off the drawing threads until the
// next frame's picture is decoded, instead of drawing it meanwhile.
void Wait_for_Vorn_textures(VornTextures*) {}
