// Pictures drawn on several threads equal the one-thread picture, in the
// cases the hand-over between the drawing thread and the workers could get
// wrong: batches handed over while drawing goes on, state changes between
// the pieces of a draw, draws ending at piece and band boundaries, and many
// pieces drawing over one pixel.
#include "GXTestUtil.h"
#include "platform/gx/GXRaster.h"

#include <functional>
#include <random>

using namespace gxtest;

namespace {

struct Vertex {
    f32 x, y, d;
    u32 rgba;
};

void Draw(GXPrimitive prim, const std::vector<Vertex>& vs) {
    GXBegin(prim, GX_VTXFMT0, u16(vs.size()));
    for (const Vertex& v : vs) {
        GXPosition3f32(v.x, v.y, v.d - 1.0f);
        GXColor1u32(v.rgba);
    }
    GXEnd();
}

// n random triangles of up to size pixels inside (x, y, w, h), in one draw.
std::vector<Vertex> RandomTriangles(std::mt19937& rng, u32 n, f32 x, f32 y, f32 w, f32 h, f32 size) {
    std::uniform_real_distribution<f32> px(x, x + w), py(y, y + h), off(-size, size), depth(0, 1);
    std::uniform_int_distribution<u32> col(0, 0xFFFFFFFF);
    std::vector<Vertex> vs;
    for (u32 i = 0; i < n; ++i) {
        const f32 cx = px(rng), cy = py(rng), d = depth(rng);
        const u32 c = col(rng);
        for (int k = 0; k < 3; ++k) vs.push_back({cx + off(rng), cy + off(rng), d, c});
    }
    return vs;
}

std::vector<Vertex> Quad(f32 x, f32 y, f32 w, f32 h, u32 rgba, f32 d = 0.5f) {
    return {{x, y, d, rgba}, {x + w, y, d, rgba}, {x + w, y + h, d, rgba}, {x, y + h, d, rgba}};
}

struct Picture {
    std::vector<u32> color, depth;
};

// The whole frame buffer after scene, drawn with the given worker threads.
Picture Render(u32 workers, const std::function<void()>& scene) {
    SetUpPixelSpace();
    GXHostSetWorkerCount(workers);
    ClearEfb({10, 20, 30, 40}, 0x800000);
    scene();
    Picture p;
    for (u32 y = 0; y < GXHostEfbHeight(); ++y) {
        for (u32 x = 0; x < GXHostEfbWidth(); ++x) {
            const GXColor c = GXHostReadEfbColor(x, y);
            p.color.push_back(u32(c.r) << 24 | u32(c.g) << 16 | u32(c.b) << 8 | c.a);
            p.depth.push_back(GXHostReadEfbDepth(x, y));
        }
    }
    GXHostSetWorkerCount(1);
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
    return p;
}

// Draws scene on 1, 3 and 8 threads and expects the same pixels; returns the one-thread picture.
Picture ExpectSameOnAllThreadCounts(const std::function<void()>& scene) {
    const Picture one = Render(1, scene);
    for (const u32 workers : {3u, 8u}) {
        const Picture many = Render(workers, scene);
        for (size_t i = 0; i < one.color.size(); ++i) {
            const u32 x = u32(i % GXHostEfbWidth()), y = u32(i / GXHostEfbWidth());
            if (one.color[i] != many.color[i] || one.depth[i] != many.depth[i]) {
                ADD_FAILURE() << workers << " threads differ at " << x << "," << y << ": colour " << std::hex
                              << many.color[i] << " / " << one.color[i] << ", depth " << many.depth[i] << " / "
                              << one.depth[i];
                return one;
            }
        }
    }
    return one;
}

u32 At(const Picture& p, u32 x, u32 y) { return p.color[y * GXHostEfbWidth() + x]; }

constexpr f32 kB = f32(gxi::Rasterizer::kBandRows);

}  // namespace

TEST(GXThreadingTest, BatchesHandedOverWhileDrawingGoesOn) {
    ExpectSameOnAllThreadCounts([] {
        std::mt19937 rng(11);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        for (int round = 0; round < 4; ++round) {
            // Many small triangles (handed over by count) ...
            Draw(GX_TRIANGLES, RandomTriangles(rng, 700, 0, 0, 640, 480, 12));
            // ... screen-sized ones (handed over by pixels) drawn one at a time ...
            for (int k = 0; k < 6; ++k) {
                Draw(GX_QUADS, Quad(f32(k * 7), f32(round * 5), 600, 440, 0x80406080u + u32(k) * 0x10203000u,
                                    0.3f + 0.05f * f32(k)));
            }
            // ... draws set up on a few threads while the others still draw
            // the last batch ...
            for (const u32 n : {130u, 300u, 20u}) Draw(GX_TRIANGLES, RandomTriangles(rng, n, 0, 0, 640, 480, 20));
            // ... and single triangles while the workers still draw the last batch.
            for (int k = 0; k < 40; ++k) Draw(GX_TRIANGLES, RandomTriangles(rng, 1, 0, 0, 640, 480, 60));
        }
    });
}

TEST(GXThreadingTest, StateChangesBetweenChunks) {
    ExpectSameOnAllThreadCounts([] {
        std::mt19937 rng(5);
        const u32 sizes[] = {1, 64, 128, 129, 300, 1000};  // about the one- and two-thread limits
        for (int round = 0; round < 12; ++round) {
            const u32 n = sizes[round % 6];
            // Each draw has its own blending, depth, combiner and scissor.
            if (round % 2) GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
            else GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR);
            GXSetZMode(round % 3 != 0, round % 4 ? GX_LEQUAL : GX_GREATER, round % 5 != 0);
            GXSetTevOp(GX_TEVSTAGE0, round % 3 ? GX_PASSCLR : GX_REPLACE);
            GXSetScissor(u32(round * 11), u32(round * 7), 500, 400);
            Draw(GX_TRIANGLES, RandomTriangles(rng, n, 0, 0, 640, 480, 40));
            // Strips and fans share vertices between chunks.
            std::vector<Vertex> strip = RandomTriangles(rng, 70, 100, 100, 300, 200, 30);
            Draw(round % 2 ? GX_TRIANGLESTRIP : GX_TRIANGLEFAN, strip);
        }
    });
}

TEST(GXThreadingTest, DrawsEndingAtChunkAndBandBoundaries) {
    const Picture one = ExpectSameOnAllThreadCounts([] {
        // Whole numbers of 32-triangle chunks: a run of 2 x 8 pixel quads per draw.
        const u32 quadCounts[] = {16, 32, 48, 64, 256};
        f32 y = 0;
        for (const u32 quads : quadCounts) {
            std::vector<Vertex> vs;
            for (u32 q = 0; q < quads; ++q) {
                for (const Vertex& v : Quad(f32(q % 64) * 10, y + f32(q / 64) * 16, 8, 16, 0xFF0000FFu + q * 0x100u)) {
                    vs.push_back(v);
                }
            }
            Draw(GX_QUADS, vs);
            y += 16 * f32((quads + 63) / 64);
        }
        // Rectangles that end on, just before and just past a band's last row.
        const f32 edges[][2] = {{13 * kB, 14 * kB}, {14 * kB, 15 * kB - 1}, {16 * kB, 17 * kB + 1},
                                {18 * kB - 1, 18 * kB}, {480 - kB, 480}};
        std::vector<Vertex> rects;
        for (const auto& e : edges) {
            for (u32 x = 0; x < 40; ++x) {
                for (const Vertex& v : Quad(f32(x) * 16, e[0], 15, e[1] - e[0], 0x00FF00FFu | x << 8)) rects.push_back(v);
            }
        }
        Draw(GX_QUADS, rects);
    });
    // A rectangle's rows are its top row up to the row before its bottom edge.
    const u32 b = u32(kB);
    EXPECT_EQ(0x00FF00FFu, At(one, 0, 13 * b));
    EXPECT_EQ(0x00FF00FFu, At(one, 0, 14 * b - 1));
    EXPECT_EQ(0x00FF00FFu, At(one, 0, 18 * b - 1));
    EXPECT_EQ(0x0A141EFFu, At(one, 0, 18 * b));  // the clear colour (no alpha in RGB8)
    EXPECT_EQ(0x00FF00FFu | 39 << 8, At(one, 39 * 16, 479));
}

TEST(GXThreadingTest, ManyChunksOverOnePixelDrawInOrder) {
    const u32 kTris = 3000;
    const Picture one = ExpectSameOnAllThreadCounts([] {
        // Every triangle covers (300, 200); later ones cover earlier ones.
        std::mt19937 rng(9);
        std::uniform_real_distribution<f32> off(5, 40);
        std::vector<Vertex> vs;
        for (u32 i = 0; i < kTris; ++i) {
            const u32 c = 0x000000FFu | (i + 1) << 8;
            vs.push_back({300 - off(rng), 200 - off(rng), 0.5f, c});
            vs.push_back({300 + off(rng), 200 - off(rng), 0.5f, c});
            vs.push_back({300, 200 + off(rng), 0.5f, c});
        }
        Draw(GX_TRIANGLES, vs);
        // The same again, blended: the result depends on the order.
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        for (Vertex& v : vs) {
            v.x += 100;
            v.rgba = (v.rgba & 0x00FFFF00u) << 8 | 0x60;
        }
        Draw(GX_TRIANGLES, vs);
    });
    EXPECT_EQ(0x000000FFu | kTris << 8, At(one, 300, 200));
}
