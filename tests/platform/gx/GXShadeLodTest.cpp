// Mipmapped texturing on the fast pixel path, a group of pixels at a time,
// must give the general path's pixels to the bit: a floor receding from
// magnified texels near the eye to the smallest levels far off, under every
// filter, bias, level clamp, wrap mode and projected coordinates, drawn with
// the general path, the narrow fast path and every wide one.
#include "platform/gx/GXGlobal.h"
#include "platform/gx/GXLodLog2.h"
#include "platform/gx/GXRaster.h"
#include "platform/gx/GXShadeWidth.h"
#include "GXTestUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr u32 kSide = 96;  // the scene's viewport, kSide x kSide pixels
constexpr u32 kClear = 0x04030201;

u32 Pick(std::mt19937& rng, u32 n) { return u32(rng() % n); }

struct Frame {
    std::vector<u32> color;
    bool lod = false;  // the stage took the fast path sampled by its level of detail
};

struct Scene {
    u16 w, h;
    GXTexFilter minFilter, magFilter;
    GXTexWrapMode wrapS, wrapT;
    f32 minLod, maxLod, bias;
    bool projected;
};

Scene MakeScene(u32 seed) {
    std::mt19937 rng(seed);
    const u16 sizes[5][2] = {{8, 8}, {32, 32}, {16, 4}, {4, 64}, {12, 8}};
    const u32 si = Pick(rng, 5);
    Scene sc{};
    sc.w = sizes[si][0];
    sc.h = sizes[si][1];
    sc.minFilter = GXTexFilter(seed % 6);  // every filter in turn
    sc.magFilter = Pick(rng, 2) ? GX_LINEAR : GX_NEAR;
    sc.wrapS = GXTexWrapMode(Pick(rng, 3));
    sc.wrapT = GXTexWrapMode(Pick(rng, 3));
    std::uniform_real_distribution<f32> lod(0.0f, 4.0f), bias(-3.0f, 3.0f);
    sc.minLod = Pick(rng, 2) ? lod(rng) : 0.0f;
    sc.maxLod = Pick(rng, 2) ? lod(rng) : 10.0f;
    sc.bias = Pick(rng, 3) ? bias(rng) : 0.0f;
    sc.projected = Pick(rng, 2) != 0;
    return sc;
}

Frame Draw(u32 seed, const Scene& sc) {
    std::mt19937 rng(seed * 7919 + 3);
    gxtest::SetUpPixelSpace();
    gxtest::ClearEfb(GXColor{1, 2, 3, 4}, 0xFFFFFF);  // kClear
    GXSetViewport(0, 0, f32(kSide), f32(kSide), 0, 1);
    GXSetScissor(0, 0, kSide, kSide);

    static std::vector<u8> tex;
    tex.assign(GXGetTexBufferSize(sc.w, sc.h, GX_TF_RGBA8, GX_TRUE, 10), 0);
    for (u8& b : tex) b = u8(rng());
    GXTexObj obj;
    GXInitTexObj(&obj, tex.data(), sc.w, sc.h, GX_TF_RGBA8, sc.wrapS, sc.wrapT, GX_TRUE);
    GXInitTexObjLOD(&obj, sc.minFilter, sc.magFilter, sc.minLod, sc.maxLod, sc.bias, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXInvalidateTexAll();

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    if (sc.projected) {
        // q from s and t, so that it varies across each triangle.
        std::uniform_real_distribution<f32> qk(-0.05f, 0.05f);
        Mtx m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {qk(rng), qk(rng), 1, 0}};
        GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX3x4);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX0);
    } else {
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    }
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    Mtx44 p = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.1f / 99.9f, -0.1f * 100 / 99.9f}, {0, 0, -1, 0}};
    GXSetProjection(p, GX_PERSPECTIVE);

    // A floor from just below the eye to far off, its texture repeated many
    // times: texels are magnified at the bottom of the view and every level
    // is read towards the top. Coordinates start negative for the wraps.
    std::uniform_real_distribution<f32> jitter(-0.3f, 0.3f), origin(-3.0f, 1.0f);
    const f32 s0 = origin(rng), t0 = origin(rng), reps = 2.0f + 6.0f * f32(Pick(rng, 4));
    const f32 x = 1.2f + jitter(rng), y = -0.4f + 0.1f * jitter(rng), nearZ = -0.5f, farZ = -60.0f;
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6 + 3 * 8);
    const f32 quad[6][3] = {{-x, y, nearZ}, {x, y, nearZ}, {x, y + jitter(rng), farZ},
                            {-x, y, nearZ}, {x, y, farZ}, {-x, y + jitter(rng), farZ}};
    for (const auto& v : quad) {
        GXPosition3f32(v[0], v[1], v[2]);
        GXTexCoord2f32(s0 + (v[0] + x) / (2 * x) * reps * 0.25f, t0 + (v[2] - nearZ) / (farZ - nearZ) * reps * 4);
    }
    // Small random triangles in front, minified or magnified each.
    std::uniform_real_distribution<f32> pos(-0.8f, 0.8f), st(-4.0f, 4.0f), d(0.6f, 3.0f);
    for (u32 i = 0; i < 3 * 8; ++i) {
        const f32 z = d(rng);
        GXPosition3f32(pos(rng) * z, pos(rng) * z, -z);
        GXTexCoord2f32(st(rng), st(rng));
    }
    GXEnd();

    Frame f;
    gxi::RasterState probe = gxi::Ctx().rs;
    gxi::Rasterizer::WorkOut(probe);
    f.lod = probe.fast.on && probe.fast.stages[0].lod;
    for (u32 yy = 0; yy < kSide; ++yy) {
        for (u32 xx = 0; xx < kSide; ++xx) {
            const GXColor c = GXHostReadEfbColor(xx, yy);
            f.color.push_back(u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24);
        }
    }
    return f;
}

void ExpectSame(u32 seed, const Frame& a, const Frame& b, const char* what) {
    u32 diffs = 0;
    for (size_t i = 0; i < a.color.size() && diffs < 3; ++i) {
        if (a.color[i] != b.color[i]) {
            ++diffs;
            ADD_FAILURE() << what << ", seed " << seed << " pixel (" << i % kSide << ", " << i / kSide << "): "
                          << std::hex << a.color[i] << " against " << b.color[i];
        }
    }
}

TEST(GXShadeLodTest, MipmappedFloorsGiveTheGeneralPathsPixelsAtEveryWidth) {
    const bool wide = gxi::WideShading();
    const gxi::ShadeWidth widest = gxi::ShadeWidthInUse();
    u32 lodScenes = 0, drawnScenes = 0;
    for (u32 seed = 1; seed <= 120; ++seed) {
        const Scene sc = MakeScene(seed);
        gxi::SetFastPixelPath(false);
        const Frame general = Draw(seed, sc);
        gxi::SetFastPixelPath(true);
        gxi::SetWideShading(false);
        const Frame narrow = Draw(seed, sc);
        gxi::SetWideShading(true);
        lodScenes += narrow.lod ? 1 : 0;
        drawnScenes += std::count(general.color.begin(), general.color.end(), kClear) < 6000 ? 1 : 0;
        ExpectSame(seed, general, narrow, "general against narrow");
        for (u32 w = gxi::kShade256; wide && w <= widest; ++w) {
            gxi::SetMaxShadeWidth(gxi::ShadeWidth(w));
            const Frame f = Draw(seed, sc);
            ExpectSame(seed, general, f, w == gxi::kShade256 ? "general against AVX2" : "general against AVX-512");
        }
        gxi::SetMaxShadeWidth(gxi::kShade512);
    }
    gxi::SetFastPixelPath(true);
    // Point and bilinear minification with the same magnification need no level of detail.
    EXPECT_GE(lodScenes, 100u);
    EXPECT_GE(drawnScenes, 110u);
}

// Flat (orthographic) quads, as the letterbox and full-screen copies draw
// them, axis-aligned or turned: their level of detail is one value, so the
// fast path picks their level once per triangle. Scales from magnified to
// past the last level, every filter, wrap and projected coordinates (q
// flat), against the general path at every width.
Frame DrawFlat(u32 seed, const Scene& sc, f32 texelsPerPixel, bool turned) {
    std::mt19937 rng(seed * 104723 + 9);
    gxtest::SetUpPixelSpace();
    gxtest::ClearEfb(GXColor{1, 2, 3, 4}, 0xFFFFFF);  // kClear
    GXSetScissor(0, 0, kSide, kSide);
    static std::vector<u8> tex;
    tex.assign(GXGetTexBufferSize(sc.w, sc.h, GX_TF_RGBA8, GX_TRUE, 10), 0);
    for (u8& b : tex) b = u8(rng());
    GXTexObj obj;
    GXInitTexObj(&obj, tex.data(), sc.w, sc.h, GX_TF_RGBA8, sc.wrapS, sc.wrapT, GX_TRUE);
    GXInitTexObjLOD(&obj, sc.minFilter, sc.magFilter, sc.minLod, sc.maxLod, sc.bias, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXInvalidateTexAll();
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    if (sc.projected) {
        Mtx m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};  // q = 1 everywhere
        GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX3x4);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX0);
    } else {
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    }
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    // Corners of a kSide square (turned: a diamond inside it), coordinates
    // from a random origin across texelsPerPixel texels a pixel.
    std::uniform_real_distribution<f32> origin(-2.0f, 1.0f);
    const f32 s0 = origin(rng), t0 = origin(rng);
    const f32 ds = texelsPerPixel * f32(kSide) / f32(sc.w), dt = texelsPerPixel * f32(kSide) / f32(sc.h);
    const f32 k = f32(kSide), h = k / 2;
    const f32 corners[4][2] = {{0, 0}, {k, 0}, {k, k}, {0, k}};
    const f32 diamond[4][2] = {{h, 0}, {k, h}, {h, k}, {0, h}};
    const f32 st[4][2] = {{s0, t0}, {s0 + ds, t0}, {s0 + ds, t0 + dt}, {s0, t0 + dt}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (u32 i = 0; i < 4; ++i) {
        const f32* c = turned ? diamond[i] : corners[i];
        GXPosition3f32(c[0], c[1], -0.5f);
        GXTexCoord2f32(st[i][0], st[i][1]);
    }
    GXEnd();
    Frame f;
    gxi::RasterState probe = gxi::Ctx().rs;
    gxi::Rasterizer::WorkOut(probe);
    f.lod = probe.fast.on && probe.fast.stages[0].lod;
    for (u32 yy = 0; yy < kSide; ++yy) {
        for (u32 xx = 0; xx < kSide; ++xx) {
            const GXColor c = GXHostReadEfbColor(xx, yy);
            f.color.push_back(u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24);
        }
    }
    return f;
}

TEST(GXShadeLodTest, FlatQuadsGiveTheGeneralPathsPixelsAtEveryWidth) {
    const bool wide = gxi::WideShading();
    const gxi::ShadeWidth widest = gxi::ShadeWidthInUse();
    // Texels a pixel: magnified, one, levels 1 and 2 exactly, between levels, past the last.
    const f32 scales[] = {0.3f, 1.0f, 2.0f, 4.0f, 2.7f, 40.0f};
    u32 lodScenes = 0;
    for (u32 seed = 1; seed <= 36; ++seed) {
        const Scene sc = MakeScene(seed);
        const f32 scale = scales[seed % 6];
        const bool turned = seed % 4 == 3;
        gxi::SetFastPixelPath(false);
        const Frame general = DrawFlat(seed, sc, scale, turned);
        gxi::SetFastPixelPath(true);
        gxi::SetWideShading(false);
        const Frame narrow = DrawFlat(seed, sc, scale, turned);
        gxi::SetWideShading(true);
        lodScenes += narrow.lod ? 1 : 0;
        ExpectSame(seed, general, narrow, "general against narrow");
        for (u32 w = gxi::kShade256; wide && w <= widest; ++w) {
            gxi::SetMaxShadeWidth(gxi::ShadeWidth(w));
            const Frame f = DrawFlat(seed, sc, scale, turned);
            ExpectSame(seed, general, f, w == gxi::kShade256 ? "general against AVX2" : "general against AVX-512");
        }
        gxi::SetMaxShadeWidth(gxi::kShade512);
    }
    gxi::SetFastPixelPath(true);
    EXPECT_GE(lodScenes, 25u);
}

// The level a flat triangle's stage is planned to read, worked out by hand:
// a 32 x 32 mipmapped texture at 4 texels a pixel has rho 4, level of
// detail 2, so level 2 (8 x 8); at 3 texels a pixel (lod 1.58) trilinear
// filtering blends two levels and stays per pixel, nearest-mip takes level
// 2; once 1 / w varies across the triangle nothing is planned.
TEST(GXShadeLodTest, AFlatTrianglesLevelIsPickedOnce) {
    static std::vector<u8> tex(GXGetTexBufferSize(32, 32, GX_TF_RGBA8, GX_TRUE, 10), 0x55);
    struct Case {
        f32 texelsPerPixel;
        GXTexFilter minFilter;
        f32 invWSlope;  // A of the 1 / w plane
        bool planned;
        s32 width;      // of the level read, when planned
        u8 linear;
    };
    const Case cases[] = {
        {4.0f, GX_LIN_MIP_LIN, 0.0f, true, 8, 1},    {4.0f, GX_NEAR_MIP_NEAR, 0.0f, true, 8, 0},
        {3.0f, GX_LIN_MIP_LIN, 0.0f, false, 0, 0},   {3.0f, GX_NEAR_MIP_NEAR, 0.0f, true, 8, 0},
        {3.0f, GX_LIN_MIP_NEAR, 0.0f, true, 8, 1},   {0.5f, GX_LIN_MIP_LIN, 0.0f, true, 32, 0},
        {64.0f, GX_LIN_MIP_LIN, 0.0f, true, 1, 1},   {4.0f, GX_LIN_MIP_LIN, 1e-3f, false, 0, 0},
    };
    for (const Case& c : cases) {
        gxtest::SetUpPixelSpace();
        GXTexObj obj;
        GXInitTexObj(&obj, tex.data(), 32, 32, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_TRUE);
        GXInitTexObjLOD(&obj, c.minFilter, GX_NEAR, 0.0f, 10.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        gxtest::DrawTexturedRect(obj, 0, 0, 8, 8, 0, 0, 1, 1);
        gxi::RasterState s = gxi::Ctx().rs;
        gxi::Rasterizer::WorkOut(s);
        ASSERT_TRUE(s.fast.on && s.fast.stages[0].lod);
        // Planes: 1 / w (C = 1), then s and t rising texelsPerPixel / 32 a pixel.
        f32 planes[2 * gxi::kPlaneGroup] = {};
        planes[0] = c.invWSlope;
        planes[8] = 1.0f;
        f32* st = planes + gxi::kPlaneGroup;
        st[0] = c.texelsPerPixel / 32.0f;  // s along x
        st[5] = c.texelsPerPixel / 32.0f;  // t along y
        st[10] = 1.0f;
        gxi::Rasterizer::Tri t{};
        t.minX = t.minY = 0;
        t.maxX = t.maxY = 7;
        gxi::FastPlan out{};
        const bool planned = gxi::PlanConstantLod(t, s, planes, out);
        EXPECT_EQ(planned, c.planned) << c.texelsPerPixel << " " << c.minFilter;
        if (!planned || !c.planned) continue;
        EXPECT_EQ(out.stages[0].lod, 0);
        EXPECT_EQ(out.stages[0].texW, c.width) << c.texelsPerPixel << " " << c.minFilter;
        EXPECT_EQ(out.stages[0].linear, c.linear) << c.texelsPerPixel << " " << c.minFilter;
        EXPECT_TRUE(out.planeGroups & (1u << out.stages[0].texGroup));
    }
}

// The level of detail's own log2: exact at powers of two (which the mip
// selection tests' hand-worked answers sit on), subnormals and infinity
// included, and within a few units in the last place in between.
TEST(GXShadeLodTest, LodLog2IsExactAtPowersOfTwoAndCloseElsewhere) {
    const struct { f32 x, log2; } exact[] = {
        {1.0f, 0.0f}, {2.0f, 1.0f}, {8.0f, 3.0f}, {0.25f, -2.0f}, {1024.0f, 10.0f},
        {std::ldexp(1.0f, -126), -126.0f}, {std::ldexp(1.0f, -140), -140.0f}, {std::ldexp(1.0f, 100), 100.0f},
    };
    for (const auto& c : exact) EXPECT_EQ(gxi::LodLog2(c.x), c.log2) << c.x;
    EXPECT_EQ(gxi::LodLog2(std::numeric_limits<f32>::infinity()), std::numeric_limits<f32>::infinity());
    EXPECT_NEAR(gxi::LodLog2(1.41421354f), 0.5f, 1e-6f);  // either side of the mantissa fold
    EXPECT_NEAR(gxi::LodLog2(1.41421366f), 0.5f, 1e-6f);
    for (f32 x = 1e-3f; x < 1e6f; x *= 1.0137f) {
        const f32 want = std::log2(x);
        EXPECT_NEAR(gxi::LodLog2(x), want, 4 * std::numeric_limits<f32>::epsilon() * std::max(1.0f, std::fabs(want))) << x;
    }
}

}  // namespace
