// Large draws are decoded, transformed and clipped on the worker threads, and
// common vertex formats by a specialised decoder. Neither may change a pixel:
// the same primitives, drawn through direct and indexed data and with one or
// several threads, must give identical colour and depth buffers.
#include "GXTestUtil.h"

#include <random>

namespace {

// These tests draw seeded random geometry with different worker counts and compare what lands in
// the frame buffer, taking a one-thread run as the reference. Each drawing helper sets up its
// state from scratch, sets the worker count, draws, reads pixels back into vectors and puts the
// count back to 1. The first test also varies how vertices arrive, the second adds pixel counters
// and a state change between draws, and the last adds lighting, generated coordinates and an
// indirect stage. Equality alone would also hold for blank pictures, so each test first requires a
// minimum amount of drawing in its reference.
constexpr u32 kVerts = 600;  // per draw: well above what is drawn on one thread

// One vertex in host form. Draw turns it either into big-endian arrays or into immediate calls, so
// both routes start from the same values.
struct Vertex {
    f32 pos[3];
    u32 clr0;  // RGBA
    u8 clr1[3];
    f32 tex0[2];
    f32 tex1;
};

// Appends the most significant byte first, whatever the host's byte order: 0x11223344 goes in as
// 11 22 33 44. An RGBA colour therefore starts with its red byte.
void PutU32(std::vector<u8>& out, u32 v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(u8(v >> s));
}
// Copies the bit pattern rather than converting the value, so the float arrives exactly as the
// direct route sends it: 1.0f becomes 3F 80 00 00.
void PutF32(std::vector<u8>& out, f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}

// The same seed gives the same vertices, which lets a caller compare separate draws. The count of
// 600 divides into whole triangles (200) and whole quads (150).
std::vector<Vertex> MakeVertices(u32 seed) {
    std::mt19937 rng(seed);
    // Eye space in front of a 90-degree frustum, with some vertices behind the
    // near plane or far outside the guard band so that clipping runs too.
    std::uniform_real_distribution<f32> xy(-2.5f, 2.5f), z(-6.0f, -0.02f), st(-2.0f, 3.0f);
    std::vector<Vertex> v(kVerts);
    for (u32 i = 0; i < kVerts; ++i) {
        Vertex& p = v[i];
        p.pos[0] = xy(rng);
        p.pos[1] = xy(rng);
        // Eye space looks down -z, so 0.5 lies behind the eye; this hits vertices 5, 42, 79 and so
        // on. The random range ends at -0.02, nearer than the near plane at 0.1, so some of those
        // vertices need clipping as well.
        p.pos[2] = i % 37 == 5 ? 0.5f : z(rng);
        // Replaces the x already drawn from the generator, for vertices 7, 60, 113 and so on.
        // Triangles using them reach far past the side of the screen.
        if (i % 53 == 7) p.pos[0] = 60.0f;
        p.clr0 = u32(rng());
        p.clr1[0] = u8(rng()); p.clr1[1] = u8(rng()); p.clr1[2] = u8(rng());
        p.tex0[0] = st(rng);
        p.tex0[1] = st(rng);
        p.tex1 = st(rng);
    }
    return v;
}

struct Picture {
    std::vector<u32> color, depth;
    // Pixels whose depth is no longer 0xFFFFFF; the test uses it to show that the draw reached the
    // screen.
    u32 covered = 0;
};

// Draws the vertices as prim with the given worker count, either as direct
// data or through 16-bit indices into big-endian arrays.
Picture Draw(GXPrimitive prim, bool indexed, u32 workers, const std::vector<Vertex>& verts) {
    gxtest::SetUpPixelSpace();
    GXHostSetWorkerCount(workers);
    gxtest::ClearEfb({0, 0, 0, 0});
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    // Near 0.1 and far 10, with depth running from -1 at the near plane to 0 at the far one: z =
    // -0.1 gives -0.1 / 0.1 = -1, and z = -10 gives 0 / 10.
    Mtx44 p = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.1f / 9.9f, -0.1f * 10 / 9.9f}, {0, 0, -1, 0}};
    GXSetProjection(p, GX_PERSPECTIVE);
    Mtx view = {{0.9f, 0.1f, 0, 0.2f}, {-0.1f, 0.9f, 0, -0.1f}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(view, GX_PNMTX0);
    Mtx texMtx = {{0.5f, 0.25f, 0, 0.1f}, {0, 0.75f, 0.5f, 0}, {0.1f, 0, 1, 0.5f}};
    GXLoadTexMtxImm(texMtx, GX_TEXMTX0, GX_MTX3x4);

    // The texture object refers to this memory instead of owning it, so static storage keeps the
    // address valid after the function returns.
    static std::vector<u8> tex;
    tex.assign(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_FALSE, 0), 0);
    // The step 73 is odd, so the 256 bytes of an 8 x 8 RGBA8 texture take 256 different values
    // (11, 84, 157, 230, 47, ...). A lookup that is off by a texel is then likely to show.
    for (size_t i = 0; i < tex.size(); ++i) tex[i] = u8(i * 73 + 11);
    GXTexObj obj;
    GXInitTexObj(&obj, tex.data(), 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_MIRROR, GX_FALSE);
    GXInitTexObjFilter(&obj, GX_LINEAR, GX_LINEAR);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    // The bytes were just rewritten at an address that an earlier call may have used, so cached
    // texels must not be relied on.
    GXInvalidateTexAll();

    const GXAttrType type = indexed ? GX_INDEX16 : GX_DIRECT;
    GXClearVtxDesc();
    for (GXAttr a : {GX_VA_POS, GX_VA_CLR0, GX_VA_CLR1, GX_VA_TEX0, GX_VA_TEX1}) GXSetVtxDesc(a, type);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGB, GX_RGB8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX1, GX_TEX_S, GX_F32, 0);
    GXSetNumChans(2);
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX0);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD1, GX_TEXMAP0, GX_COLOR1A1);
    // Blends from stage 0's colour to the second lookup by the second colour channel. An error in
    // colour 1 or coordinate 1 thus reaches the picture, while alpha passes through from stage 0
    // to drive the frame buffer blend.
    GXSetTevColorIn(GXTevStageID(1), GX_CC_CPREV, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GXTevStageID(1), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevColorOp(GXTevStageID(1), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GXTevStageID(1), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    std::vector<u8> pos, clr0, clr1, tex0, tex1;
    for (const Vertex& v : verts) {
        for (f32 c : v.pos) PutF32(pos, c);
        PutU32(clr0, v.clr0);
        clr1.insert(clr1.end(), v.clr1, v.clr1 + 3);
        PutF32(tex0, v.tex0[0]);
        PutF32(tex0, v.tex0[1]);
        PutF32(tex1, v.tex1);
    }
    if (indexed) {
        // The strides are the bytes appended per vertex above: three floats, four colour bytes,
        // three colour bytes, two floats and one float. The vectors must outlive the draw, as the
        // indices refer to them.
        GXSetArray(GX_VA_POS, pos.data(), 12);
        GXSetArray(GX_VA_CLR0, clr0.data(), 4);
        GXSetArray(GX_VA_CLR1, clr1.data(), 3);
        GXSetArray(GX_VA_TEX0, tex0.data(), 8);
        GXSetArray(GX_VA_TEX1, tex1.data(), 4);
    }
    GXBegin(prim, GX_VTXFMT0, u16(verts.size()));
    for (u16 i = 0; i < verts.size(); ++i) {
        const Vertex& v = verts[i];
        if (indexed) {
            // One index for each of the five enabled attributes. They are equal because the arrays
            // were filled in step, one entry per vertex.
            for (int a = 0; a < 5; ++a) GXWGFifoU16(i);
            continue;
        }
        // Direct data must follow the attribute order of the descriptor: position, colour 0,
        // colour 1, coordinate 0, coordinate 1.
        GXPosition3f32(v.pos[0], v.pos[1], v.pos[2]);
        GXColor1u32(v.clr0);
        GXColor3u8(v.clr1[0], v.clr1[1], v.clr1[2]);
        GXTexCoord2f32(v.tex0[0], v.tex0[1]);
        GXTexCoord1f32(v.tex1);
    }
    GXEnd();
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();

    Picture pic;
    for (u32 y = 0; y < 480; ++y) {
        for (u32 x = 0; x < 640; ++x) {
            const GXColor c = GXHostReadEfbColor(x, y);
            // Packs red into the low byte, so (1, 2, 3, 4) becomes 0x04030201 and one comparison
            // covers all four channels.
            pic.color.push_back(u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24);
            pic.depth.push_back(GXHostReadEfbDepth(x, y));
            if (pic.depth.back() != 0xFFFFFF) ++pic.covered;
        }
    }
    GXHostSetWorkerCount(1);
    return pic;
}

// Stops at the first differing pixel, since a fatal assertion returns from this function; the
// caller still goes on to its next comparison. Index 1285 is reported as pixel 5, 2.
void ExpectSame(const Picture& want, const Picture& got, const char* what) {
    ASSERT_EQ(want.color.size(), got.color.size());
    for (size_t i = 0; i < want.color.size(); ++i) {
        ASSERT_EQ(want.color[i], got.color[i]) << what << ": colour of pixel " << i % 640 << ", " << i / 640;
        ASSERT_EQ(want.depth[i], got.depth[i]) << what << ": depth of pixel " << i % 640 << ", " << i / 640;
    }
}

TEST(GXGeometryTest, LargeDrawsGiveTheSamePixelsWhateverTheDecoderAndThreads) {
    const struct {
        GXPrimitive prim;
        const char* name;
    } cases[] = {
        {GX_TRIANGLES, "triangles"},
        {GX_QUADS, "quads"},
        {GX_TRIANGLESTRIP, "strip"},
        {GX_TRIANGLEFAN, "fan"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::vector<Vertex> verts = MakeVertices(11);
        // Indexed data on one thread takes the general decoder and the serial path.
        const Picture reference = Draw(tc.prim, true, 1, verts);
        EXPECT_GT(reference.covered, 5000u);
        // Changing the data route first and the thread count next tells a decoder difference from
        // a threading one.
        ExpectSame(reference, Draw(tc.prim, false, 1, verts), "direct, one thread");
        ExpectSame(reference, Draw(tc.prim, false, 6, verts), "direct, six threads");
        ExpectSame(reference, Draw(tc.prim, true, 6, verts), "indexed, six threads");
    }
}

// Many large draws: batches are handed to the workers while later draws are
// still being transformed, and the pixel counts gathered from every thread.
struct ManyDraws {
    std::vector<u32> color;
    u32 metrics[5] = {};
};

// Position and colour formats are not set here, so the draws rely on those left by
// SetUpPixelSpace.
ManyDraws DrawMany(u32 workers) {
    gxtest::SetUpPixelSpace();
    GXHostSetWorkerCount(workers);
    gxtest::ClearEfb({0, 0, 0, 0});
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    // Starts the counters after the clear, so that they cover the draws below.
    GXClearPixMetric();
    std::mt19937 rng(5);
    std::uniform_real_distribution<f32> pos(0, 300), size(-12, 12), depth(0, 1);
    // 999 is a multiple of three, so no triangle is cut: 333 per draw, 3996 in all.
    constexpr u32 kDraws = 12, kPerDraw = 999;  // 4000 triangles
    for (u32 d = 0; d < kDraws; ++d) {
        // From draw 6 on, a pixel passes only if it is deeper than what is stored, and depth is no
        // longer written. Applying this state to an earlier batch, or drawing out of order, would
        // change both pixels and counts.
        if (d == kDraws / 2) GXSetZMode(GX_TRUE, GX_GREATER, GX_FALSE);  // a state change between draws
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, kPerDraw);
        for (u32 t = 0; t < kPerDraw / 3; ++t) {
            const f32 x = pos(rng), y = pos(rng), z = depth(rng) - 1.0f;
            const u32 rgba = u32(rng());
            GXPosition3f32(x, y, z);
            GXColor1u32(rgba);
            GXPosition3f32(x + size(rng), y + size(rng), z);
            GXColor1u32(rgba);
            GXPosition3f32(x + size(rng), y + size(rng), z);
            GXColor1u32(rgba);
        }
        GXEnd();
    }
    ManyDraws out;
    // Corners reach at most 300 + 12 = 312, so a 320 x 320 square holds everything drawn.
    for (u32 y = 0; y < 320; ++y) {
        for (u32 x = 0; x < 320; ++x) {
            const GXColor c = GXHostReadEfbColor(x, y);
            out.color.push_back(u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24);
        }
    }
    // Takes the sixth value of the read, which is not part of the compared result.
    u32 copy = 0;
    GXReadPixMetric(&out.metrics[0], &out.metrics[1], &out.metrics[2], &out.metrics[3], &out.metrics[4], &copy);
    GXHostSetWorkerCount(1);
    return out;
}

TEST(GXGeometryTest, BatchesInFlightDuringLaterDrawsKeepPixelsAndCounts) {
    const ManyDraws one = DrawMany(1);
    EXPECT_GT(one.metrics[4], 10000u);
    for (u32 workers : {3u, 8u}) {
        SCOPED_TRACE(workers);
        const ManyDraws many = DrawMany(workers);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(one.metrics[k], many.metrics[k]) << "metric " << k;
        ASSERT_EQ(one.color.size(), many.color.size());
        for (size_t i = 0; i < one.color.size(); ++i) {
            ASSERT_EQ(one.color[i], many.color[i]) << "pixel " << i % 320 << ", " << i / 320;
        }
    }
}

}  // namespace

namespace {

// Lighting, sphere-map coordinates and an indirect stage over many random
// triangles (decoded and transformed on the workers, shaded by bands).
std::vector<u32> DrawLitScene(u32 workers) {
    gxtest::SetUpPixelSpace();
    GXHostSetWorkerCount(workers);
    gxtest::ClearEfb({0, 0, 0, 0});
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    Mtx44 p = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.1f / 9.9f, -0.1f * 10 / 9.9f}, {0, 0, -1, 0}};
    GXSetProjection(p, GX_PERSPECTIVE);
    Mtx view = {{0.9f, 0.1f, 0, 0.2f}, {-0.1f, 0.9f, 0, -0.1f}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(view, GX_PNMTX0);
    GXLoadNrmMtxImm(view, GX_PNMTX0);
    GXLoadTexMtxImm(view, GX_TEXMTX1, GX_MTX3x4);
    // Takes a normalised (x, y, z) to (0.5 + 0.48x, 0.5 - 0.48y, 1), so both coordinates stay
    // within 0.02 to 0.98.
    Mtx post = {{0.48f, 0, 0, 0.5f}, {0, -0.48f, 0, 0.5f}, {0, 0, 0, 1}};
    GXLoadTexMtxImm(post, GX_PTTEXMTX0, GX_MTX3x4);

    static std::vector<u8> tex;
    tex.assign(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_FALSE, 0), 0);
    for (size_t i = 0; i < tex.size(); ++i) tex[i] = u8(i * 73 + 11);
    GXTexObj obj;
    GXInitTexObj(&obj, tex.data(), 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_MIRROR, GX_FALSE);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXLoadTexObj(&obj, GX_TEXMAP1);
    GXInvalidateTexAll();

    GXLightObj sun, spot;
    GXInitLightPos(&sun, 3e5f, 6e5f, 1e6f);
    GXInitLightColor(&sun, GXColor{200, 180, 160, 255});
    // A light object starts as undefined bytes: the spot channel reads the
    // sun's direction and attenuation too, so they are set (no attenuation).
    GXInitLightDir(&sun, 0, 0, -1);
    GXInitLightAttn(&sun, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&sun, GX_LIGHT0);
    GXInitLightPos(&spot, 0.5f, 0.5f, 1);
    GXInitLightDir(&spot, 0, 0, -1);
    GXInitLightColor(&spot, GXColor{90, 120, 255, 255});
    GXInitLightSpot(&spot, 40, GX_SP_COS2);
    GXInitLightDistAttn(&spot, 2, 0.5f, GX_DA_MEDIUM);
    GXLoadLightObjImm(&spot, GX_LIGHT1);
    GXSetNumChans(1);
    // Colour takes ambient from the register and material from the vertex, and alpha below does
    // the reverse. Together they cover both sources, one and two lights, clamped and signed
    // diffuse, and lighting with and without attenuation.
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0 | GX_LIGHT1, GX_DF_CLAMP, GX_AF_SPOT);
    GXSetChanCtrl(GX_ALPHA0, GX_TRUE, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT0, GX_DF_SIGN, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{30, 40, 50, 60});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 200});

    GXClearVtxDesc();
    for (GXAttr a : {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0}) GXSetVtxDesc(a, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(3);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX1, GX_TRUE, GX_PTTEXMTX0);
    GXSetTexCoordGen(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD2, GX_TEXMAP1);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_2, GX_ITS_1);
    const f32 m[2][3] = {{0.3f, 0.1f, 0}, {-0.1f, 0.3f, 0.2f}};
    // The exponent -2 divides the offsets by four: 0.3 is kept as 307 / 1024, so a biased s of 100
    // adds about 7.5 texels through the first entry.
    GXSetIndTexMtx(GX_ITM_0, m, -2);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_64, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD1, GX_TEXMAP0, GX_COLOR_NULL);
    // Averages stage 0's colour with the sphere-map lookup, so either one going wrong alters the
    // pixel.
    GXSetTevColorIn(GXTevStageID(1), GX_CC_CPREV, GX_CC_TEXC, GX_CC_HALF, GX_CC_ZERO);
    GXSetTevAlphaIn(GXTevStageID(1), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevColorOp(GXTevStageID(1), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GXTevStageID(1), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    std::mt19937 rng(23);
    std::uniform_real_distribution<f32> xy(-2.5f, 2.5f), z(-6.0f, -0.5f), n(-1, 1), st(-2, 3);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, u16(kVerts));
    for (u32 i = 0; i < kVerts; ++i) {
        GXPosition3f32(xy(rng), xy(rng), z(rng));
        GXNormal3f32(n(rng), n(rng), n(rng));
        GXColor1u32(u32(rng()));
        GXTexCoord2f32(st(rng), st(rng));
    }
    GXEnd();
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
    std::vector<u32> out;
    for (u32 y = 0; y < 480; ++y) {
        for (u32 x = 0; x < 640; ++x) {
            const GXColor c = GXHostReadEfbColor(x, y);
            out.push_back(u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24);
        }
    }
    GXHostSetWorkerCount(1);
    return out;
}

}  // namespace

TEST(GXGeometryTest, LightingTexGenAndIndirectGiveTheSamePixelsOnAnyThreads) {
    const std::vector<u32> one = DrawLitScene(1);
    u32 drawn = 0;
    // The clear colour packs to zero, so a nonzero value means something was drawn there.
    for (u32 v : one) drawn += v != 0;
    EXPECT_GT(drawn, 5000u);
    for (u32 workers : {3u, 8u}) {
        SCOPED_TRACE(workers);
        const std::vector<u32> many = DrawLitScene(workers);
        ASSERT_EQ(one.size(), many.size());
        for (size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], many[i]) << "pixel " << i % 640 << ", " << i / 640;
    }
}
