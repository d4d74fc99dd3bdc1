/*
 * Fixes the numbers and record sizes shared by callers and the library. Enumerators are 32 bits
 * wide, but the state code stores many of them in 8 or 16 bits, so their ranges matter as well as
 * their values. Order matters too: code adds an index to a first enumerator, or compares against
 * the last supported one. Some enums give one number several names, and the attribute or unit it
 * is used with decides the meaning. The light, texture and FIFO objects show callers only a size,
 * while the video mode record has a fixed public layout.
 */
#pragma once
// Enumeration values and plain records of the graphics processor library.
// The numbers are the ones game code and stored display lists use; keep them.
#include "platform/os/OSTypes.h"

using GXBool = u8;
constexpr GXBool GX_FALSE = 0;
constexpr GXBool GX_TRUE = 1;
constexpr GXBool GX_DISABLE = 0;
constexpr GXBool GX_ENABLE = 1;

using Mtx = f32[3][4];
using Mtx44 = f32[4][4];
using MtxPtr = f32 (*)[4];

struct GXColor {
    u8 r, g, b, a;
};
// Signed 16-bit channels hold values below 0 and above 255, which GXColor cannot.
struct GXColorS10 {
    s16 r, g, b, a;
};

// Primitive codes (the high bits of a display-list draw command).
enum GXPrimitive : u32 {
    // The codes are 8 apart, which leaves the low three bits for the vertex format: GX_TRIANGLES
    // with GX_VTXFMT3 is 0x93.
    GX_QUADS = 0x80,
    GX_QUADS2 = 0x88,
    GX_TRIANGLES = 0x90,
    GX_TRIANGLESTRIP = 0x98,
    GX_TRIANGLEFAN = 0xA0,
    GX_LINES = 0xA8,
    GX_LINESTRIP = 0xB0,
    GX_POINTS = 0xB8,
};

enum GXVtxFmt : u32 { GX_VTXFMT0 = 0, GX_VTXFMT1, GX_VTXFMT2, GX_VTXFMT3,
                      GX_VTXFMT4, GX_VTXFMT5, GX_VTXFMT6, GX_VTXFMT7, GX_MAX_VTXFMT };

enum GXAttr : u32 {
    // Numbered families are consecutive, so an index can be added: GX_VA_TEX0 + 3 is 16,
    // GX_VA_TEX3.
    GX_VA_PNMTXIDX = 0,
    GX_VA_TEX0MTXIDX = 1, GX_VA_TEX1MTXIDX, GX_VA_TEX2MTXIDX, GX_VA_TEX3MTXIDX,
    GX_VA_TEX4MTXIDX, GX_VA_TEX5MTXIDX, GX_VA_TEX6MTXIDX, GX_VA_TEX7MTXIDX,
    GX_VA_POS = 9,
    GX_VA_NRM = 10,
    GX_VA_CLR0 = 11,
    GX_VA_CLR1 = 12,
    GX_VA_TEX0 = 13, GX_VA_TEX1, GX_VA_TEX2, GX_VA_TEX3, GX_VA_TEX4, GX_VA_TEX5,
    GX_VA_TEX6, GX_VA_TEX7,
    // These four name arrays of matrices and lights, not data carried in a vertex.
    GX_POS_MTX_ARRAY = 21, GX_NRM_MTX_ARRAY, GX_TEX_MTX_ARRAY, GX_LIGHT_ARRAY,
    GX_VA_NBT = 25,
    // One past the highest attribute, so a table of this size can be indexed by the values 0 to
    // 25. GX_VA_NULL lies far outside it.
    GX_VA_MAX_ATTR = 26,
    GX_VA_NULL = 0xFF,
};

enum GXAttrType : u32 { GX_NONE = 0, GX_DIRECT = 1, GX_INDEX8 = 2, GX_INDEX16 = 3 };

enum GXCompCnt : u32 {
    // The numbers repeat for each kind of attribute: 1 is GX_POS_XYZ, GX_NRM_NBT, GX_CLR_RGBA and
    // GX_TEX_ST. A single switch cannot have cases for two names of equal value.
    GX_POS_XY = 0, GX_POS_XYZ = 1,
    GX_NRM_XYZ = 0, GX_NRM_NBT = 1, GX_NRM_NBT3 = 2,
    GX_CLR_RGB = 0, GX_CLR_RGBA = 1,
    GX_TEX_S = 0, GX_TEX_ST = 1,
};

enum GXCompType : u32 {
    // The same value means a number type or a colour layout, depending on the attribute: 3 is
    // GX_S16 for a position but GX_RGBA4 for a colour.
    GX_U8 = 0, GX_S8 = 1, GX_U16 = 2, GX_S16 = 3, GX_F32 = 4,
    GX_RGB565 = 0, GX_RGB8 = 1, GX_RGBX8 = 2, GX_RGBA4 = 3, GX_RGBA6 = 4, GX_RGBA8 = 5,
};

// Matrix slots: position/normal matrices step by 3 rows, texture matrices too.
enum GXPosNrmMtx : u32 { GX_PNMTX0 = 0, GX_PNMTX1 = 3, GX_PNMTX2 = 6, GX_PNMTX3 = 9,
                         // Dividing a slot by 3 gives the matrix index: GX_PNMTX4 is 12, so index
                         // 4.
                         GX_PNMTX4 = 12, GX_PNMTX5 = 15, GX_PNMTX6 = 18, GX_PNMTX7 = 21,
                         GX_PNMTX8 = 24, GX_PNMTX9 = 27 };
// Continues the row count after ten position matrices, 10 * 3 = 30. The index is (slot - 30) / 3,
// so 36 gives 2. GX_IDENTITY, 60, is the first value past the ten texture matrices.
enum GXTexMtx : u32 { GX_TEXMTX0 = 30, GX_TEXMTX1 = 33, GX_TEXMTX2 = 36, GX_TEXMTX3 = 39,
                      GX_TEXMTX4 = 42, GX_TEXMTX5 = 45, GX_TEXMTX6 = 48, GX_TEXMTX7 = 51,
                      GX_TEXMTX8 = 54, GX_TEXMTX9 = 57, GX_IDENTITY = 60 };
// Post-transform (dual) texture matrices, always 3x4.
enum GXPTTexMtx : u32 { GX_PTTEXMTX0 = 64, GX_PTTEXMTX1 = 67, GX_PTTEXMTX2 = 70, GX_PTTEXMTX3 = 73,
                        GX_PTTEXMTX4 = 76, GX_PTTEXMTX5 = 79, GX_PTTEXMTX6 = 82, GX_PTTEXMTX7 = 85,
                        GX_PTTEXMTX8 = 88, GX_PTTEXMTX9 = 91, GX_PTTEXMTX10 = 94, GX_PTTEXMTX11 = 97,
                        GX_PTTEXMTX12 = 100, GX_PTTEXMTX13 = 103, GX_PTTEXMTX14 = 106, GX_PTTEXMTX15 = 109,
                        GX_PTTEXMTX16 = 112, GX_PTTEXMTX17 = 115, GX_PTTEXMTX18 = 118, GX_PTTEXMTX19 = 121,
                        // Does not follow the step of three, and must be tested before an index is
                        // computed: (125 - 64) / 3 gives 20, past the last matrix, 19.
                        GX_PTIDENTITY = 125 };
enum GXTexMtxType : u32 { GX_MTX3x4 = 0, GX_MTX2x4 = 1 };

enum GXProjectionType : u32 { GX_PERSPECTIVE = 0, GX_ORTHOGRAPHIC = 1 };
enum GXClipMode : u32 { GX_CLIP_ENABLE = 0, GX_CLIP_DISABLE = 1 };
// GX_CULL_ALL is the two single-side values combined, 1 | 2.
enum GXCullMode : u32 { GX_CULL_NONE = 0, GX_CULL_FRONT = 1, GX_CULL_BACK = 2, GX_CULL_ALL = 3 };

// The value is a mask of outcomes that pass: 1 for less, 2 for equal, 4 for greater. GX_LEQUAL is
// 1 | 2 = 3 and GX_NEQUAL is 1 | 4 = 5.
enum GXCompare : u32 { GX_NEVER = 0, GX_LESS, GX_EQUAL, GX_LEQUAL, GX_GREATER, GX_NEQUAL,
                       GX_GEQUAL, GX_ALWAYS };
enum GXAlphaOp : u32 { GX_AOP_AND = 0, GX_AOP_OR, GX_AOP_XOR, GX_AOP_XNOR };

enum GXBlendMode : u32 { GX_BM_NONE = 0, GX_BM_BLEND = 1, GX_BM_LOGIC = 2, GX_BM_SUBTRACT = 3 };
// Factors 2 and 3 mean the destination colour as source factor and the
// source colour as destination factor.
enum GXBlendFactor : u32 {
    // The low bit inverts a factor: 4 is source alpha and 5 is one minus it. In the same way 1 is
    // the inverse of 0.
    GX_BL_ZERO = 0, GX_BL_ONE = 1,
    GX_BL_SRCCLR = 2, GX_BL_INVSRCCLR = 3,
    GX_BL_DSTCLR = 2, GX_BL_INVDSTCLR = 3,
    GX_BL_SRCALPHA = 4, GX_BL_INVSRCALPHA = 5,
    GX_BL_DSTALPHA = 6, GX_BL_INVDSTALPHA = 7,
};
// The value is the truth table of the operation. Bit 0 is the result for source and destination
// both 1, bit 1 for source 1 and destination 0, bit 2 for source 0 and destination 1, bit 3 for
// both 0. XOR sets bits 1 and 2, which gives 6.
enum GXLogicOp : u32 { GX_LO_CLEAR = 0, GX_LO_AND, GX_LO_REVAND, GX_LO_COPY, GX_LO_INVAND,
                       GX_LO_NOOP, GX_LO_XOR, GX_LO_OR, GX_LO_NOR, GX_LO_EQUIV, GX_LO_INV,
                       GX_LO_REVOR, GX_LO_INVCOPY, GX_LO_INVOR, GX_LO_NAND, GX_LO_SET };

// Orthographic types are the perspective ones plus 8, with the same curve in the low three bits: 5
// and 13 are both EXP2. The short names equal the perspective values.
enum GXFogType : u32 {
    GX_FOG_NONE = 0,
    GX_FOG_PERSP_LIN = 2, GX_FOG_PERSP_EXP = 4, GX_FOG_PERSP_EXP2 = 5,
    GX_FOG_PERSP_REVEXP = 6, GX_FOG_PERSP_REVEXP2 = 7,
    GX_FOG_ORTHO_LIN = 10, GX_FOG_ORTHO_EXP = 12, GX_FOG_ORTHO_EXP2 = 13,
    GX_FOG_ORTHO_REVEXP = 14, GX_FOG_ORTHO_REVEXP2 = 15,
    GX_FOG_LIN = 2, GX_FOG_EXP = 4, GX_FOG_EXP2 = 5, GX_FOG_REVEXP = 6, GX_FOG_REVEXP2 = 7,
};

// GXSetPixelFmt refuses every value above GX_PF_RGB565_Z16, so the supported formats must stay at
// the low end.
enum GXPixelFmt : u32 { GX_PF_RGB8_Z24 = 0, GX_PF_RGBA6_Z24 = 1, GX_PF_RGB565_Z16 = 2,
                        GX_PF_Z24 = 3, GX_PF_Y8 = 4, GX_PF_U8 = 5, GX_PF_V8 = 6,
                        GX_PF_YUV420 = 7 };
enum GXZFmt16 : u32 { GX_ZC_LINEAR = 0, GX_ZC_NEAR, GX_ZC_MID, GX_ZC_FAR };

// Texture formats (also the layout of copy destinations).
enum GXTexFmt : u32 {
    GX_TF_I4 = 0x0, GX_TF_I8 = 0x1, GX_TF_IA4 = 0x2, GX_TF_IA8 = 0x3,
    GX_TF_RGB565 = 0x4, GX_TF_RGB5A3 = 0x5, GX_TF_RGBA8 = 0x6,
    GX_TF_C4 = 0x8, GX_TF_C8 = 0x9, GX_TF_C14X2 = 0xA, GX_TF_CMPR = 0xE,
    // Depth copies (bit 0x10).
    GX_TF_Z8 = 0x11, GX_TF_Z16 = 0x13, GX_TF_Z24X8 = 0x16,
    // Copy-only formats (bit 0x20).
    GX_CTF_R4 = 0x20, GX_CTF_RA4 = 0x22, GX_CTF_RA8 = 0x23, GX_CTF_YUVA8 = 0x26,
    GX_CTF_A8 = 0x27, GX_CTF_R8 = 0x28, GX_CTF_G8 = 0x29, GX_CTF_B8 = 0x2A,
    GX_CTF_RG8 = 0x2B, GX_CTF_GB8 = 0x2C,
    // The copy-only depth formats carry both bits, 0x10 and 0x20, and so start at 0x30.
    GX_CTF_Z4 = 0x30, GX_CTF_Z8M = 0x39, GX_CTF_Z8L = 0x3A, GX_CTF_Z16L = 0x3C,
};

enum GXTexWrapMode : u32 { GX_CLAMP = 0, GX_REPEAT = 1, GX_MIRROR = 2, GX_MAX_TEXWRAPMODE };
// Odd values filter linearly within a level. Values 2 and 3 take one mip level, while 4 and 5
// blend two.
enum GXTexFilter : u32 { GX_NEAR = 0, GX_LINEAR = 1, GX_NEAR_MIP_NEAR = 2, GX_LIN_MIP_NEAR = 3,
                         GX_NEAR_MIP_LIN = 4, GX_LIN_MIP_LIN = 5 };
// The value is a power of two: GX_ANISO_4 is 2, and 1 << 2 = 4.
enum GXAnisotropy : u32 { GX_ANISO_1 = 0, GX_ANISO_2 = 1, GX_ANISO_4 = 2 };

enum GXTexMapID : u32 { GX_TEXMAP0 = 0, GX_TEXMAP1, GX_TEXMAP2, GX_TEXMAP3, GX_TEXMAP4,
                        GX_TEXMAP5, GX_TEXMAP6, GX_TEXMAP7, GX_MAX_TEXMAP,
                        // GX_TEX_DISABLE is a flag above the low byte and can be combined with a
                        // map: 0x102 is map 2, disabled. A map id therefore needs 16 bits of
                        // storage.
                        GX_TEXMAP_NULL = 0xFF, GX_TEX_DISABLE = 0x100 };
enum GXTexCoordID : u32 { GX_TEXCOORD0 = 0, GX_TEXCOORD1, GX_TEXCOORD2, GX_TEXCOORD3,
                          GX_TEXCOORD4, GX_TEXCOORD5, GX_TEXCOORD6, GX_TEXCOORD7,
                          GX_MAX_TEXCOORD, GX_TEXCOORD_NULL = 0xFF };
enum GXTexGenType : u32 { GX_TG_MTX3x4 = 0, GX_TG_MTX2x4 = 1, GX_TG_BUMP0 = 2,
                          GX_TG_SRTG = 10 };
enum GXTexGenSrc : u32 { GX_TG_POS = 0, GX_TG_NRM, GX_TG_BINRM, GX_TG_TANGENT,
                         GX_TG_TEX0, GX_TG_TEX1, GX_TG_TEX2, GX_TG_TEX3, GX_TG_TEX4,
                         GX_TG_TEX5, GX_TG_TEX6, GX_TG_TEX7,
                         GX_TG_TEXCOORD0 = 12, GX_TG_COLOR0 = 19, GX_TG_COLOR1 = 20 };

// Values 0 to 3 address colour or alpha alone; GX_COLOR0A0 and GX_COLOR1A1 address both parts of a
// channel.
enum GXChannelID : u32 { GX_COLOR0 = 0, GX_COLOR1, GX_ALPHA0, GX_ALPHA1, GX_COLOR0A0,
                         GX_COLOR1A1, GX_COLOR_ZERO, GX_ALPHA_BUMP, GX_ALPHA_BUMPN,
                         GX_COLOR_NULL = 0xFF };
enum GXColorSrc : u32 { GX_SRC_REG = 0, GX_SRC_VTX = 1 };
enum GXDiffuseFn : u32 { GX_DF_NONE = 0, GX_DF_SIGN, GX_DF_CLAMP };
enum GXAttnFn : u32 { GX_AF_SPEC = 0, GX_AF_SPOT, GX_AF_NONE };
// Lights are bits of a channel's light mask.
enum GXLightID : u32 { GX_LIGHT0 = 0x001, GX_LIGHT1 = 0x002, GX_LIGHT2 = 0x004, GX_LIGHT3 = 0x008,
                       GX_LIGHT4 = 0x010, GX_LIGHT5 = 0x020, GX_LIGHT6 = 0x040, GX_LIGHT7 = 0x080,
                       // GX_MAX_LIGHT is the bit after GX_LIGHT7, not a count of lights, and
                       // GX_LIGHT_NULL is the empty mask.
                       GX_MAX_LIGHT = 0x100, GX_LIGHT_NULL = 0x000 };
enum GXSpotFn : u32 { GX_SP_OFF = 0, GX_SP_FLAT, GX_SP_COS, GX_SP_COS2, GX_SP_SHARP, GX_SP_RING1, GX_SP_RING2 };
enum GXDistAttnFn : u32 { GX_DA_OFF = 0, GX_DA_GENTLE, GX_DA_MEDIUM, GX_DA_STEEP };

// Indirect texture stages.
enum GXIndTexStageID : u32 { GX_INDTEXSTAGE0 = 0, GX_INDTEXSTAGE1, GX_INDTEXSTAGE2, GX_INDTEXSTAGE3,
                             GX_MAX_INDTEXSTAGE };
// The value is a shift: GX_ITS_16 is 4, and 1 << 4 = 16.
enum GXIndTexScale : u32 { GX_ITS_1 = 0, GX_ITS_2, GX_ITS_4, GX_ITS_8, GX_ITS_16, GX_ITS_32, GX_ITS_64,
                           GX_ITS_128, GX_ITS_256, GX_MAX_ITSCALE };
enum GXIndTexMtxID : u32 { GX_ITM_OFF = 0, GX_ITM_0, GX_ITM_1, GX_ITM_2,
                           // The low two bits choose the matrix, 1 to 3, and adding 4 or 8 selects
                           // the S or T kind. GX_ITM_T2 is 8 + 3 = 11; 4 and 8 have no name.
                           GX_ITM_S0 = 5, GX_ITM_S1, GX_ITM_S2, GX_ITM_T0 = 9, GX_ITM_T1, GX_ITM_T2 };
enum GXIndTexFormat : u32 { GX_ITF_8 = 0, GX_ITF_5, GX_ITF_4, GX_ITF_3, GX_MAX_ITFORMAT };
// A mask with S as 1, T as 2 and U as 4, so GX_ITB_SU is 5.
enum GXIndTexBiasSel : u32 { GX_ITB_NONE = 0, GX_ITB_S, GX_ITB_T, GX_ITB_ST, GX_ITB_U, GX_ITB_SU, GX_ITB_TU,
                             GX_ITB_STU, GX_MAX_ITBIAS };
enum GXIndTexWrap : u32 { GX_ITW_OFF = 0, GX_ITW_256, GX_ITW_128, GX_ITW_64, GX_ITW_32, GX_ITW_16, GX_ITW_0,
                          GX_MAX_ITWRAP };
enum GXIndTexAlphaSel : u32 { GX_ITBA_OFF = 0, GX_ITBA_S, GX_ITBA_T, GX_ITBA_U, GX_MAX_ITBALPHA };

// Just the first stage has a name; the others are reached by casting 1 to 15.
enum GXTevStageID : u32 { GX_TEVSTAGE0 = 0, GX_MAX_TEVSTAGE = 16 };
enum GXTevColorArg : u32 {
    // Zero means the previous colour, not a zero input, so clearing a stage to 0 does not switch
    // its inputs off. That takes GX_CC_ZERO, 15, or GX_CA_ZERO, 7, for alpha.
    GX_CC_CPREV = 0, GX_CC_APREV, GX_CC_C0, GX_CC_A0, GX_CC_C1, GX_CC_A1, GX_CC_C2,
    GX_CC_A2, GX_CC_TEXC, GX_CC_TEXA, GX_CC_RASC, GX_CC_RASA, GX_CC_ONE, GX_CC_HALF,
    GX_CC_KONST, GX_CC_ZERO,
};
enum GXTevAlphaArg : u32 { GX_CA_APREV = 0, GX_CA_A0, GX_CA_A1, GX_CA_A2, GX_CA_TEXA,
                           GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO };
enum GXTevOp : u32 {
    GX_TEV_ADD = 0, GX_TEV_SUB = 1,
    GX_TEV_COMP_R8_GT = 8, GX_TEV_COMP_R8_EQ, GX_TEV_COMP_GR16_GT, GX_TEV_COMP_GR16_EQ,
    GX_TEV_COMP_BGR24_GT, GX_TEV_COMP_BGR24_EQ, GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_RGB8_EQ,
    // These share 14 and 15 with the RGB8 comparisons; whether the colour or the alpha combiner
    // uses the value decides which is meant.
    GX_TEV_COMP_A8_GT = 14, GX_TEV_COMP_A8_EQ = 15,
};
enum GXTevBias : u32 { GX_TB_ZERO = 0, GX_TB_ADDHALF, GX_TB_SUBHALF };
// Not a shift count throughout: 0 to 2 multiply by 1, 2 and 4, but 3 halves.
enum GXTevScale : u32 { GX_CS_SCALE_1 = 0, GX_CS_SCALE_2, GX_CS_SCALE_4, GX_CS_DIVIDE_2 };
enum GXTevRegID : u32 { GX_TEVPREV = 0, GX_TEVREG0, GX_TEVREG1, GX_TEVREG2 };
enum GXTevKColorID : u32 { GX_KCOLOR0 = 0, GX_KCOLOR1, GX_KCOLOR2, GX_KCOLOR3 };
enum GXTevKColorSel : u32 {
    // Value n in 0 to 7 stands for (8 - n) / 8, so 3 is 5/8.
    GX_TEV_KCSEL_1 = 0x00, GX_TEV_KCSEL_7_8, GX_TEV_KCSEL_3_4, GX_TEV_KCSEL_5_8,
    GX_TEV_KCSEL_1_2, GX_TEV_KCSEL_3_8, GX_TEV_KCSEL_1_4, GX_TEV_KCSEL_1_8,
    GX_TEV_KCSEL_K0 = 0x0C, GX_TEV_KCSEL_K1, GX_TEV_KCSEL_K2, GX_TEV_KCSEL_K3,
    // From 0x10 the low two bits choose the register and the next two the channel:
    // GX_TEV_KCSEL_K2_B is 0x18 + 2 = 0x1A.
    GX_TEV_KCSEL_K0_R = 0x10, GX_TEV_KCSEL_K1_R, GX_TEV_KCSEL_K2_R, GX_TEV_KCSEL_K3_R,
    GX_TEV_KCSEL_K0_G = 0x14, GX_TEV_KCSEL_K1_G, GX_TEV_KCSEL_K2_G, GX_TEV_KCSEL_K3_G,
    GX_TEV_KCSEL_K0_B = 0x18, GX_TEV_KCSEL_K1_B, GX_TEV_KCSEL_K2_B, GX_TEV_KCSEL_K3_B,
    GX_TEV_KCSEL_K0_A = 0x1C, GX_TEV_KCSEL_K1_A, GX_TEV_KCSEL_K2_A, GX_TEV_KCSEL_K3_A,
};
enum GXTevKAlphaSel : u32 {
    GX_TEV_KASEL_1 = 0x00, GX_TEV_KASEL_7_8, GX_TEV_KASEL_3_4, GX_TEV_KASEL_5_8,
    GX_TEV_KASEL_1_2, GX_TEV_KASEL_3_8, GX_TEV_KASEL_1_4, GX_TEV_KASEL_1_8,
    // Numbered as in the colour selector. The whole-register values 0x0C to 0x0F have no
    // counterpart, since alpha needs a single channel.
    GX_TEV_KASEL_K0_R = 0x10, GX_TEV_KASEL_K1_R, GX_TEV_KASEL_K2_R, GX_TEV_KASEL_K3_R,
    GX_TEV_KASEL_K0_G = 0x14, GX_TEV_KASEL_K1_G, GX_TEV_KASEL_K2_G, GX_TEV_KASEL_K3_G,
    GX_TEV_KASEL_K0_B = 0x18, GX_TEV_KASEL_K1_B, GX_TEV_KASEL_K2_B, GX_TEV_KASEL_K3_B,
    GX_TEV_KASEL_K0_A = 0x1C, GX_TEV_KASEL_K1_A, GX_TEV_KASEL_K2_A, GX_TEV_KASEL_K3_A,
};
enum GXTevSwapSel : u32 { GX_TEV_SWAP0 = 0, GX_TEV_SWAP1, GX_TEV_SWAP2, GX_TEV_SWAP3 };
enum GXTevColorChan : u32 { GX_CH_RED = 0, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA };
enum GXTevMode : u32 { GX_MODULATE = 0, GX_DECAL, GX_BLEND, GX_REPLACE, GX_PASSCLR };

enum GXGamma : u32 { GX_GM_1_0 = 0, GX_GM_1_7 = 1, GX_GM_2_2 = 2 };

// Light object: opaque 64-byte record, filled by GXInitLight*.
struct GXLightObj {
    u32 dummy[16];
};

// Texture object: opaque 32-byte record, filled by GXInitTexObj*.
struct GXTexObj {
    // WriteTexObj copies a TexObjData into these 32 bytes, so that type must not outgrow them.
    u32 dummy[8];
};

// Command FIFO record (opaque).
struct GXFifoObj {
    u8 pad[128];
};

// Video mode record (60 bytes, the layout the render device copies).
struct GXRenderModeObj {
    u32 viTVmode;
    u16 fbWidth;
    u16 efbHeight;
    u16 xfbHeight;
    u16 viXOrigin;
    u16 viYOrigin;
    u16 viWidth;
    u16 viHeight;
    // Two bytes of padding come before this field: the first eight members end at 18 and a u32
    // starts at 20. The byte members then end at 57, which alignment rounds up to 60.
    u32 xFBmode;
    u8 field_rendering;
    u8 aa;
    u8 sample_pattern[12][2];
    u8 vfilter[7];
};
using _GXRenderModeObj = GXRenderModeObj;
static_assert(sizeof(GXRenderModeObj) == 60, "render mode record is 60 bytes");

using GXDrawSyncCallback = void (*)(u16 token);
using GXBreakPtCallback = void (*)();
