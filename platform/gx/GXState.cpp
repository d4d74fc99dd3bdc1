// Raster state, texture objects and the texture environment.
#include "platform/gx/GX.h"
#include "platform/gx/GXGlobal.h"
#include "platform/gx/GXTexFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace gxi;

namespace {

// Marks the raster state as changed and passes a size to Advance, 5 unless the caller gives
// another. Setters end with it when they write rs, and so do those for channel control, texture
// generation and loaded maps. The viewport, matrices, cull and clip modes, line and point sizes
// and channel colours live outside rs; their setters call Advance alone and leave rsDirty as it
// was.
void Dirty(u32 bytes = 5) {
    Ctx().rsDirty = true;
    Advance(bytes);
}

// Guards the index into rs.stages. On false the error is already reported under the caller's name,
// so the caller only has to return before it touches the array.
bool StageOk(u32 stage, const char* fn) {
    if (stage < kMaxStages) return true;
    Report(GX_HOST_ERR_BAD_ARGUMENT, std::string(fn) + ": stage " + std::to_string(stage) + " out of range");
    return false;
}

// Level of detail as signed fixed point with 8 fraction bits: 1.5 becomes 384, and anything past
// 64 becomes 16384. The clamp comes before the cast because a float outside the range of s16 has
// no defined conversion. GXGetTexObjLODAll divides by 256 to undo it.
s16 ToLod(f32 v) { return s16(std::clamp(v, -64.0f, 64.0f) * 256.0f); }

}  // namespace

// ---- Raster state --------------------------------------------------------------

void GXSetViewport(f32 xOrig, f32 yOrig, f32 wd, f32 ht, f32 nearZ, f32 farZ) {
    Rec("GXSetViewport", xOrig, yOrig, wd, ht, nearZ, farZ);
    Ctx().vp = {xOrig, yOrig, wd, ht, nearZ, farZ};
    Advance(25);
}

void GXSetViewportJitter(f32 xOrig, f32 yOrig, f32 wd, f32 ht, f32 nearZ, f32 farZ, u32 field) {
    // Called before yOrig is shifted, so Rec gets the caller's own value and not the adjusted one.
    Rec("GXSetViewportJitter", xOrig, yOrig, wd, ht, nearZ, farZ, field);
    // The lower field is drawn half a line higher.
    if (field == 0) yOrig -= 0.5f;
    // Only the resulting viewport is kept, not the field: with field 0 a yOrig of 10 is stored as
    // 9.5, and with any other field the result is what GXSetViewport would store.
    Ctx().vp = {xOrig, yOrig, wd, ht, nearZ, farZ};
    Advance(25);
}

// Turns origin and size into two corners clamped to the frame buffer. A left edge beyond kEfbWidth
// puts both x corners at kEfbWidth, which leaves an area of no width.
void GXSetScissor(u32 left, u32 top, u32 wd, u32 ht) {
    Rec("GXSetScissor", left, top, wd, ht);
    RasterState& s = Ctx().rs;
    s.scissorX0 = s32(std::min(left, kEfbWidth));
    s.scissorY0 = s32(std::min(top, kEfbHeight));
    // Summed in 64 bits so that a huge size cannot wrap: left 16 with width 0xFFFFFFFF would come
    // to 15 in 32 bits, but here it clamps to kEfbWidth.
    s.scissorX1 = s32(std::min<u64>(u64(left) + wd, kEfbWidth));
    s.scissorY1 = s32(std::min<u64>(u64(top) + ht, kEfbHeight));
    Dirty(10);
}

void GXSetCullMode(GXCullMode mode) {
    Rec("GXSetCullMode", mode);
    Ctx().cull = u8(mode & 3);
    Advance(5);
}

void GXSetZMode(GXBool compareEnable, GXCompare func, GXBool updateEnable) {
    Rec("GXSetZMode", compareEnable, func, updateEnable);
    RasterState& s = Ctx().rs;
    // Any nonzero GXBool is stored as exactly 1, here and in the other flag setters.
    s.zEnable = compareEnable ? 1 : 0;
    s.zFunc = u8(func & 7);
    s.zUpdate = updateEnable ? 1 : 0;
    Dirty();
}

void GXSetZCompLoc(GXBool beforeTex) {
    Rec("GXSetZCompLoc", beforeTex);
    Ctx().rs.zBeforeTex = beforeTex ? 1 : 0;
    Dirty();
}

void GXSetColorUpdate(GXBool updateEnable) {
    Rec("GXSetColorUpdate", updateEnable);
    Ctx().rs.colorUpdate = updateEnable ? 1 : 0;
    Dirty();
}

void GXSetAlphaUpdate(GXBool updateEnable) {
    Rec("GXSetAlphaUpdate", updateEnable);
    Ctx().rs.alphaUpdate = updateEnable ? 1 : 0;
    Dirty();
}

void GXSetAlphaCompare(GXCompare comp0, u8 ref0, GXAlphaOp op, GXCompare comp1, u8 ref1) {
    Rec("GXSetAlphaCompare", comp0, ref0, op, comp1, ref1);
    RasterState& s = Ctx().rs;
    // Enum values are masked to their field width, not checked, so nothing is reported for a bad
    // one: a comparison of 9 would be stored as 1. The blend, cull and depth setters work the same
    // way.
    s.alphaComp0 = u8(comp0 & 7);
    s.alphaRef0 = ref0;
    s.alphaOp = u8(op & 3);
    s.alphaComp1 = u8(comp1 & 7);
    s.alphaRef1 = ref1;
    Dirty();
}

void GXSetBlendMode(GXBlendMode type, GXBlendFactor srcFactor, GXBlendFactor dstFactor, GXLogicOp op) {
    Rec("GXSetBlendMode", type, srcFactor, dstFactor, op);
    RasterState& s = Ctx().rs;
    s.blendMode = u8(type & 3);
    s.blendSrc = u8(srcFactor & 7);
    s.blendDst = u8(dstFactor & 7);
    s.logicOp = u8(op & 15);
    Dirty();
}

// Reduces the fog range to three coefficients, so that shading needs only a few float steps per
// pixel to get from screen depth to fog distance.
void GXSetFog(GXFogType type, f32 startZ, f32 endZ, f32 nearZ, f32 farZ, GXColor color) {
    Rec("GXSetFog", type, startZ, endZ, nearZ, farZ, color);
    Context& c = Ctx();
    RasterState& s = c.rs;
    s.fogColor = color;
    // Fog is off until the arguments have passed the checks. An unknown type or an empty range
    // (endZ equal to startZ, or farZ equal to nearZ) therefore leaves it off, with the new colour
    // stored and the old coefficients untouched.
    s.fogType = GX_FOG_NONE;
    const u32 t = type;
    // Accepts 0, or low three bits of 2 or 4 to 7 with or without the bit worth 8: 2, 4 to 7, 10
    // and 12 to 15. Anything above 15 fails the last test.
    const bool valid = t == 0 || ((t & 7) >= 2 && (t & 7) != 3 && (t & ~u32(15)) == 0);
    if (!valid) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetFog: unknown fog type " + std::to_string(t));
    } else if (t != GX_FOG_NONE && endZ != startZ && farZ != nearZ) {
        // Screen depth z (0..1) to the fog distance (0 at start, 1 at end).
        s.fogType = u8(t);
        // Orthographic depth is linear in distance, so the result is fogA * z - fogC and fogB
        // plays no part. With near 1, far 101, start 11 and end 61, fogA is 2 and fogC 0.2: z 0.1
        // gives 0 and z 0.6 gives 1.
        if (t >= GX_FOG_ORTHO_LIN) {
            s.fogA = (farZ - nearZ) / (endZ - startZ);
            s.fogB = 0;
            s.fogC = (startZ - nearZ) / (endZ - startZ);
        } else {
            // Perspective depth has to be inverted first, so the result is fogA / (fogB - z) -
            // fogC. With near 1, far 2, start 1 and end 2 the coefficients are 2, 2 and 1: z 0
            // gives 2 / 2 - 1 = 0, and z 1 gives 2 / 1 - 1 = 1.
            s.fogA = (farZ * nearZ) / ((farZ - nearZ) * (endZ - startZ));
            s.fogB = farZ / (farZ - nearZ);
            s.fogC = startZ / (endZ - startZ);
        }
    }
    Dirty(20);
}

void GXSetDither(GXBool dither) {
    Rec("GXSetDither", dither);
    Ctx().rs.dither = dither ? 1 : 0;
    Dirty();
}

void GXSetClipMode(GXClipMode mode) {
    Rec("GXSetClipMode", mode);
    Ctx().clipMode = u8(mode);
    Advance(5);
}

void GXSetLineWidth(u8 width, u32 texOffsets) {
    Rec("GXSetLineWidth", width, texOffsets);
    Ctx().lineWidth = width;
    Advance(5);
}

void GXSetPointSize(u8 size, u32 texOffsets) {
    Rec("GXSetPointSize", size, texOffsets);
    Ctx().pointSize = size;
    Advance(5);
}

void GXSetProjection(const Mtx44 mtx, GXProjectionType type) {
    Rec("GXSetProjection", static_cast<const void*>(mtx), type);
    Context& c = Ctx();
    // The size is taken from the destination, because an array parameter such as mtx is only a
    // pointer and its sizeof would be that of the pointer.
    std::memcpy(c.proj, mtx, sizeof c.proj);
    c.projType = u8(type);
    // The processor keeps six numbers; the rest of the matrix is implied.
    if (type == GX_PERSPECTIVE) {
        // What survives from the caller is the x and y scales, their offsets in the third column,
        // and the last two entries of the z row. The bottom row becomes (0, 0, -1, 0), so w is
        // minus the eye-space z.
        c.proj[0][1] = c.proj[0][3] = 0;
        c.proj[1][0] = c.proj[1][3] = 0;
        c.proj[2][0] = c.proj[2][1] = 0;
        c.proj[3][0] = c.proj[3][1] = c.proj[3][3] = 0;
        c.proj[3][2] = -1;
    } else {
        // Here the x and y offsets sit in the fourth column, so the third is cleared instead. The
        // bottom row becomes (0, 0, 0, 1), which keeps w at 1.
        c.proj[0][1] = c.proj[0][2] = 0;
        c.proj[1][0] = c.proj[1][2] = 0;
        c.proj[2][0] = c.proj[2][1] = 0;
        c.proj[3][0] = c.proj[3][1] = c.proj[3][2] = 0;
        c.proj[3][3] = 1;
    }
    Advance(33);
}

void GXLoadPosMtxImm(const Mtx mtx, u32 id) {
    Rec("GXLoadPosMtxImm", static_cast<const void*>(mtx), id);
    // Ids count matrix rows, three per matrix, so the ten slots have ids 0, 3, up to 27. An id of
    // 28 or 30 is refused and the slots keep what they held.
    if (id % 3 != 0 || id / 3 >= 10) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXLoadPosMtxImm: matrix slot " + std::to_string(id) + " out of range");
        return;
    }
    std::memcpy(Ctx().posMtx[id / 3], mtx, sizeof(f32) * 12);
    Advance(53);
}

void GXLoadNrmMtxImm(const Mtx mtx, u32 id) {
    Rec("GXLoadNrmMtxImm", static_cast<const void*>(mtx), id);
    if (id % 3 != 0 || id / 3 >= 10) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXLoadNrmMtxImm: matrix slot " + std::to_string(id) + " out of range");
        return;
    }
    // The normal matrix is the upper 3x3 of the one given.
    f32 (*n)[3] = Ctx().nrmMtx[id / 3];
    // Copied entry by entry because the source rows are four wide and the stored ones three; the
    // translation column is dropped, as normals are directions.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) n[r][k] = mtx[r][k];
    Advance(41);
}

void GXLoadTexMtxImm(const Mtx mtx, u32 id, GXTexMtxType type) {
    Rec("GXLoadTexMtxImm", static_cast<const void*>(mtx), id, type);
    // Post-transform ids are tested first, as the range check for ordinary texture matrices below
    // would refuse them. The subtraction is reached only once id is known to be at least
    // GX_PTTEXMTX0, so it cannot wrap.
    if (id >= GX_PTTEXMTX0 && id <= GX_PTTEXMTX19 && (id - GX_PTTEXMTX0) % 3 == 0) {
        // Post-transform matrices are always 3x4; a 2x4 one leaves the third row zero.
        f32 (*m)[4] = Ctx().postMtx[(id - GX_PTTEXMTX0) / 3];
        std::memset(m, 0, sizeof(f32) * 12);
        std::memcpy(m, mtx, sizeof(f32) * (type == GX_MTX2x4 ? 8 : 12));
        Advance(53);
        return;
    }
    if (id < GX_TEXMTX0 || id >= GX_IDENTITY || (id - GX_TEXMTX0) % 3 != 0) {
        Report(GX_HOST_ERR_UNSUPPORTED, "GXLoadTexMtxImm: matrix slot " + std::to_string(id) + " is not supported");
        return;
    }
    const u32 slot = (id - GX_TEXMTX0) / 3;
    Context& c = Ctx();
    // Cleared first so that a 2x4 matrix, which supplies only 8 of the 12 floats, does not inherit
    // the third row of a 3x4 one loaded here earlier.
    std::memset(c.texMtx[slot], 0, sizeof c.texMtx[slot]);
    std::memcpy(c.texMtx[slot], mtx, sizeof(f32) * (type == GX_MTX2x4 ? 8 : 12));
    c.texMtxType[slot] = u8(type);
    Advance(53);
}

void GXSetCurrentMtx(u32 id) {
    Rec("GXSetCurrentMtx", id);
    if (id % 3 != 0 || id / 3 >= 10) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetCurrentMtx: matrix slot out of range");
        return;
    }
    // Kept as the row id given and not as a slot: the last matrix is 27 here, while the load
    // functions index with 27 / 3 = 9.
    Ctx().curMtx = id;
    Advance(5);
}

// ---- Textures ----------------------------------------------------------------

void GXInitTexObj(GXTexObj* obj, void* image, u16 width, u16 height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap) {
    Rec("GXInitTexObj", image, width, height, format, wrapS, wrapT, mipmap);
    if (!obj) return;
    // Starts from a zeroed record, so LOD bias, bias clamp, edge LOD and anisotropy are reset as
    // well. Calls that adjust those settings must therefore come after this one, or their work is
    // lost.
    TexObjData d{};
    d.image = image;
    d.width = width;
    d.height = height;
    d.format = u8(format);
    d.wrapS = u8(wrapS);
    d.wrapT = u8(wrapT);
    d.mipmap = mipmap ? 1 : 0;
    d.minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
    d.magFilter = GX_LINEAR;
    // Only level 0 is read until GXInitTexObjLOD gives the level range, so a
    // texture never reads levels its owner did not allocate.
    d.minLod = 0;
    d.maxLod = 0;
    WriteTexObj(obj, d);
}

void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, f32 minLod, f32 maxLod,
                     f32 lodBias, GXBool biasClamp, GXBool doEdgeLod, GXAnisotropy maxAniso) {
    Rec("GXInitTexObjLOD", minFilt, magFilt, minLod, maxLod, lodBias, biasClamp, doEdgeLod, maxAniso);
    if (!obj) return;
    // Read, change and write back: fields not named here, such as image, size, format and wrap
    // modes, stay as they were. The single-setting functions below follow the same pattern, and
    // none of them touches the context, so a change takes effect in drawing state only through
    // GXLoadTexObj.
    TexObjData d = ReadTexObj(obj);
    d.minFilter = u8(minFilt);
    d.magFilter = u8(magFilt);
    d.minLod = ToLod(minLod);
    d.maxLod = ToLod(maxLod);
    d.lodBias = ToLod(lodBias);
    d.biasClamp = biasClamp ? 1 : 0;
    d.edgeLod = doEdgeLod ? 1 : 0;
    d.maxAniso = u8(maxAniso);
    WriteTexObj(obj, d);
}

void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt) {
    Rec("GXInitTexObjFilter", minFilt, magFilt);
    if (!obj) return;
    TexObjData d = ReadTexObj(obj);
    d.minFilter = u8(minFilt);
    d.magFilter = u8(magFilt);
    WriteTexObj(obj, d);
}

void GXInitTexObjEdgeLOD(GXTexObj* obj, GXBool doEdgeLod) {
    Rec("GXInitTexObjEdgeLOD", doEdgeLod);
    if (!obj) return;
    TexObjData d = ReadTexObj(obj);
    d.edgeLod = doEdgeLod ? 1 : 0;
    WriteTexObj(obj, d);
}

void GXInitTexObjMaxAniso(GXTexObj* obj, GXAnisotropy maxAniso) {
    Rec("GXInitTexObjMaxAniso", maxAniso);
    if (!obj) return;
    TexObjData d = ReadTexObj(obj);
    d.maxAniso = u8(maxAniso);
    WriteTexObj(obj, d);
}

void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT) {
    Rec("GXInitTexObjWrapMode", wrapS, wrapT);
    if (!obj) return;
    TexObjData d = ReadTexObj(obj);
    d.wrapS = u8(wrapS);
    d.wrapT = u8(wrapT);
    WriteTexObj(obj, d);
}

void GXInitTexObjMinLOD(GXTexObj* obj, f32 minLod) {
    if (!obj) return;
    TexObjData d = ReadTexObj(obj);
    d.minLod = ToLod(minLod);
    WriteTexObj(obj, d);
}

void GXInitTexObjMaxLOD(GXTexObj* obj, f32 maxLod) {
    if (!obj) return;
    TexObjData d = ReadTexObj(obj);
    d.maxLod = ToLod(maxLod);
    WriteTexObj(obj, d);
}

void GXInitTexObjLODBias(GXTexObj* obj, f32 lodBias) {
    if (!obj) return;
    TexObjData d = ReadTexObj(obj);
    d.lodBias = ToLod(lodBias);
    WriteTexObj(obj, d);
}

GXTexWrapMode GXGetTexObjWrapS(const GXTexObj* obj) { return GXTexWrapMode(ReadTexObj(obj).wrapS); }
GXTexWrapMode GXGetTexObjWrapT(const GXTexObj* obj) { return GXTexWrapMode(ReadTexObj(obj).wrapT); }
u16 GXGetTexObjWidth(const GXTexObj* obj) { return ReadTexObj(obj).width; }
u16 GXGetTexObjHeight(const GXTexObj* obj) { return ReadTexObj(obj).height; }
GXTexFmt GXGetTexObjFmt(const GXTexObj* obj) { return GXTexFmt(ReadTexObj(obj).format); }
void* GXGetTexObjData(const GXTexObj* obj) { return ReadTexObj(obj).image; }
GXBool GXGetTexObjMipMap(const GXTexObj* obj) { return ReadTexObj(obj).mipmap; }

void GXGetTexObjLODAll(const GXTexObj* obj, GXTexFilter* minFilt, GXTexFilter* magFilt, f32* minLod,
                       f32* maxLod, f32* lodBias, GXBool* biasClamp, GXBool* doEdgeLod,
                       GXAnisotropy* maxAniso) {
    const TexObjData d = ReadTexObj(obj);
    // Each output pointer may be null when the caller has no use for that value.
    if (minFilt) *minFilt = GXTexFilter(d.minFilter);
    if (magFilt) *magFilt = GXTexFilter(d.magFilter);
    // Returns the stored fixed-point value, not the exact one given: 0.3 was truncated to 76 /
    // 256, so 0.296875 comes back, and limits beyond 64 come back as 64.
    if (minLod) *minLod = f32(d.minLod) / 256.0f;
    if (maxLod) *maxLod = f32(d.maxLod) / 256.0f;
    if (lodBias) *lodBias = f32(d.lodBias) / 256.0f;
    if (biasClamp) *biasClamp = d.biasClamp;
    if (doEdgeLod) *doEdgeLod = d.edgeLod;
    if (maxAniso) *maxAniso = GXAnisotropy(d.maxAniso);
}

void GXLoadTexObj(const GXTexObj* obj, GXTexMapID id) {
    Rec("GXLoadTexObj", static_cast<const void*>(obj), id);
    if (id >= kMaxMaps || !obj) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXLoadTexObj: texture map out of range");
        return;
    }
    Context& c = Ctx();
    // The map slot receives the object's settings as they are now; a later change to obj needs
    // another load to show up here. The image itself is held by pointer, so its memory has to
    // outlive the use of the map.
    c.maps[id] = ReadTexObj(obj);
    c.mapLoaded[id] = true;
    Dirty(20);
}

u32 GXGetTexBufferSize(u16 width, u16 height, u32 format, GXBool mipmap, u8 maxLod) {
    // Unknown formats are turned away before TexLevelSize is asked about them, and the caller gets
    // a size of 0.
    if (!GetTileInfo(format).known) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXGetTexBufferSize: unknown format " + std::to_string(format));
        return 0;
    }
    u32 w = width, h = height;
    // Without mipmaps only the base level counts and maxLod is ignored.
    if (!mipmap) return TexLevelSize(w, h, format);
    u32 total = 0;
    // maxLod is a count of levels here, not the index of the last one. An 8x4 texture with maxLod
    // 10 adds 8x4, 4x2, 2x1 and 1x1, then stops.
    for (u32 level = 0; level < maxLod; ++level) {
        total += TexLevelSize(w, h, format);
        // Tested after the addition so that the 1x1 level is itself counted once.
        if (w == 1 && h == 1) break;
        // The shorter side stays at 1 while the longer one goes on halving, as in the step from
        // 2x1 to 1x1.
        w = std::max(1u, w >> 1);
        h = std::max(1u, h >> 1);
    }
    return total;
}

GXColor GXHostDecodeTexel(const void* data, u16 width, u16 height, GXTexFmt format, u32 x, u32 y) {
    // Missing data, a position outside the image or a format that cannot be sampled gives
    // transparent black, without a report.
    if (!data || x >= width || y >= height || !IsSampledFormat(format)) return {0, 0, 0, 0};
    const u32 v = DecodeTexel(static_cast<const u8*>(data), width, height, format, x, y);
    // The decoded word has red in its lowest byte and alpha in its highest: 0x80402010 gives r
    // 0x10, g 0x20, b 0x40 and a 0x80.
    return {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
}

// ---- Texture environment ---------------------------------------------------------

void GXSetNumChans(u8 nChans) {
    Rec("GXSetNumChans", nChans);
    Ctx().numChans = std::min<u8>(nChans, 2);
    Dirty();
}

void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, u32 lightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn) {
    Rec("GXSetChanCtrl", chan, enable, ambSrc, matSrc, lightMask, diffFn, attnFn);
    Context& c = Ctx();
    // Writes one entry of c.chan, where 0 and 1 are the two colour channels and 2 and 3 their
    // alphas. The combined ids below call it twice, so colour i and alpha i + 2 get the same
    // settings.
    auto set = [&](u32 i) {
        ChanCtrl& ch = c.chan[i];
        ch.enable = enable ? 1 : 0;
        ch.ambSrc = u8(ambSrc & 1);
        ch.matSrc = u8(matSrc & 1);
        ch.lightMask = u8(lightMask);
        // An unknown diffuse or attenuation function falls back to none instead of being masked
        // into some other valid one.
        ch.diffFn = u8(diffFn <= GX_DF_CLAMP ? diffFn : GX_DF_NONE);
        ch.attnFn = u8(attnFn <= GX_AF_NONE ? attnFn : GX_AF_NONE);
    };
    switch (chan) {
    case GX_COLOR0: set(0); break;
    case GX_COLOR1: set(1); break;
    case GX_ALPHA0: set(2); break;
    case GX_ALPHA1: set(3); break;
    case GX_COLOR0A0: set(0); set(2); break;
    case GX_COLOR1A1: set(1); set(3); break;
    // Leaves before Dirty, since no channel was written.
    default: Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetChanCtrl: unknown channel"); return;
    }
    Dirty();
}

void GXSetChanMatColor(GXChannelID chan, GXColor matColor) {
    Rec("GXSetChanMatColor", chan, matColor);
    Context& c = Ctx();
    const u32 i = (chan == GX_COLOR1 || chan == GX_ALPHA1 || chan == GX_COLOR1A1) ? 1 : 0;
    c.chan[i].mat = matColor;
    c.chan[i + 2].mat = matColor;
    Advance(5);
}

void GXSetChanAmbColor(GXChannelID chan, GXColor ambColor) {
    Rec("GXSetChanAmbColor", chan, ambColor);
    Context& c = Ctx();
    const u32 i = (chan == GX_COLOR1 || chan == GX_ALPHA1 || chan == GX_COLOR1A1) ? 1 : 0;
    c.chan[i].amb = ambColor;
    c.chan[i + 2].amb = ambColor;
    Advance(5);
}

void GXSetNumTexGens(u8 nTexGens) {
    Rec("GXSetNumTexGens", nTexGens);
    Ctx().numTexGens = std::min<u8>(nTexGens, kMaxTexGens);
    Dirty();
}

void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType func, GXTexGenSrc src, u32 mtx, GXBool normalize,
                       u32 postMtx) {
    Rec("GXSetTexCoordGen2", dst, func, src, mtx, normalize, postMtx);
    if (dst >= kMaxTexGens) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetTexCoordGen2: coordinate out of range");
        return;
    }
    // Valid are GX_PTIDENTITY and the first row id of each post-transform matrix, in steps of
    // three. The range tests come first so that the subtraction cannot wrap.
    if (postMtx != GX_PTIDENTITY && (postMtx < GX_PTTEXMTX0 || postMtx > GX_PTTEXMTX19 || (postMtx - GX_PTTEXMTX0) % 3)) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetTexCoordGen2: post-transform matrix " + std::to_string(postMtx) + " out of range");
        // A bad post-transform matrix does not cancel the call as a bad dst does: the coordinate
        // is still set up, only without that second transform.
        postMtx = GX_PTIDENTITY;
    }
    Ctx().texGen[dst] = TexGen{u8(func), u8(src), u8(normalize ? 1 : 0), mtx, postMtx};
    Dirty();
}

void GXSetNumTevStages(u8 nStages) {
    Rec("GXSetNumTevStages", nStages);
    // The count is at least 1, so a request for 0 still leaves one stage active.
    Ctx().rs.numStages = u8(std::clamp<u32>(nStages, 1, kMaxStages));
    Dirty();
}

void GXSetNumIndStages(u8 nStages) {
    Rec("GXSetNumIndStages", nStages);
    if (nStages > GX_MAX_INDTEXSTAGE) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetNumIndStages: " + std::to_string(nStages) + " stages, at most 4");
        // After the report the call goes on with the largest allowed count, which keeps
        // numIndStages within the size of indOrder's valid indices.
        nStages = GX_MAX_INDTEXSTAGE;
    }
    Ctx().rs.numIndStages = nStages;
    Dirty();
}

void GXSetIndTexOrder(GXIndTexStageID indStage, GXTexCoordID coord, GXTexMapID map) {
    Rec("GXSetIndTexOrder", indStage, coord, map);
    if (indStage >= GX_MAX_INDTEXSTAGE) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetIndTexOrder: indirect stage out of range");
        return;
    }
    IndOrder& o = Ctx().rs.indOrder[indStage];
    // A coordinate or map out of range is stored as the null value and is not reported, while a
    // bad indirect stage above ends the call because it would index past the array.
    o.texCoord = u8(coord < GX_MAX_TEXCOORD ? coord : GX_TEXCOORD_NULL);
    o.texMap = u8(map < GX_MAX_TEXMAP ? map : GX_TEXMAP_NULL);
    Dirty();
}

void GXSetIndTexCoordScale(GXIndTexStageID indStage, GXIndTexScale scaleS, GXIndTexScale scaleT) {
    Rec("GXSetIndTexCoordScale", indStage, scaleS, scaleT);
    // Both scales are checked before either is written, so a refused call never leaves a
    // half-changed pair.
    if (indStage >= GX_MAX_INDTEXSTAGE || scaleS >= GX_MAX_ITSCALE || scaleT >= GX_MAX_ITSCALE) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetIndTexCoordScale: argument out of range");
        return;
    }
    IndOrder& o = Ctx().rs.indOrder[indStage];
    o.scaleS = u8(scaleS);
    o.scaleT = u8(scaleT);
    Dirty();
}

void GXSetIndTexMtx(GXIndTexMtxID mtx, const f32 offset[2][3], s8 scaleExp) {
    Rec("GXSetIndTexMtx", mtx, static_cast<const void*>(offset), scaleExp);
    if (mtx < GX_ITM_0 || mtx > GX_ITM_2 || !offset) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetIndTexMtx: matrix " + std::to_string(mtx) + " out of range");
        return;
    }
    RasterState& s = Ctx().rs;
    const u32 i = mtx - GX_ITM_0;
    // Kept as the processor does: 11-bit signed entries in 1/1024 (truncated), exponent -17..46.
    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < 3; ++k) {
            // An entry of 0.5 becomes 512 and -1 becomes -1024, but 1 would be 1024, one more than
            // the range holds, and is stored as 1023.
            const f32 v = std::clamp(offset[r][k] * 1024.0f, -1024.0f, 1023.0f);
            // Infinities have already been clamped to a limit, so this test is for NaN, which
            // passes through the clamp and has no defined integer conversion.
            s.indMtx[i][r][k] = std::isfinite(v) ? s32(v) : 0;
        }
    }
    // Clamped as an int and then narrowed; both limits fit s8, so the cast loses nothing.
    s.indExp[i] = s8(std::clamp<int>(scaleExp, -17, 46));
    Dirty(15);
}

void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel biasSel,
                      GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT, GXBool addPrev, GXBool utcLod,
                      GXIndTexAlphaSel alphaSel) {
    Rec("GXSetTevIndirect", stage, indStage, format, biasSel, matrix, wrapS, wrapT, addPrev, utcLod, alphaSel);
    if (!StageOk(stage, "GXSetTevIndirect")) return;
    // The arguments are tested together before the first write, so the stage keeps its earlier
    // indirect settings in full when one of them is bad.
    if (indStage >= GX_MAX_INDTEXSTAGE || format >= GX_MAX_ITFORMAT || biasSel >= GX_MAX_ITBIAS ||
        matrix > GX_ITM_T2 || wrapS >= GX_MAX_ITWRAP || wrapT >= GX_MAX_ITWRAP || alphaSel >= GX_MAX_ITBALPHA) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetTevIndirect: argument out of range");
        return;
    }
    TevStage& g = Ctx().rs.stages[stage];
    g.indStage = u8(indStage);
    g.indFormat = u8(format);
    g.indBias = u8(biasSel);
    g.indMtx = u8(matrix);
    g.indWrapS = u8(wrapS);
    g.indWrapT = u8(wrapT);
    g.indAddPrev = addPrev ? 1 : 0;
    g.indUtcLod = utcLod ? 1 : 0;
    g.indAlpha = u8(alphaSel);
    Dirty();
}

void GXSetTevDirect(GXTevStageID stage) {
    Rec("GXSetTevDirect", stage);
    if (!StageOk(stage, "GXSetTevDirect")) return;
    TevStage& g = Ctx().rs.stages[stage];
    // Zeroes the same nine fields that GXSetTevIndirect writes, so no part of an earlier indirect
    // setup stays behind in the stage.
    g.indStage = g.indFormat = g.indBias = g.indMtx = g.indWrapS = g.indWrapT = 0;
    g.indAddPrev = g.indUtcLod = g.indAlpha = 0;
    Dirty();
}

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, u32 map, GXChannelID color) {
    Rec("GXSetTevOrder", stage, coord, map, color);
    if (!StageOk(stage, "GXSetTevOrder")) return;
    TevStage& g = Ctx().rs.stages[stage];
    g.texCoord = u8(coord);
    // The disable flag can be combined with a map number and takes precedence over it. Otherwise
    // only the low byte is kept as the map.
    g.texMap = (map & GX_TEX_DISABLE) ? u16(GX_TEXMAP_NULL) : u16(map & 0xFF);
    g.channel = u8(color);
    Dirty();
}

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d) {
    Rec("GXSetTevColorIn", stage, a, b, c, d);
    if (!StageOk(stage, "GXSetTevColorIn")) return;
    TevStage& g = Ctx().rs.stages[stage];
    // Colour arguments need four bits, alpha arguments in GXSetTevAlphaIn only three, hence the
    // different masks.
    g.colorIn[0] = u8(a & 15); g.colorIn[1] = u8(b & 15); g.colorIn[2] = u8(c & 15); g.colorIn[3] = u8(d & 15);
    Dirty();
}

void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d) {
    Rec("GXSetTevAlphaIn", stage, a, b, c, d);
    if (!StageOk(stage, "GXSetTevAlphaIn")) return;
    TevStage& g = Ctx().rs.stages[stage];
    g.alphaIn[0] = u8(a & 7); g.alphaIn[1] = u8(b & 7); g.alphaIn[2] = u8(c & 7); g.alphaIn[3] = u8(d & 7);
    Dirty();
}

void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID outReg) {
    Rec("GXSetTevColorOp", stage, op, bias, scale, clamp, outReg);
    if (!StageOk(stage, "GXSetTevColorOp")) return;
    // Operations form two groups, add and subtract, then the comparisons, with a gap of unused
    // values between them. A value in the gap or past the end is refused, and the stage keeps its
    // previous operation.
    if ((op > GX_TEV_SUB && op < GX_TEV_COMP_R8_GT) || op > GX_TEV_COMP_RGB8_EQ) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetTevColorOp: unknown operation " + std::to_string(op));
        return;
    }
    TevStage& g = Ctx().rs.stages[stage];
    g.colorOp = u8(op); g.colorBias = u8(bias & 3); g.colorScale = u8(scale & 3);
    g.colorClamp = clamp ? 1 : 0; g.colorReg = u8(outReg & 3);
    Dirty();
}

void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID outReg) {
    Rec("GXSetTevAlphaOp", stage, op, bias, scale, clamp, outReg);
    if (!StageOk(stage, "GXSetTevAlphaOp")) return;
    if ((op > GX_TEV_SUB && op < GX_TEV_COMP_R8_GT) || op > GX_TEV_COMP_A8_EQ) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetTevAlphaOp: unknown operation " + std::to_string(op));
        return;
    }
    TevStage& g = Ctx().rs.stages[stage];
    g.alphaOp = u8(op); g.alphaBias = u8(bias & 3); g.alphaScale = u8(scale & 3);
    g.alphaClamp = clamp ? 1 : 0; g.alphaReg = u8(outReg & 3);
    Dirty();
}

void GXSetTevColor(GXTevRegID id, GXColor color) {
    Rec("GXSetTevColor", id, color);
    s16* r = Ctx().rs.regs[id & 3];
    // The registers are signed 16-bit because GXSetTevColorS10 can also store values below 0 and
    // above 255 in them; from here they get 0 to 255.
    r[0] = color.r; r[1] = color.g; r[2] = color.b; r[3] = color.a;
    Dirty();
}

void GXSetTevColorS10(GXTevRegID id, GXColorS10 color) {
    Rec("GXSetTevColorS10", id, color.r, color.g, color.b, color.a);
    s16* r = Ctx().rs.regs[id & 3];
    // Limits each component to the signed 11-bit range, so 2000 is stored as 1023 and -2000 as
    // -1024.
    auto c10 = [](s16 v) { return s16(std::clamp<int>(v, -1024, 1023)); };
    r[0] = c10(color.r); r[1] = c10(color.g); r[2] = c10(color.b); r[3] = c10(color.a);
    Dirty();
}

void GXSetTevKColor(GXTevKColorID id, GXColor color) {
    Rec("GXSetTevKColor", id, color);
    // Constants are kept as bytes apart from the registers, so setting one does not disturb the
    // register with the same number. Stages choose among them through kcsel and kasel.
    u8* k = Ctx().rs.konst[id & 3];
    k[0] = color.r; k[1] = color.g; k[2] = color.b; k[3] = color.a;
    Dirty();
}

void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel) {
    Rec("GXSetTevKColorSel", stage, sel);
    if (!StageOk(stage, "GXSetTevKColorSel")) return;
    Ctx().rs.stages[stage].kcsel = u8(sel & 31);
    Dirty();
}

void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel) {
    Rec("GXSetTevKAlphaSel", stage, sel);
    if (!StageOk(stage, "GXSetTevKAlphaSel")) return;
    Ctx().rs.stages[stage].kasel = u8(sel & 31);
    Dirty();
}

void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel) {
    Rec("GXSetTevSwapMode", stage, rasSel, texSel);
    if (!StageOk(stage, "GXSetTevSwapMode")) return;
    Ctx().rs.stages[stage].rasSwap = u8(rasSel & 3);
    Ctx().rs.stages[stage].texSwap = u8(texSel & 3);
    Dirty();
}

void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha) {
    Rec("GXSetTevSwapModeTable", table, red, green, blue, alpha);
    // Four tables are shared by the stages, which pick one by number in GXSetTevSwapMode. Changing
    // a table therefore affects each stage that selects it.
    u8* t = Ctx().rs.swap[table & 3];
    t[0] = u8(red & 3); t[1] = u8(green & 3); t[2] = u8(blue & 3); t[3] = u8(alpha & 3);
    Dirty();
}

// Sets up a whole stage for a preset mode through the four ordinary setters. With the plain add
// chosen at the end, a stage computes d + (1 - c) * a + c * b from its inputs a, b, c and d.
void GXSetTevOp(GXTevStageID stage, GXTevMode mode) {
    // Checked here as well as in the setters, so a bad stage is reported once and not once per
    // setter.
    if (!StageOk(stage, "GXSetTevOp")) return;
    // The first stage has no earlier result to build on and takes the rasterised colour; later
    // stages take the output of the one before.
    const GXTevColorArg carg = stage == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
    const GXTevAlphaArg aarg = stage == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
    switch (mode) {
    case GX_MODULATE:
        // With a and d zero the sum is c * b, the texture times the incoming colour; alpha is
        // multiplied likewise.
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, carg, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, aarg, GX_CA_ZERO);
        break;
    case GX_DECAL:
        // Texture alpha mixes from the incoming colour to the texture colour: at 0 the incoming
        // colour stays, at full alpha the texture replaces it. The incoming alpha passes through
        // as d.
        GXSetTevColorIn(stage, carg, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, aarg);
        break;
    case GX_BLEND:
        // Each texture channel mixes from the incoming colour towards white, while alpha is
        // multiplied as in GX_MODULATE.
        GXSetTevColorIn(stage, carg, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, aarg, GX_CA_ZERO);
        break;
    case GX_REPLACE:
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        break;
    default:
        // Any other mode passes the incoming colour and alpha through and leaves the texture out.
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, carg);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, aarg);
        break;
    }
    // Common to each mode: no bias, scale 1, and a clamped result in GX_TEVPREV, which is where
    // the next stage's GX_CC_CPREV and GX_CA_APREV inputs read from.
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}
