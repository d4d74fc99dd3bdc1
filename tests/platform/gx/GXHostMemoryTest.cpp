// The stand-in's working memory (decoded textures, the frame buffer, triangle
// lists) comes from the host, not through operator new: in the program,
// operator new is the game's heaps, and a decoded copy of a full-screen copy
// texture once took the last 1.3 MB of the 24 MB default heap when the menus'
// blur first drew.
//
// This binary replaces operator new to count what it hands out while a test
// asks it to; everything else goes to the C library as before.
#include "GXTestUtil.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gHostMemCounting{false};
std::atomic<size_t> gHostMemNewBytes{0};

void* HostMemCountedNew(size_t size) {
    if (gHostMemCounting.load(std::memory_order_relaxed)) gHostMemNewBytes += size;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(size_t size) { return HostMemCountedNew(size); }
void* operator new[](size_t size) { return HostMemCountedNew(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace gxtest;

TEST(GXHostMemoryTest, SamplingAFullScreenTextureTakesNothingFromOperatorNew) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 255});
    // A 640 x 512 RGBA8 texture, as the blur's copy of the back buffer.
    std::vector<u8> tex = MakeTexture(GX_TF_RGBA8, 640, 512, [](u32 x, u32 y) {
        return 0xFF000000u | (x & 255) << 16 | (y & 255) << 8 | 7;  // A, R, G, B
    });
    GXTexObj obj;
    GXInitTexObj(&obj, tex.data(), 640, 512, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjFilter(&obj, GX_LINEAR, GX_LINEAR);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    gHostMemNewBytes = 0;
    gHostMemCounting = true;
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    GXPosition3f32(0, 0, -0.5f); GXTexCoord2f32(0, 0);
    GXPosition3f32(640, 0, -0.5f); GXTexCoord2f32(1, 0);
    GXPosition3f32(640, 480, -0.5f); GXTexCoord2f32(1, 0.9375f);
    GXPosition3f32(0, 480, -0.5f); GXTexCoord2f32(0, 0.9375f);
    GXEnd();
    GXDrawDone();
    gHostMemCounting = false;

    // The decoded copy alone is 640 x 512 x 4 bytes twice over; what is left
    // is bookkeeping of a few small objects.
    EXPECT_LT(gHostMemNewBytes.load(), 64u * 1024u);
    const GXColor c = GXHostReadEfbColor(100, 50);
    EXPECT_EQ(100, c.r);
    EXPECT_EQ(50, c.g);
}
