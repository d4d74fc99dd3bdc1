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

    gHostMemNewBytes = 0;
    gHostMemCounting = true;
    DrawTexturedRect(obj, 0, 0, 640, 480, 0, 0, 1, 0.9375f);
    GXDrawDone();
    gHostMemCounting = false;

    // The decoded copy alone is 640 x 512 x 4 bytes twice over; what is left
    // is bookkeeping of a few small objects.
    EXPECT_LT(gHostMemNewBytes.load(), 64u * 1024u);
    const GXColor c = GXHostReadEfbColor(100, 50);
    EXPECT_EQ(100, c.r);
    EXPECT_EQ(50, c.g);
}

// Each draw after a change of state records the state for the batch (about
// 5 KB). Draws whose triangles all fall outside the screen add no triangles,
// so the batch is not handed over before the frame ends and their states
// pile up: in the program a level of 2,000 birds, most of them out of view,
// took more than 8 MB of the default heap in one frame and ended the workout.
TEST(GXHostMemoryTest, StatesOfDrawsOutsideTheScreenTakeNothingFromOperatorNew) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 255});
    gHostMemNewBytes = 0;
    gHostMemCounting = true;
    for (u32 i = 0; i < 2000; ++i) {
        GXSetAlphaCompare(GX_GEQUAL, u8(i), GX_AOP_AND, GX_ALWAYS, 0);
        Triangle(-300, 10, -200, 10, -250, 60, Rgba(255, 0, 0, 255));
    }
    // Then one in view, drawn with the last state.
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    Triangle(10, 10, 110, 10, 60, 60, Rgba(0, 255, 0, 255));
    GXDrawDone();
    gHostMemCounting = false;

    EXPECT_LT(gHostMemNewBytes.load(), 64u * 1024u);
    const GXColor c = GXHostReadEfbColor(60, 20);
    EXPECT_EQ(0, c.r);
    EXPECT_EQ(255, c.g);
}
