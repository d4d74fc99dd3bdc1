// Per-vertex hardware lighting of the colour channels, against colours worked
// out by hand: lit = material x clamp(ambient + diffuse x attenuation x light).
#include "GXTestUtil.h"

#include <cmath>
#include <cstring>
#include <random>

using namespace gxtest;

namespace {

struct LitSetUp {
    GXDiffuseFn diffuse = GX_DF_CLAMP;
    GXAttnFn attn = GX_AF_NONE;
    GXColorSrc ambSrc = GX_SRC_REG, matSrc = GX_SRC_REG;
    GXColor amb{0, 0, 0, 0}, mat{255, 255, 255, 255};
    GXColor light{0, 0, 0, 0};
    f32 lightPos[3] = {0, 0, 1e6f};  // far along +z: the directional light of a sun shining along -z
    u32 mask = GX_LIGHT0;
};

// Pixel space with normals (f32, direct) and one vertex colour; the stage
// passes the rasterised colour (or its alpha, on all three channels).
void SetUpLit(const LitSetUp& l, bool showAlpha = false) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXLightObj obj;
    GXInitLightPos(&obj, l.lightPos[0], l.lightPos[1], l.lightPos[2]);
    GXInitLightDir(&obj, 0, 0, -1);
    GXInitLightColor(&obj, l.light);
    GXInitLightAttn(&obj, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&obj, GX_LIGHT0);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, l.ambSrc, l.matSrc, l.mask, l.diffuse, l.attn);
    GXSetChanAmbColor(GX_COLOR0A0, l.amb);
    GXSetChanMatColor(GX_COLOR0A0, l.mat);
    if (showAlpha) GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASA);
}

// A 4 x 4 quad at (x, y) whose vertices share one normal and colour.
void LitQuad(f32 x, f32 y, f32 nx, f32 ny, f32 nz, u32 rgba = Rgba(255, 255, 255, 255)) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 p[4][2] = {{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}};
    for (auto& v : p) {
        GXPosition3f32(v[0], v[1], -0.5f);
        GXNormal3f32(nx, ny, nz);
        GXColor1u32(rgba);
    }
    GXEnd();
}

}  // namespace

TEST(GXLightTest, DiffuseFunctionsAndColourSources) {
    struct Case {
        const char* what;
        LitSetUp l;
        f32 n[3];
        u32 vertex;
        u8 r, g, b;
    };
    auto make = [](GXDiffuseFn fn, GXColor amb, GXColor light) {
        LitSetUp l;
        l.diffuse = fn;
        l.amb = amb;
        l.light = light;
        return l;
    };
    const GXColor amb{40, 50, 60, 255}, light{100, 150, 250, 255};
    LitSetUp vtxMat = make(GX_DF_CLAMP, {0, 0, 0, 0}, {102, 102, 102, 255});
    vtxMat.matSrc = GX_SRC_VTX;
    LitSetUp vtxAmb = make(GX_DF_CLAMP, {0, 0, 0, 0}, light);
    vtxAmb.ambSrc = GX_SRC_VTX;
    LitSetUp masked = make(GX_DF_CLAMP, amb, light);
    masked.mask = GX_LIGHT1;  // light 1 was never loaded: black
    LitSetUp unlit = make(GX_DF_CLAMP, amb, light);
    unlit.mat = {9, 8, 7, 255};
    const Case cases[] = {
        // Facing the light: ambient + light, each channel clamped at 255.
        {"clamp, facing", make(GX_DF_CLAMP, amb, light), {0, 0, 1}, 0, 140, 200, 255},
        // Facing away: the ambient alone.
        {"clamp, away", make(GX_DF_CLAMP, amb, light), {0, 0, -1}, 0, 40, 50, 60},
        // At an angle: N.L = 0.8.
        {"clamp, 0.8", make(GX_DF_CLAMP, {10, 10, 10, 255}, {100, 200, 50, 255}), {0.6f, 0, 0.8f}, 0, 90, 170, 50},
        // Sign: facing away subtracts the light (200 - 100, 200 - 50, 200 - 250 clamped to 0).
        {"sign, away", make(GX_DF_SIGN, {200, 200, 200, 255}, {100, 50, 250, 255}), {0, 0, -1}, 0, 100, 150, 0},
        // None: the light counts fully whatever the normal.
        {"none, away", make(GX_DF_NONE, amb, light), {0, 0, -1}, 0, 140, 200, 255},
        // Material from the vertex: (128, 64, 255) x 102 / 255, rounded.
        {"material from vertex", vtxMat, {0, 0, 1}, Rgba(128, 64, 255, 255), 51, 26, 102},
        // Ambient from the vertex, facing away.
        {"ambient from vertex", vtxAmb, {0, 0, -1}, Rgba(30, 40, 50, 255), 30, 40, 50},
        {"light not in the mask", masked, {0, 0, 1}, 0, 40, 50, 60},
        // The material scales the lit colour: (9, 8, 7) x (140, 200, 255) / 255, rounded.
        {"material register", unlit, {0, 0, 1}, 0, 5, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpLit(c.l);
        LitQuad(0, 0, c.n[0], c.n[1], c.n[2], c.vertex);
        // Far from the light's axis as well: the light is a direction, not a point.
        LitQuad(400, 300, c.n[0], c.n[1], c.n[2], c.vertex);
        EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
        EXPECT_RGB(GXHostReadEfbColor(1, 1), c.r, c.g, c.b);
        EXPECT_RGB(GXHostReadEfbColor(402, 302), c.r, c.g, c.b);
    }
}

TEST(GXLightTest, AlphaChannelIsLitOnItsOwn) {
    LitSetUp l;
    l.amb = {0, 0, 0, 20};
    l.light = {0, 0, 0, 100};
    l.mat = {255, 255, 255, 200};
    SetUpLit(l, true);
    LitQuad(0, 0, 0, 0, 1);
    // 200 x (20 + 100) / 255 = 94.1
    EXPECT_RGB(GXHostReadEfbColor(1, 1), 94, 94, 94);
    // Alpha lighting off: the material alpha.
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_NONE, GX_AF_NONE);
    LitQuad(8, 0, 0, 0, 1);
    EXPECT_RGB(GXHostReadEfbColor(9, 1), 200, 200, 200);
}

TEST(GXLightTest, SpotAndDistanceAttenuation) {
    LitSetUp l;
    l.diffuse = GX_DF_NONE;
    l.attn = GX_AF_SPOT;
    l.light = {200, 200, 200, 255};
    // 100 above the quad's centre (eye z of the quad is -0.5), shining down -z.
    l.lightPos[0] = 2;
    l.lightPos[1] = 2;
    l.lightPos[2] = 99.5f;
    SetUpLit(l);
    GXLightObj obj;
    GXInitLightPos(&obj, 2, 2, 99.5f);
    GXInitLightDir(&obj, 0, 0, -1);
    GXInitLightColor(&obj, l.light);
    // Angle term 0.5 cos (about 0.5 under the light), distance term 1e-4 d^2 = 1.
    GXInitLightAttn(&obj, 0, 0.5f, 0, 0, 0, 1e-4f);
    GXLoadLightObjImm(&obj, GX_LIGHT0);
    LitQuad(0, 0, 0, 0, 1);
    EXPECT_RGB(GXHostReadEfbColor(1, 1), 100, 100, 100);

    // The setters: a 60-degree cosine spot is 1 on its axis; a gentle fall-off
    // to half brightness at 50 gives 1 / (1 + 100 / 50) = 1/3 at 100.
    GXInitLightSpot(&obj, 60, GX_SP_COS);
    GXInitLightDistAttn(&obj, 50, 0.5f, GX_DA_GENTLE);
    GXInitLightPos(&obj, 10, 2, 99.5f);  // above the next quad's centre
    GXLoadLightObjImm(&obj, GX_LIGHT0);
    LitQuad(8, 0, 0, 0, 1);
    EXPECT_RGB(GXHostReadEfbColor(9, 1), 67, 67, 67);
    // Outside the cone (the light 200 to the side, 80 degrees off its axis): dark.
    GXInitLightPos(&obj, 200 + 2, 2, 35.0f);
    GXLoadLightObjImm(&obj, GX_LIGHT0);
    LitQuad(16, 0, 0, 0, 1);
    EXPECT_RGB(GXHostReadEfbColor(17, 1), 0, 0, 0);
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}

TEST(GXLightTest, NormalsThroughTheNormalMatrixInEveryFormat) {
    LitSetUp l;
    l.light = {200, 100, 50, 255};
    l.lightPos[0] = 0;
    l.lightPos[1] = -1e6f;  // above the screen: eye +y is up, pixel y grows downwards
    l.lightPos[2] = 0;
    SetUpLit(l);
    // Normal matrix turning object x into eye y (the position matrix stays the identity).
    Mtx turn = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}};
    GXLoadNrmMtxImm(turn, GX_PNMTX0);
    // Object normal (-1, 0, 0) becomes eye (0, -1, 0): towards the light at -y.
    struct Case {
        const char* what;
        GXAttrType desc;
        GXCompType type;
    };
    static const u8 s8Normals[] = {0, 0, 0, u8(s8(-64)), 0, 0};                  // index 1: -1.0 in 1.6
    static const u8 s16Normals[] = {0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0, 0, 0, 0};  // index 1: -1.0 in 1.14
    const Case cases[] = {
        {"f32 direct", GX_DIRECT, GX_F32},
        {"s8 indexed", GX_INDEX8, GX_S8},
        {"s16 indexed", GX_INDEX16, GX_S16},
    };
    f32 x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GXSetVtxDesc(GX_VA_NRM, c.desc);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, c.type, 0);
        if (c.type == GX_S8) GXSetArray(GX_VA_NRM, s8Normals, 3);
        if (c.type == GX_S16) GXSetArray(GX_VA_NRM, s16Normals, 6);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const f32 p[4][2] = {{x, 0}, {x + 4, 0}, {x + 4, 4}, {x, 4}};
        for (auto& v : p) {
            GXPosition3f32(v[0], v[1], -0.5f);
            if (c.desc == GX_DIRECT) GXNormal3f32(-1, 0, 0);
            else if (c.desc == GX_INDEX8) GXNormal1x8(1);
            else GXNormal1x16(1);
            GXColor1u32(Rgba(255, 255, 255, 255));
        }
        GXEnd();
        EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
        EXPECT_RGB(GXHostReadEfbColor(u32(x) + 1, 1), 200, 100, 50);
        x += 8;
    }
}

// Part of the directional light shader: texture x (ambient + clamped N.L x light).
TEST(GXLightTest, LitTextureModulated) {
    LitSetUp l;
    l.amb = {64, 64, 64, 255};
    l.light = {192, 64, 0, 255};
    SetUpLit(l);
    std::vector<u8> tex = MakeTexture(GX_TF_RGBA8, 4, 4, [](u32, u32) { return 0xFF808080u; });
    GXTexObj obj;
    GXInitTexObj(&obj, tex.data(), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 p[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    for (auto& v : p) {
        GXPosition3f32(v[0], v[1], -0.5f);
        GXNormal3f32(0, 0, 1);
        GXColor1u32(Rgba(255, 255, 255, 255));
        GXTexCoord2f32(0.5f, 0.5f);
    }
    GXEnd();
    // Lit colour (255, 128, 64); times texel 128 as (128 x (c + c >> 7) + 128) >> 8.
    EXPECT_RGB(GXHostReadEfbColor(1, 1), 128, 65, 32);
}

// Direct f32 normals take the vertex path's fixed-offset decoding; the same
// normals read through an index take the general one. Both light alike, for
// every diffuse function, with spot attenuation and two lights.
TEST(GXLightTest, DirectAndIndexedNormalsLightAlike) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<f32> pos(0, 120), unit(-1, 1);
    std::vector<f32> normals, positions;
    for (u32 i = 0; i < 600; ++i) {
        positions.push_back(pos(rng));
        positions.push_back(pos(rng));
        const f32 n[3] = {unit(rng), unit(rng), unit(rng)};
        const f32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) + 1e-3f;
        for (f32 v : n) normals.push_back(v / len);
    }
    const GXDiffuseFn fns[] = {GX_DF_NONE, GX_DF_SIGN, GX_DF_CLAMP};
    for (const GXDiffuseFn fn : fns) {
        std::vector<GXColor> pictures[2];
        for (int indexed = 0; indexed < 2; ++indexed) {
            LitSetUp l;
            l.diffuse = fn;
            l.attn = GX_AF_SPOT;
            l.amb = {30, 40, 50, 60};
            l.light = {200, 150, 100, 255};
            l.lightPos[0] = 60;
            l.lightPos[1] = 40;
            l.lightPos[2] = 50;
            l.mask = GX_LIGHT0 | GX_LIGHT1;
            SetUpLit(l);
            GXHostSetWorkerCount(3);
            GXLightObj second;
            GXInitLightPos(&second, -3e5f, 2e5f, 1e6f);
            GXInitLightDir(&second, 0.3f, -0.2f, -1);
            GXInitLightColor(&second, GXColor{40, 90, 200, 128});
            GXInitLightAttn(&second, 0.2f, 0.9f, 0, 1, 0.001f, 0);
            GXLoadLightObjImm(&second, GX_LIGHT1);
            GXSetChanCtrl(GX_ALPHA0, GX_TRUE, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT1, GX_DF_SIGN, GX_AF_NONE);
            Mtx turn = {{0.8f, -0.6f, 0, 0}, {0.6f, 0.8f, 0, 0}, {0, 0, 1, 0}};
            GXLoadNrmMtxImm(turn, GX_PNMTX0);
            GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
            if (indexed) GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
            // Big-endian floats through the array, as the console keeps them.
            std::vector<u32> swapped(normals.size());
            for (size_t i = 0; i < normals.size(); ++i) {
                u32 bits;
                std::memcpy(&bits, &normals[i], 4);
                swapped[i] = __builtin_bswap32(bits);
            }
            if (indexed) GXSetArray(GX_VA_NRM, swapped.data(), 12);
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 600);
            for (u32 i = 0; i < 600; ++i) {
                GXPosition3f32(positions[i * 2], positions[i * 2 + 1], -0.5f);
                if (indexed) GXNormal1x16(u16(i));
                else GXNormal3f32(normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]);
                GXColor1u32(Rgba(u8(i), 200, u8(255 - i), u8(i * 7)));
            }
            GXEnd();
            EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
            for (u32 y = 0; y < 128; ++y)
                for (u32 x = 0; x < 128; ++x) pictures[indexed].push_back(GXHostReadEfbColor(x, y));
            GXHostSetWorkerCount(1);
        }
        for (size_t i = 0; i < pictures[0].size(); ++i) {
            ASSERT_EQ(0, std::memcmp(&pictures[0][i], &pictures[1][i], sizeof(GXColor)))
                << "diffuse " << fn << ", pixel " << i % 128 << "," << i / 128 << ": direct "
                << ColorText(pictures[0][i]) << ", indexed " << ColorText(pictures[1][i]);
        }
    }
}
