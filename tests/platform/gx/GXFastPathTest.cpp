// The specialised pixel path must give the general path's pixels to the bit:
// random combiner, texture, depth, alpha-compare and blend states are drawn
// twice, once with each path, and the frame buffers compared.
#include "platform/gx/GXGlobal.h"
#include "platform/gx/GXRaster.h"
#include "platform/gx/GXShadeWidth.h"
#include "GXTestUtil.h"

#include <algorithm>
#include <random>

namespace {

constexpr u32 kArea = 80;  // triangles land in [0, kArea)^2

struct Frame {
    std::vector<u32> color, depth;
    bool fast = false;  // the state drawn last took the fast path
    bool lod = false;   // ... with a stage sampled by its level of detail
    bool addPrev = false;  // ... with an indirect stage adding the previous stage's offset
    u32 kinds = 0;      // ... bit k: some stage's combiner is of FastStageKind k
    u32 drawn = 0;      // pixels the triangles changed
    bool added = false;  // the fast path blended ONE/ONE inline
};

u32 Pick(std::mt19937& rng, u32 n) { return u32(rng() % n); }

struct Options {
    bool mipmapped = false;  // always a mipmapped texture filtered by the level of detail
    bool indirect = false;   // always an indirect stage, and two or three combiner stages
    bool repeating = false;  // always a power-of-two texture repeating both ways
    u32 size = 0;            // non-zero: each triangle within size pixels of its first corner
    u32 left = 0;            // the scene's left column (640 - kArea puts it at the right edge)
    bool fog = false;        // fogged, of a random kind over a random range
    bool additive = false;   // blended ONE/ONE without dithering (the trainer's lightmaps)
};

// Draws one random scene; the same seed gives the same calls.
Frame DrawScene(u32 seed, bool fastPath, const Options& opt = {}) {
    const bool mipmapped = opt.mipmapped, indirect = opt.indirect;
    gxi::SetFastPixelPath(fastPath);
    std::mt19937 rng(seed);
    const GXPixelFmt fmts[3] = {GX_PF_RGB8_Z24, GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16};
    gxtest::SetUpPixelSpace(fmts[Pick(rng, 3)]);
    gxtest::ClearEfb(GXColor{u8(rng()), u8(rng()), u8(rng()), u8(rng())}, Pick(rng, 4) ? 0xFFFFFF : 0x800000);

    // Texture: RGBA8 with random texels, power-of-two or not.
    static std::vector<u8> tex;
    const u16 sizes[4][2] = {{8, 8}, {16, 4}, {12, 8}, {4, 20}};
    const u32 si = Pick(rng, 4) % (mipmapped || opt.repeating ? 2 : 4);
    const u16 tw = sizes[si][0], th = sizes[si][1];
    // Half the power-of-two textures carry mipmaps and filter by the
    // level of detail (drawn from their own generator).
    std::mt19937 lrng(seed * 3571 + 11);
    const bool mip = mipmapped || (si < 2 && Pick(lrng, 2) == 0);
    tex.assign(GXGetTexBufferSize(tw, th, GX_TF_RGBA8, GXBool(mip), 8), 0);
    for (u8& b : tex) b = u8(rng());
    GXTexObj obj;
    GXTexWrapMode wrapS = GXTexWrapMode(Pick(rng, 3)), wrapT = GXTexWrapMode(Pick(rng, 3));
    if (opt.repeating) wrapS = wrapT = GX_REPEAT;
    GXInitTexObj(&obj, tex.data(), tw, th, GX_TF_RGBA8, wrapS, wrapT, GXBool(mip));
    const GXTexFilter filter = Pick(rng, 2) ? GX_LINEAR : GX_NEAR;
    GXInitTexObjFilter(&obj, filter, filter);
    if (mip) {
        std::uniform_real_distribution<f32> bias(-2.0f, 2.0f);
        GXInitTexObjLOD(&obj, GXTexFilter(Pick(lrng, 6)), Pick(lrng, 2) ? GX_LINEAR : GX_NEAR, 0.0f,
                        f32(1 + Pick(lrng, 3)), bias(lrng), GX_FALSE, GX_FALSE, GX_ANISO_1);
    }
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXInvalidateTexAll();

    const u32 chans = 1 + Pick(rng, 2);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    if (chans == 2) GXSetVtxDesc(GX_VA_CLR1, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(u8(chans));
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, Pick(rng, 2) ? GX_TG_MTX2x4 : GX_TG_MTX3x4, GX_TG_TEX0, GX_IDENTITY);

    for (u32 r = 0; r < 4; ++r) {
        auto s10 = [&] { return s16(s32(Pick(rng, 2048)) - 1024); };
        GXSetTevColorS10(GXTevRegID(r), GXColorS10{s10(), s10(), s10(), s10()});
        GXSetTevKColor(GXTevKColorID(r), GXColor{u8(rng()), u8(rng()), u8(rng()), u8(rng())});
        const GXTevColorChan ch[4] = {GXTevColorChan(Pick(rng, 4)), GXTevColorChan(Pick(rng, 4)),
                                      GXTevColorChan(Pick(rng, 4)), GXTevColorChan(Pick(rng, 4))};
        if (r > 0) GXSetTevSwapModeTable(GXTevSwapSel(r), ch[0], ch[1], ch[2], ch[3]);
    }
    const u32 stages = indirect ? 2 + Pick(rng, 2) : 1 + Pick(rng, 3);
    GXSetNumTevStages(u8(stages));
    const GXChannelID colorIds[3] = {GX_COLOR0A0, GX_COLOR1A1, GX_COLOR_NULL};
    const u32 kcsel[] = {0, 3, 7, 0x0C, 0x0F, 0x10, 0x15, 0x1A, 0x1F};
    const u32 kasel[] = {0, 5, 0x10, 0x13, 0x18, 0x1F};
    for (u32 st = 0; st < stages; ++st) {
        const GXTevStageID id = GXTevStageID(st);
        const bool textured = Pick(rng, 4) != 0;
        GXSetTevOrder(id, textured ? GX_TEXCOORD0 : GX_TEXCOORD_NULL, textured ? u32(GX_TEXMAP0) : u32(GX_TEXMAP_NULL),
                      colorIds[Pick(rng, 3)]);
        GXSetTevColorIn(id, GXTevColorArg(Pick(rng, 16)), GXTevColorArg(Pick(rng, 16)), GXTevColorArg(Pick(rng, 16)),
                        GXTevColorArg(Pick(rng, 16)));
        GXSetTevAlphaIn(id, GXTevAlphaArg(Pick(rng, 8)), GXTevAlphaArg(Pick(rng, 8)), GXTevAlphaArg(Pick(rng, 8)),
                        GXTevAlphaArg(Pick(rng, 8)));
        GXSetTevColorOp(id, GXTevOp(Pick(rng, 2)), GXTevBias(Pick(rng, 3)), GXTevScale(Pick(rng, 4)),
                        GXBool(Pick(rng, 2)), GXTevRegID(Pick(rng, 4)));
        GXSetTevAlphaOp(id, GXTevOp(Pick(rng, 2)), GXTevBias(Pick(rng, 3)), GXTevScale(Pick(rng, 4)),
                        GXBool(Pick(rng, 2)), GXTevRegID(Pick(rng, 4)));
        GXSetTevKColorSel(id, GXTevKColorSel(kcsel[Pick(rng, 9)]));
        GXSetTevKAlphaSel(id, GXTevKAlphaSel(kasel[Pick(rng, 6)]));
        GXSetTevSwapMode(id, GXTevSwapSel(Pick(rng, 4)), GXTevSwapSel(Pick(rng, 4)));
    }
    // Half the scenes give some stages a preset mode or a lerp of registers,
    // the forms the fast path computes in fewer steps (drawn from their own
    // generator).
    std::mt19937 prng(seed * 6700417 + 7);
    if (Pick(prng, 2) == 0) {
        for (u32 st = 0; st < stages; ++st) {
            const GXTevStageID id = GXTevStageID(st);
            // A colour operand and the alpha operand from the same source.
            auto pair = [&](GXTevColorArg& c, GXTevAlphaArg& a) {
                const u32 r = Pick(prng, 4);
                switch (Pick(prng, 4)) {
                case 0: c = GXTevColorArg(2 * r); a = GXTevAlphaArg(r); break;  // a register, maybe outside 0..255
                case 1: c = GX_CC_TEXC; a = GX_CA_TEXA; break;
                case 2: c = GX_CC_RASC; a = GX_CA_RASA; break;
                default: c = GX_CC_KONST; a = GX_CA_KONST; break;
                }
            };
            const u32 choice = Pick(prng, 8);
            switch (choice == 4 ? 1 : std::min(choice, 5u)) {  // lerps twice as often, d + lerp thrice
            case 0: GXSetTevOp(id, GXTevMode(Pick(prng, 5))); break;
            case 1: {
                // lerp(0, b, c).
                GXTevColorArg cb, cc;
                GXTevAlphaArg ab, ac;
                pair(cb, ab);
                pair(cc, ac);
                GXSetTevColorIn(id, GX_CC_ZERO, cb, cc, GX_CC_ZERO);
                GXSetTevAlphaIn(id, GX_CA_ZERO, ab, ac, GX_CA_ZERO);
                GXSetTevColorOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GXBool(Pick(prng, 2)), GX_TEVPREV);
                GXSetTevAlphaOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GXBool(Pick(prng, 2)), GX_TEVPREV);
                break;
            }
            case 2:
                // d alone, unclamped registers included.
                GXSetTevColorIn(id, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GXTevColorArg(Pick(prng, 16)));
                GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GXTevAlphaArg(Pick(prng, 8)));
                GXSetTevColorOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GXBool(Pick(prng, 2)), GX_TEVREG1);
                GXSetTevAlphaOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GXBool(Pick(prng, 2)), GX_TEVREG1);
                break;
            case 5:
                // d + lerp(0, b, c), colour and alpha operands from any sources
                // (C = CPREV x KONST beside A = APREV among them).
                GXSetTevColorIn(id, GX_CC_ZERO, GXTevColorArg(Pick(prng, 16)), GXTevColorArg(Pick(prng, 16)),
                                GXTevColorArg(Pick(prng, 16)));
                GXSetTevAlphaIn(id, GX_CA_ZERO, GXTevAlphaArg(Pick(prng, 8)), GXTevAlphaArg(Pick(prng, 8)),
                                GXTevAlphaArg(Pick(prng, 8)));
                GXSetTevColorOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GXBool(Pick(prng, 2)),
                                GXTevRegID(Pick(prng, 4)));
                GXSetTevAlphaOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GXBool(Pick(prng, 2)),
                                GXTevRegID(Pick(prng, 4)));
                break;
            default: break;
            }
        }
    }
    // The last stage writes PREV so the result depends on the combiner.
    GXSetTevColorOp(GXTevStageID(stages - 1), GXTevOp(Pick(rng, 2)), GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GXTevStageID(stages - 1), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    // A third of the scenes shift lookups through an indirect stage reading the
    // same texture (drawn from their own generator, so the other choices stay).
    std::mt19937 irng(seed * 7919 + 1);
    if (Pick(irng, 3) == 0 || indirect) {
        GXSetNumIndStages(1);
        GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP0);
        GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GXIndTexScale(Pick(irng, 3)), GXIndTexScale(Pick(irng, 3)));
        std::uniform_real_distribution<f32> entry(-1.0f, 1.0f);
        const f32 m[2][3] = {{entry(irng), entry(irng), entry(irng)}, {entry(irng), entry(irng), entry(irng)}};
        GXSetIndTexMtx(GX_ITM_0, m, s8(s32(Pick(irng, 7)) - 4));
        for (u32 st = 0; st < stages; ++st) {
            if (Pick(irng, 3) == 0) continue;
            GXSetTevIndirect(GXTevStageID(st), GX_INDTEXSTAGE0, GX_ITF_8, GXIndTexBiasSel(Pick(irng, 8)),
                             Pick(irng, 4) ? GX_ITM_0 : GX_ITM_OFF, GXIndTexWrap(Pick(irng, 7)),
                             GXIndTexWrap(Pick(irng, 7)), GXBool(Pick(irng, 2)), GX_FALSE, GX_ITBA_OFF);
        }
    }
    GXSetZMode(GXBool(Pick(rng, 2)), GXCompare(Pick(rng, 8)), GXBool(Pick(rng, 2)));
    GXSetZCompLoc(GXBool(Pick(rng, 2)));
    if (Pick(rng, 2)) {
        GXSetAlphaCompare(GXCompare(Pick(rng, 8)), u8(rng()), GXAlphaOp(Pick(rng, 4)), GXCompare(Pick(rng, 8)),
                          u8(rng()));
    }
    GXSetBlendMode(GXBlendMode(Pick(rng, 4)), GXBlendFactor(Pick(rng, 8)), GXBlendFactor(Pick(rng, 8)),
                   GXLogicOp(Pick(rng, 16)));
    GXSetDither(GXBool(Pick(rng, 2)));
    // A third of the scenes blend by source alpha without dithering, the
    // blend the fast path does inline (drawn from their own generator).
    std::mt19937 brng(seed * 104729 + 3);
    if (Pick(brng, 3) == 0) {
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        GXSetDither(GX_FALSE);
    }
    if (opt.additive) {
        GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
        GXSetDither(GX_FALSE);
    }
    GXSetColorUpdate(GXBool(Pick(rng, 8) != 0));
    GXSetAlphaUpdate(GXBool(Pick(rng, 2)));
    if (opt.fog) {
        // Drawn from their own generator; ranges that leave some pixels unfogged, some fully.
        std::mt19937 frng(seed * 1299709 + 17);
        const GXFogType kinds[] = {GX_FOG_PERSP_LIN,  GX_FOG_PERSP_EXP,  GX_FOG_PERSP_EXP2,  GX_FOG_PERSP_REVEXP,
                                   GX_FOG_PERSP_REVEXP2, GX_FOG_ORTHO_LIN, GX_FOG_ORTHO_EXP, GX_FOG_ORTHO_EXP2,
                                   GX_FOG_ORTHO_REVEXP, GX_FOG_ORTHO_REVEXP2};
        std::uniform_real_distribution<f32> start(0.0f, 0.6f), len(0.1f, 2.0f);
        const f32 s0 = start(frng);
        GXSetFog(kinds[Pick(frng, 10)], s0, s0 + len(frng), 0.1f, 10.0f,
                 GXColor{u8(frng()), u8(frng()), u8(frng()), u8(frng())});
    }

    // Half the scenes in perspective, so 1/w varies across the triangles.
    const bool perspective = Pick(rng, 2) != 0;
    if (perspective) {
        Mtx44 p = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.1f / 9.9f, -0.1f * 10 / 9.9f}, {0, 0, -1, 0}};
        GXSetProjection(p, GX_PERSPECTIVE);
    }
    std::uniform_real_distribution<f32> pos(-4, f32(kArea) + 4), st(-2.0f, 3.0f), depth(0.05f, 0.95f);
    std::uniform_real_distribution<f32> distance(1.0f, 4.0f);
    // A third of the flat scenes put every triangle at one depth, so that
    // the equal cases of the depth functions decide pixels.
    // Mipmapped scenes stretch the coordinates so that levels past the first are read.
    const f32 stScale = mip ? 1.0f + 3.0f * f32(Pick(lrng, 3)) : 1.0f;
    const bool oneDepth = std::mt19937(seed * 15485863 + 5)() % 3 == 0;
    // Small triangles: corners within opt.size of the first (drawn from their own generator).
    std::mt19937 srng(seed * 2971 + 13);
    std::uniform_real_distribution<f32> near(-f32(opt.size), f32(opt.size));
    f32 firstX = 0, firstY = 0;
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 40);
    for (u32 v = 0; v < 3 * 40; ++v) {
        f32 px = pos(rng), py = pos(rng);
        if (opt.size && v % 3 == 0) {
            firstX = px;
            firstY = py;
        } else if (opt.size) {
            px = firstX + near(srng);
            py = firstY + near(srng);
        }
        px += f32(opt.left);
        if (perspective) {
            const f32 d = distance(rng);  // eye space: lands on pixel (px, py)
            GXPosition3f32((px / 320.0f - 1.0f) * d, (1.0f - py / 240.0f) * d, -d);
        } else {
            const f32 d = depth(rng);
            GXPosition3f32(px, py, (oneDepth ? 0.5f : d) - 1.0f);
        }
        GXColor1u32(u32(rng()));
        if (chans == 2) GXColor1u32(u32(rng()));
        const f32 s0 = st(rng), t0 = st(rng);
        GXTexCoord2f32(s0 * stScale, t0 * stScale);
    }
    GXEnd();

    Frame f;
    gxi::RasterState probe = gxi::Ctx().rs;
    gxi::Rasterizer::WorkOut(probe);
    f.fast = probe.fast.on != 0;
    f.added = f.fast && probe.fast.addBlend;
    for (u32 st = 0; st < probe.numStages && f.fast; ++st) {
        f.lod = f.lod || probe.fast.stages[st].lod;
        f.addPrev = f.addPrev || (probe.stageInd[st] && probe.stages[st].indAddPrev && st > 0 && probe.stageInd[st - 1]);
        f.kinds |= 1u << probe.fast.stages[st].kind;
    }
    const GXColor clear = GXHostReadEfbColor(600, 400);  // nothing drawn there
    const u32 clearZ = GXHostReadEfbDepth(600, 400);
    for (u32 y = 0; y < kArea; ++y) {
        for (u32 x = 0; x < kArea; ++x) {
            const GXColor c = GXHostReadEfbColor(opt.left + x, y);
            f.color.push_back(u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24);
            f.depth.push_back(GXHostReadEfbDepth(opt.left + x, y));
            const u32 clearRgba = u32(clear.r) | u32(clear.g) << 8 | u32(clear.b) << 16 | u32(clear.a) << 24;
            if (f.color.back() != clearRgba || f.depth.back() != clearZ) ++f.drawn;
        }
    }
    return f;
}

// Reports the first few pixels where a and b differ.
void ExpectSameFrames(u32 seed, const Frame& a, const Frame& b, const char* what) {
    u32 diffs = 0;
    for (size_t i = 0; i < a.color.size() && diffs < 3; ++i) {
        if (a.color[i] != b.color[i] || a.depth[i] != b.depth[i]) {
            ++diffs;
            ADD_FAILURE() << what << ", seed " << seed << " pixel (" << i % kArea << ", " << i / kArea << "): "
                          << std::hex << a.color[i] << "/" << a.depth[i] << " against " << b.color[i] << "/"
                          << b.depth[i];
        }
    }
}

TEST(GXFastPathTest, SamePixelsAsGeneralPathOverRandomStates) {
    u32 fastScenes = 0, drawnScenes = 0;
    u32 kindScenes[4] = {};
    for (u32 seed = 1; seed <= 80; ++seed) {
        const Frame general = DrawScene(seed, false);
        const Frame fast = DrawScene(seed, true);
        gxi::SetFastPixelPath(true);
        fastScenes += fast.fast ? 1 : 0;
        drawnScenes += general.drawn > 100 ? 1 : 0;
        for (u32 k = 0; k < 4; ++k) kindScenes[k] += (fast.kinds >> k & 1) && fast.drawn > 100 ? 1 : 0;
        ExpectSameFrames(seed, general, fast, "general against fast");
    }
    // The comparison means something only if most scenes took the fast path,
    // many of them changed the frame buffer, and every kind of combiner was drawn.
    EXPECT_GE(fastScenes, 65u);
    EXPECT_GE(drawnScenes, 25u);
    for (u32 k = 0; k < 4; ++k) EXPECT_GE(kindScenes[k], 5u) << "combiner kind " << k;
}

// Stages that sample by their level of detail, on mipmapped textures.
TEST(GXFastPathTest, LevelOfDetailStagesGiveTheGeneralPathsPixels) {
    u32 lodScenes = 0;
    for (u32 seed = 201; seed <= 260; ++seed) {
        const Frame general = DrawScene(seed, false, {.mipmapped = true});
        const Frame fast = DrawScene(seed, true, {.mipmapped = true});
        gxi::SetFastPixelPath(true);
        lodScenes += fast.lod && fast.drawn > 100 ? 1 : 0;
        ExpectSameFrames(seed, general, fast, "general against fast");
    }
    EXPECT_GE(lodScenes, 12u);
}

// Indirect stages: offsets from every bias, matrix, scale exponent, wrap and
// the previous stage's offset added, sampled with and without a level of detail.
TEST(GXFastPathTest, IndirectStagesGiveTheGeneralPathsPixels) {
    u32 addPrevScenes = 0, lodScenes = 0;
    for (u32 seed = 301; seed <= 380; ++seed) {
        const bool mip = seed % 4 == 0;
        const Frame general = DrawScene(seed, false, {.mipmapped = mip, .indirect = true});
        const Frame fast = DrawScene(seed, true, {.mipmapped = mip, .indirect = true});
        gxi::SetFastPixelPath(true);
        addPrevScenes += fast.fast && fast.addPrev && fast.drawn > 100 ? 1 : 0;
        lodScenes += fast.lod && fast.drawn > 100 ? 1 : 0;
        ExpectSameFrames(seed, general, fast, "general against fast");
    }
    EXPECT_GE(addPrevScenes, 8u);
    EXPECT_GE(lodScenes, 5u);
}

// Four pixels per register (AVX2) and eight (AVX-512), chosen at run time,
// against two (SSE2).
TEST(GXFastPathTest, WideShadingGivesTheNarrowPathsPixels) {
    if (!gxi::WideShading()) GTEST_SKIP() << "no AVX2 here";
    const gxi::ShadeWidth widest = gxi::ShadeWidthInUse();
    u32 drawnScenes = 0;
    for (u32 seed = 101; seed <= 180; ++seed) {
        gxi::SetWideShading(false);
        EXPECT_FALSE(gxi::WideShading());
        EXPECT_EQ(gxi::ShadeWidthInUse(), gxi::kShade128);
        const Options opt{.mipmapped = seed % 5 == 0, .indirect = seed % 3 == 0, .repeating = seed % 4 == 1};
        const Frame narrow = DrawScene(seed, true, opt);
        gxi::SetWideShading(true);
        for (u32 w = gxi::kShade256; w <= widest; ++w) {
            gxi::SetMaxShadeWidth(gxi::ShadeWidth(w));
            EXPECT_EQ(gxi::ShadeWidthInUse(), gxi::ShadeWidth(w));
            const Frame wide = DrawScene(seed, true, opt);
            drawnScenes += wide.fast && wide.drawn > 100 && w == widest ? 1 : 0;
            ExpectSameFrames(seed, narrow, wide, w == gxi::kShade256 ? "narrow against AVX2" : "narrow against AVX-512");
        }
        gxi::SetMaxShadeWidth(gxi::kShade512);
    }
    gxi::SetFastPixelPath(true);
    EXPECT_GE(drawnScenes, 25u);
}

// Small triangles (the fast path finds their rows' pixels from a mask of
// the edges up to 16 pixels wide, wider ones by division), some of them
// at the screen's right edge, where a row's last pixels end the buffer's
// row; textures repeating powers of two (read eight pixels at once on
// the widest path); on every width against the general path.
TEST(GXFastPathTest, SmallTrianglesGiveTheGeneralPathsPixelsAtEveryWidth) {
    const gxi::ShadeWidth widest = gxi::ShadeWidthInUse();
    u32 drawnScenes = 0;
    for (u32 seed = 401; seed <= 500; ++seed) {
        const Options opt{.mipmapped = seed % 5 == 0, .repeating = seed % 2 == 0, .size = 2 + seed % 19,
                          .left = seed % 3 == 0 ? 640 - kArea : 0};
        const Frame general = DrawScene(seed, false, opt);
        drawnScenes += general.drawn > 50 ? 1 : 0;
        for (u32 w = gxi::kShade128; w <= widest; ++w) {
            gxi::SetWideShading(w != gxi::kShade128);
            gxi::SetMaxShadeWidth(gxi::ShadeWidth(w));
            const Frame fast = DrawScene(seed, true, opt);
            const char* what[3] = {"general against SSE2", "general against AVX2", "general against AVX-512"};
            ExpectSameFrames(seed, general, fast, what[w]);
        }
        gxi::SetWideShading(true);
        gxi::SetMaxShadeWidth(gxi::kShade512);
    }
    gxi::SetFastPixelPath(true);
    EXPECT_GE(drawnScenes, 20u);
}

TEST(GXFastPathTest, FoggedStatesGiveTheGeneralPathsPixelsAtEveryWidth) {
    // Every fog kind, on top of the random combiner, blend and depth states.
    const gxi::ShadeWidth widest = gxi::ShadeWidthInUse();
    Options opt;
    opt.fog = true;
    u32 fastScenes = 0, drawnScenes = 0;
    for (u32 seed = 1; seed <= 40; ++seed) {
        const Frame general = DrawScene(seed, false, opt);
        drawnScenes += general.drawn > 50 ? 1 : 0;
        for (u32 w = gxi::kShade128; w <= widest; ++w) {
            gxi::SetWideShading(w != gxi::kShade128);
            gxi::SetMaxShadeWidth(gxi::ShadeWidth(w));
            const Frame fast = DrawScene(seed, true, opt);
            fastScenes += fast.fast && w == gxi::kShade128 ? 1 : 0;
            const char* what[3] = {"general against SSE2", "general against AVX2", "general against AVX-512"};
            ExpectSameFrames(seed, general, fast, what[w]);
        }
        gxi::SetWideShading(true);
        gxi::SetMaxShadeWidth(gxi::kShade512);
    }
    gxi::SetFastPixelPath(true);
    EXPECT_GE(fastScenes, 30u);
    EXPECT_GE(drawnScenes, 10u);
}

// Fog that goes from none to full over a few pixels of a sloping triangle:
// every pixel's weight hangs on its own depth, row and column, so a lane
// that took a neighbour's depth, or a row's depth off by a fraction, shows.
TEST(GXFastPathTest, SteepFogGivesTheGeneralPathsPixelsAtEveryWidth) {
    struct Case {
        GXFogType type;
        f32 start, end, nearZ, farZ;  // the fog's range
        f32 d[3];                     // the corners' depths
    };
    // Perspective: eye distance 0.1 / (1 - 0.9 d) from depth d with near 0.1, far 1.
    const Case cases[] = {
        {GX_FOG_ORTHO_LIN, 0.45f, 0.47f, 0.0f, 1.0f, {0.2f, 0.8f, 0.5f}},
        {GX_FOG_ORTHO_LIN, 0.47f, 0.45f, 0.0f, 1.0f, {0.2f, 0.8f, 0.5f}},  // falling with depth
        {GX_FOG_PERSP_LIN, 0.2f, 0.205f, 0.1f, 1.0f, {0.3f, 0.6f, 0.9f}},
        {GX_FOG_PERSP_LIN, 0.11f, 0.112f, 0.1f, 1.0f, {0.0f, 0.3f, 0.1f}},
    };
    const gxi::ShadeWidth widest = gxi::ShadeWidthInUse();
    for (u32 c = 0; c < std::size(cases); ++c) {
        const Case& k = cases[c];
        auto draw = [&](bool fast) {
            gxi::SetFastPixelPath(fast);
            gxtest::SetUpPixelSpace();
            gxtest::ClearEfb(GXColor{0, 0, 0, 0});
            GXSetFog(k.type, k.start, k.end, k.nearZ, k.farZ, GXColor{255, 255, 255, 255});
            // Rows of every length, so groups end part-filled.
            const f32 corners[3][2] = {{1.0f, 2.0f}, {79.0f, 9.0f}, {17.0f, 78.0f}};
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
            for (u32 v = 0; v < 3; ++v) {
                GXPosition3f32(corners[v][0], corners[v][1], k.d[v] - 1.0f);
                GXColor1u32(0x000000FFu);
            }
            GXEnd();
            std::vector<u32> out;
            for (u32 y = 0; y < kArea; ++y) {
                for (u32 x = 0; x < kArea; ++x) out.push_back(GXHostReadEfbColor(x, y).r);
            }
            return out;
        };
        const std::vector<u32> general = draw(false);
        u32 ramp = 0;  // pixels fogged part way
        for (u32 v : general) ramp += v > 0 && v < 255 ? 1 : 0;
        EXPECT_GE(ramp, 40u) << "case " << c;
        for (u32 w = gxi::kShade128; w <= widest; ++w) {
            gxi::SetWideShading(w != gxi::kShade128);
            gxi::SetMaxShadeWidth(gxi::ShadeWidth(w));
            const std::vector<u32> fast = draw(true);
            u32 diffs = 0;
            for (size_t i = 0; i < general.size() && diffs < 3; ++i) {
                if (general[i] == fast[i]) continue;
                ++diffs;
                ADD_FAILURE() << "case " << c << ", width " << w << ", pixel (" << i % kArea << ", " << i / kArea
                              << "): " << general[i] << " against " << fast[i];
            }
        }
        gxi::SetWideShading(true);
        gxi::SetMaxShadeWidth(gxi::kShade512);
    }
    gxi::SetFastPixelPath(true);
}

// ONE/ONE blending, a saturating add done inline, over random combiner,
// depth, alpha-compare, mask and pixel-format states, fogged or not.
TEST(GXFastPathTest, AdditiveBlendingGivesTheGeneralPathsPixelsAtEveryWidth) {
    const gxi::ShadeWidth widest = gxi::ShadeWidthInUse();
    u32 addedScenes = 0;
    for (u32 seed = 601; seed <= 660; ++seed) {
        const Options opt{.size = seed % 3 == 0 ? 6u : 0u, .fog = seed % 4 == 0, .additive = true};
        const Frame general = DrawScene(seed, false, opt);
        for (u32 w = gxi::kShade128; w <= widest; ++w) {
            gxi::SetWideShading(w != gxi::kShade128);
            gxi::SetMaxShadeWidth(gxi::ShadeWidth(w));
            const Frame fast = DrawScene(seed, true, opt);
            addedScenes += fast.added && general.drawn > 50 && w == gxi::kShade128 ? 1 : 0;
            const char* what[3] = {"general against SSE2", "general against AVX2", "general against AVX-512"};
            ExpectSameFrames(seed, general, fast, what[w]);
        }
        gxi::SetWideShading(true);
        gxi::SetMaxShadeWidth(gxi::kShade512);
    }
    gxi::SetFastPixelPath(true);
    EXPECT_GE(addedScenes, 25u);
}

TEST(GXFastPathTest, FogTakesTheFastPathComparingStagesDoNot) {
    gxtest::SetUpPixelSpace();
    gxtest::Triangle(0, 0, 10, 0, 0, 10, 0xFF0000FFu);
    gxi::RasterState probe = gxi::Ctx().rs;
    gxi::Rasterizer::WorkOut(probe);
    EXPECT_TRUE(probe.fast.on);

    GXSetFog(GX_FOG_LIN, 0.0f, 1.0f, 0.1f, 10.0f, GXColor{1, 2, 3, 255});
    gxtest::Triangle(0, 0, 10, 0, 0, 10, 0xFF0000FFu);
    probe = gxi::Ctx().rs;
    gxi::Rasterizer::WorkOut(probe);
    EXPECT_TRUE(probe.fast.on);
    EXPECT_TRUE(probe.fast.fog);

    GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 10.0f, GXColor{1, 2, 3, 255});
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_COMP_R8_GT, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    gxtest::Triangle(0, 0, 10, 0, 0, 10, 0xFF0000FFu);
    probe = gxi::Ctx().rs;
    gxi::Rasterizer::WorkOut(probe);
    EXPECT_FALSE(probe.fast.on);
}

}  // namespace
