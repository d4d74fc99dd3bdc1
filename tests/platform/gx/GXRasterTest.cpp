// Coverage, depth, culling and scissor of the software rasteriser.
#include "GXTestUtil.h"

#include <cstring>
#include <random>

using namespace gxtest;

namespace {

// Any red counts as drawn, so callers must clear red to 0 and draw with red above 0.
bool Covered(u32 x, u32 y) { return GXHostReadEfbColor(x, y).r != 0; }

}  // namespace

// A pixel whose centre lies exactly on an edge belongs to the triangle only if that edge is a top
// or left one. The diagonal here is x + y = 5, which runs through the centres of pixels with x + y
// = 4, such as (1, 3) and (2, 2); being a right edge, it gives them up.
TEST(GXRasterTest, EdgesThroughPixelCentresFollowTheTopLeftRule) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    // Upper-left triangle: its top and left edges run through pixel centres.
    Triangle(0.5f, 0.5f, 4.5f, 0.5f, 0.5f, 4.5f, Rgba(255, 0, 0, 255));
    struct Case { u32 x, y; bool covered; };
    const Case cases[] = {
        {0, 0, true},  {3, 0, true},  {0, 3, true},  {2, 1, true},   // top and left edges belong
        {4, 0, false}, {0, 4, false}, {1, 3, false}, {2, 2, false},  // on the diagonal: right edge
        {5, 0, false}, {0, 5, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.covered, Covered(c.x, c.y)) << c.x << "," << c.y;
}

TEST(GXRasterTest, BottomAndRightEdgesDoNotOwnTheirPixels) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    // The other half of the same square, sharing the diagonal of the triangle in the test above.
    // Pixels (1, 3) and (2, 2), refused there, must be taken here, so that two triangles meeting
    // along an edge leave no gap and no overlap. (1, 2) lies beyond the diagonal.
    Triangle(4.5f, 4.5f, 0.5f, 4.5f, 4.5f, 0.5f, Rgba(255, 0, 0, 255));
    struct Case { u32 x, y; bool covered; };
    const Case cases[] = {
        {3, 3, true}, {1, 3, true}, {3, 1, true}, {2, 2, true},   // diagonal is a left edge here
        {4, 4, false}, {2, 4, false}, {4, 2, false}, {1, 2, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.covered, Covered(c.x, c.y)) << c.x << "," << c.y;
}

TEST(GXRasterTest, TrianglesSharingAnEdgeCoverEachPixelOnce) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    // Additive blending turns red into a count of draws: 0 for none, 60 for one, 120 for two. Even
    // all four triangles on one pixel make 240, below the 255 where the count would saturate.
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    // A fan of triangles around an off-grid centre, and a quad split along its diagonal.
    const f32 cx = 20.3f, cy = 20.7f;
    const f32 ring[][2] = {{10, 10}, {31.5f, 9.25f}, {32, 31}, {9.5f, 30.5f}};
    for (int i = 0; i < 4; ++i) {
        // Wraps the last triangle back to the first corner, which closes the ring.
        const int j = (i + 1) % 4;
        Triangle(cx, cy, ring[i][0], ring[i][1], ring[j][0], ring[j][1], Rgba(60, 0, 0, 255));
    }
    for (u32 y = 0; y < 40; ++y) {
        for (u32 x = 0; x < 40; ++x) {
            const u8 r = GXHostReadEfbColor(x, y).r;
            // 0 is accepted because the 40 x 40 area reaches past the ring on every side.
            ASSERT_TRUE(r == 0 || r == 60) << "pixel " << x << "," << y << " drawn " << r / 60.0 << " times";
        }
    }
    // These two pixels must be drawn: (20, 20) sits beside the fan's centre, and the centre of
    // (10, 10) is about 0.02 off the edge shared by the first and last triangles.
    EXPECT_EQ(60, GXHostReadEfbColor(20, 20).r);
    EXPECT_EQ(60, GXHostReadEfbColor(10, 10).r);
}

TEST(GXRasterTest, DepthTestKeepsTheNearestWhateverTheOrder) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    Rect(0, 0, 10, 10, Rgba(0, 255, 0, 255), 0.25f);   // near first
    Rect(0, 0, 10, 10, Rgba(255, 0, 0, 255), 0.75f);   // far: hidden
    Rect(20, 0, 10, 10, Rgba(255, 0, 0, 255), 0.75f);  // far first
    Rect(20, 0, 10, 10, Rgba(0, 255, 0, 255), 0.25f);  // near: drawn over
    EXPECT_RGB(GXHostReadEfbColor(5, 5), 0, 255, 0);
    EXPECT_RGB(GXHostReadEfbColor(25, 5), 0, 255, 0);
    EXPECT_NEAR(0.25 * 0xFFFFFF, f64(GXHostReadEfbDepth(5, 5)), 2.0);
    // Column 15 lies in the gap between the rectangles, which span 0 to 10 and 20 to 30, so it
    // keeps the cleared depth.
    EXPECT_EQ(0xFFFFFFu, GXHostReadEfbDepth(15, 5));
}

TEST(GXRasterTest, DepthFunctionsAndUpdate) {
    struct Case { GXCompare func; f32 depth; bool drawn; };
    const Case cases[] = {
        {GX_NEVER, 0.5f, false},  {GX_ALWAYS, 0.9f, true},  {GX_LESS, 0.5f, false},
        {GX_LEQUAL, 0.5f, true},  {GX_EQUAL, 0.5f, true},   {GX_EQUAL, 0.4f, false},
        {GX_GREATER, 0.6f, true}, {GX_GREATER, 0.5f, false}, {GX_GEQUAL, 0.5f, true},
        {GX_NEQUAL, 0.5f, false}, {GX_NEQUAL, 0.2f, true},
    };
    for (const Case& c : cases) {
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 0});
        // ALWAYS lays down the reference depth whatever the clear left there.
        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
        Rect(0, 0, 4, 4, Rgba(0, 0, 255, 255), 0.5f);
        // Update is off, so even a pixel that passes, such as ALWAYS at 0.9, must leave the stored
        // 0.5 alone.
        GXSetZMode(GX_TRUE, c.func, GX_FALSE);
        Rect(0, 0, 4, 4, Rgba(255, 0, 0, 255), c.depth);
        EXPECT_EQ(c.drawn, GXHostReadEfbColor(1, 1).r == 255) << "func " << c.func << " depth " << c.depth;
        EXPECT_NEAR(0.5 * 0xFFFFFF, f64(GXHostReadEfbDepth(1, 1)), 2.0) << "update off keeps the depth";
    }
}

TEST(GXRasterTest, CullModesByWinding) {
    struct Case { GXCullMode mode; bool clockwiseDrawn, counterDrawn; };
    const Case cases[] = {
        {GX_CULL_NONE, true, true},
        {GX_CULL_BACK, true, false},
        {GX_CULL_FRONT, false, true},
        {GX_CULL_ALL, false, false},
    };
    for (const Case& c : cases) {
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 0});
        GXSetCullMode(c.mode);
        Triangle(0, 0, 10, 0, 0, 10, Rgba(255, 0, 0, 255));      // clockwise on screen: front
        Triangle(20, 0, 20, 10, 30, 0, Rgba(255, 0, 0, 255));    // counter-clockwise: back
        // Each probe lies well inside its own triangle, and the two triangles don't overlap, so
        // one winding can't answer for the other.
        EXPECT_EQ(c.clockwiseDrawn, Covered(2, 2)) << "mode " << c.mode;
        EXPECT_EQ(c.counterDrawn, Covered(22, 2)) << "mode " << c.mode;
    }
}

TEST(GXRasterTest, ScissorLimitsDrawing) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    // Left, top, width, height: columns 10 to 14 and rows 20 to 25 are open, with 10 + 5 = 15 and
    // 20 + 6 = 26 the first ones shut.
    GXSetScissor(10, 20, 5, 6);
    Rect(0, 0, 100, 100, Rgba(255, 0, 0, 255));
    EXPECT_TRUE(Covered(10, 20));
    EXPECT_TRUE(Covered(14, 25));
    EXPECT_FALSE(Covered(9, 20));
    EXPECT_FALSE(Covered(15, 20));
    EXPECT_FALSE(Covered(10, 19));
    EXPECT_FALSE(Covered(10, 26));
}

TEST(GXRasterTest, ColorInterpolatesAcrossTheTriangle) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(0, 0, -0.5f); GXColor1u32(Rgba(0, 0, 0, 255));
    GXPosition3f32(256, 0, -0.5f); GXColor1u32(Rgba(255, 0, 0, 255));
    GXPosition3f32(256, 4, -0.5f); GXColor1u32(Rgba(255, 0, 0, 255));
    GXPosition3f32(0, 4, -0.5f); GXColor1u32(Rgba(0, 0, 0, 255));
    GXEnd();
    // Pixel x has its centre at x + 0.5: red = 255 * (x + 0.5) / 256.
    EXPECT_EQ(0, GXHostReadEfbColor(0, 1).r);
    // 255 * 128.5 / 256 is 127.998, so this needs rounding to nearest; cutting off the fraction
    // would give 127.
    EXPECT_EQ(128, GXHostReadEfbColor(128, 1).r);
    EXPECT_EQ(255, GXHostReadEfbColor(255, 1).r);  // 254.5 rounds up
}

TEST(GXRasterTest, TrianglesBehindTheEyeAreClippedNotWrapped) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    // Perspective: eye looks along -z; a triangle crossing the eye plane.
    Mtx44 p = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.1f / 9.9f, -0.1f * 10 / 9.9f}, {0, 0, -1, 0}};
    // Near 0.1, far 10. Clip w is -z, so a vertex behind the eye gets a negative w.
    GXSetProjection(p, GX_PERSPECTIVE);
    Mtx id = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(-1, -1, -2); GXColor1u32(Rgba(255, 0, 0, 255));
    // Behind the eye, w = -2. Divided without clipping, this corner would flip to (-0.5, 0.5), on
    // the wrong side of the screen.
    GXPosition3f32(1, -1, 2); GXColor1u32(Rgba(255, 0, 0, 255));
    GXPosition3f32(0, 1, -2); GXColor1u32(Rgba(255, 0, 0, 255));
    GXEnd();
    EXPECT_EQ(0u, GXHostGetError());
    // Only the part in front of the near plane is drawn: the centre of the screen is.
    EXPECT_TRUE(Covered(320, 250));
    // The cuts at the near plane, where w = 0.1, land at (4.75, 0.5) and (-0.5, -10) after the
    // divide. The visible part therefore opens to the right and downwards, and the upper left
    // corner stays empty.
    EXPECT_FALSE(Covered(5, 5));
}

TEST(GXRasterTest, WorkerThreadsGiveTheSamePicture) {
    std::vector<GXColor> pictures[2];
    const u32 workers[2] = {1, 6};
    for (int run = 0; run < 2; ++run) {
        SetUpPixelSpace();
        GXHostSetWorkerCount(workers[run]);
        ClearEfb({0, 0, 0, 0});
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        // Blending over what is already there depends on the order of drawing, so workers that
        // finished triangles out of order would change the picture.
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        // Built anew with the same seed in each run, so both worker counts get the same 5000
        // triangles.
        std::mt19937 rng(3);
        std::uniform_real_distribution<f32> pos(0, 200), size(-15, 15), depth(0, 1);
        std::uniform_int_distribution<u32> col(0, 0xFFFFFFFF);
        // Enough triangles that batches are handed to the workers while more are set up.
        for (int i = 0; i < 5000; ++i) {
            const f32 x = pos(rng), y = pos(rng);
            Triangle(x, y, x + size(rng), y + size(rng), x + size(rng), y + size(rng), col(rng), depth(rng));
        }
        for (u32 y = 0; y < 200; ++y)
            for (u32 x = 0; x < 200; ++x) pictures[run].push_back(GXHostReadEfbColor(x, y));
    }
    // The worker count outlives the loop, so it is put back to 1 before the checks, which may
    // leave the test early.
    GXHostSetWorkerCount(1);
    // The loop below indexes both pictures by the first one's size, so it must not start unless
    // they match.
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    for (size_t i = 0; i < pictures[0].size(); ++i) {
        // All four channels are compared to the bit, and the first difference ends the test
        // instead of reporting up to 40000 pixels.
        ASSERT_EQ(0, std::memcmp(&pictures[0][i], &pictures[1][i], sizeof(GXColor))) << "pixel " << i;
    }
}
