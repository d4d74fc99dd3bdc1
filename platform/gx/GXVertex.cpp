// Vertex formats, immediate vertices, display lists and primitive set-up.
#include "platform/gx/GX.h"
#include "platform/gx/GXGlobal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

using namespace gxi;

namespace {

// A vertex after projection but before the divide by w. attr holds two colours of four floats at 0
// to 7, then three floats per generated coordinate from 8 on; AttrCount and both transform paths
// rely on that layout.
struct ClipVertex {
    f32 clip[4];
    f32 attr[kMaxAttr];
};

u32 CompSize(u32 type) {
    switch (type) {
    case GX_U8: case GX_S8: return 1;
    case GX_U16: case GX_S16: return 2;
    case GX_F32: return 4;
    default: return 0;
    }
}

// The default covers the four-byte types, RGBX8 with its unused byte among them.
u32 ColorSize(u32 type) {
    switch (type) {
    case GX_RGB565: case GX_RGBA4: return 2;
    case GX_RGB8: case GX_RGBA6: return 3;
    default: return 4;
    }
}

// The normal has a single place in the stream order, filled by either attribute; NBT wins when its
// descriptor is set.
u32 NormalAttr(const Context& c) {
    return c.vtxDesc[GX_VA_NBT] != GX_NONE ? u32(GX_VA_NBT) : u32(GX_VA_NRM);
}

// Bytes of one attribute's data (not the index).
u32 AttrDataSize(const Context& c, u32 fmt, u32 attr) {
    const VtxAttrFmt& f = c.vat[fmt][attr];
    if (attr == GX_VA_POS) return CompSize(f.type) * (f.cnt == GX_POS_XY ? 2 : 3);
    if (attr == GX_VA_NRM || attr == GX_VA_NBT) {
        // Normal, binormal and tangent count as nine components even though DecodeVertex keeps
        // three, because the stream has to advance past all of them.
        const u32 n = (attr == GX_VA_NBT || f.cnt != GX_NRM_XYZ) ? 9 : 3;
        return CompSize(f.type) * n;
    }
    if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) return ColorSize(f.type);
    if (attr >= GX_VA_TEX0 && attr <= GX_VA_TEX7) return CompSize(f.type) * (f.cnt == GX_TEX_S ? 1 : 2);
    return 0;
}

// Attributes in the order they appear in a vertex.
constexpr u32 kOrder[] = {GX_VA_PNMTXIDX, GX_VA_TEX0MTXIDX, GX_VA_TEX1MTXIDX, GX_VA_TEX2MTXIDX,
                          GX_VA_TEX3MTXIDX, GX_VA_TEX4MTXIDX, GX_VA_TEX5MTXIDX, GX_VA_TEX6MTXIDX,
                          GX_VA_TEX7MTXIDX, GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_CLR1,
                          GX_VA_TEX0, GX_VA_TEX1, GX_VA_TEX2, GX_VA_TEX3, GX_VA_TEX4, GX_VA_TEX5,
                          GX_VA_TEX6, GX_VA_TEX7};

// Adds up what one vertex takes in the stream, so an indexed attribute counts its index and not
// its data. A 16-bit position index, a direct RGBA8 colour and a direct pair of f32 coordinates
// make 2 + 4 + 8 = 14 bytes. Zero means that no position is described, which GXBegin and
// GXCallDisplayList report as an error.
u32 VertexSize(const Context& c, u32 fmt) {
    if (c.vtxDesc[GX_VA_POS] == GX_NONE) return 0;
    u32 size = 0;
    for (u32 a : kOrder) {
        const u32 attr = a == GX_VA_NRM ? NormalAttr(c) : a;
        const u32 d = c.vtxDesc[attr];
        if (d == GX_NONE) continue;
        // Matrix indices are one byte in the stream and have no component format.
        if (attr <= GX_VA_TEX7MTXIDX) { size += 1; continue; }
        size += d == GX_DIRECT ? AttrDataSize(c, fmt, attr) : (d == GX_INDEX8 ? 1 : 2);
    }
    return size;
}

inline f32 ReadF32(const u8* p) {
    const u32 v = u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
    f32 f;
    // Copying the bits avoids reading a float through a pointer of another type; the bytes were
    // put together big-endian above, whatever the host's order and the alignment of p.
    std::memcpy(&f, &v, 4);
    return f;
}

// Fixed-point types are multiplied by scale; an f32 component is taken as it is.
inline f32 ReadComp(const u8* p, u32 type, f32 scale) {
    switch (type) {
    case GX_U8: return f32(p[0]) * scale;
    case GX_S8: return f32(s8(p[0])) * scale;
    case GX_U16: return f32(u16(p[0] << 8 | p[1])) * scale;
    // The step through s16 brings in the sign: bytes FF 00 become -256, which is -1 with a scale
    // of 1/256.
    case GX_S16: return f32(s16(u16(p[0] << 8 | p[1]))) * scale;
    case GX_F32: return ReadF32(p);
    default: return 0.0f;
    }
}

// Channels come out as floats from 0 to 255, narrow ones widened by repeating their top bits so
// that full intensity reaches 255. Types without alpha give 255.
void ReadColor(const u8* p, u32 type, f32 out[4]) {
    u32 r, g, b, a = 255;
    switch (type) {
    case GX_RGB565: {
        const u32 v = u32(p[0]) << 8 | p[1];
        r = ((v >> 11) << 3) | (v >> 13);
        g = (((v >> 5) & 63) << 2) | ((v >> 9) & 3);
        b = ((v & 31) << 3) | ((v >> 2) & 7);
        break;
    }
    case GX_RGB8: case GX_RGBX8: r = p[0]; g = p[1]; b = p[2]; break;
    case GX_RGBA4: r = (p[0] >> 4) * 17; g = (p[0] & 15) * 17; b = (p[1] >> 4) * 17; a = (p[1] & 15) * 17; break;
    case GX_RGBA6: {
        const u32 v = u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
        auto e6 = [](u32 x) { return (x << 2) | (x >> 4); };
        r = e6((v >> 18) & 63); g = e6((v >> 12) & 63); b = e6((v >> 6) & 63); a = e6(v & 63);
        break;
    }
    default: r = p[0]; g = p[1]; b = p[2]; a = p[3]; break;
    }
    out[0] = f32(r); out[1] = f32(g); out[2] = f32(b); out[3] = f32(a);
}

// One decoded vertex. Fields that the descriptor leaves out keep these defaults, and the has flags
// tell the transform whether a colour or matrix index really came with the vertex or the context's
// own setting applies.
struct Vtx {
    f32 pos[3] = {0, 0, 0};
    f32 nrm[3] = {0, 0, 0};
    f32 clr[2][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
    bool hasClr[2] = {false, false};
    f32 tex[8][2] = {};
    u8 pnIdx = 0;
    bool hasPnIdx = false;
    u8 texIdx[8] = {};
    bool hasTexIdx[8] = {};
};

// Stands in for the data of an indexed attribute without an array. It must be at least as long as
// the longest read in DecodeVertex, three f32 or 12 bytes.
const u8 kZeros[64] = {};

// The attributes present in a vertex, in stream order, worked out once per draw.
struct DecodeStep {
    u32 attr;
    u32 desc;
    // Bytes to step over when the attribute is direct; an index advances by its own one or two
    // bytes instead.
    u32 dataSize;
    // The array that indices point into, with stride as the distance between its elements.
    const u8* base;
    u32 stride;
    VtxAttrFmt fmt;
    f32 scale;
};

// Walks kOrder once and keeps what decoding needs, so the per-vertex loop does not search the
// descriptor again. steps needs room for one entry per attribute described, and the entries have
// to stay in stream order because DecodeVertex finds each attribute by the bytes consumed before
// it.
u32 MakePlan(const Context& c, u32 fmt, DecodeStep* steps) {
    u32 n = 0;
    for (u32 a : kOrder) {
        const u32 attr = a == GX_VA_NRM ? NormalAttr(c) : a;
        const u32 d = c.vtxDesc[attr];
        if (d == GX_NONE) continue;
        DecodeStep& st = steps[n++];
        st.attr = attr;
        st.desc = d;
        st.fmt = c.vat[fmt][attr];
        st.dataSize = attr <= GX_VA_TEX7MTXIDX ? 1 : AttrDataSize(c, fmt, attr);
        st.base = c.arrayBase[attr];
        st.stride = c.arrayStride[attr];
        // NBT data may have been given under the plain normal's name, so that array and stride
        // serve when NBT has none.
        if (!st.base && attr == GX_VA_NBT) { st.base = c.arrayBase[GX_VA_NRM]; st.stride = c.arrayStride[GX_VA_NRM]; }
        if (attr == GX_VA_NRM || attr == GX_VA_NBT) {
            // Normals ignore the format's frac and use a fixed scale: 64 stands for 1.0 in s8 and
            // 16384 in s16.
            st.scale = st.fmt.type == GX_S8 ? 1.0f / 64 : (st.fmt.type == GX_S16 ? 1.0f / 16384 : 1.0f);
        } else {
            // frac is the number of fraction bits: 8 gives 1/256. The mask keeps the shift below
            // the width of the type.
            st.scale = 1.0f / f32(1u << (st.fmt.frac & 31));
        }
        // The draw goes on after this report, with DecodeVertex reading zeros for the attribute.
        // Matrix indices are left out of the test since they come straight from the stream.
        if (d != GX_DIRECT && !st.base && attr > GX_VA_TEX7MTXIDX) {
            Report(GX_HOST_ERR_BAD_ARGUMENT, "indexed attribute " + std::to_string(attr) + " has no array");
        }
    }
    return n;
}

// Reads one vertex at p (advanced past it).
void DecodeVertex(const DecodeStep* steps, u32 count, const u8*& p, Vtx& v) {
    // After the loop p has moved by VertexSize bytes, so consecutive calls walk through the
    // stream.
    for (u32 i = 0; i < count; ++i) {
        const DecodeStep& st = steps[i];
        const u32 attr = st.attr;
        if (attr == GX_VA_PNMTXIDX) { v.pnIdx = *p++; v.hasPnIdx = true; continue; }
        if (attr <= GX_VA_TEX7MTXIDX) {
            // Relies on the texture matrix index attributes being numbered from 1 to 8 in order.
            v.texIdx[attr - 1] = *p++;
            v.hasTexIdx[attr - 1] = true;
            continue;
        }
        const u8* data;
        if (st.desc == GX_DIRECT) {
            data = p;
            p += st.dataSize;
        } else {
            u32 index;
            if (st.desc == GX_INDEX8) { index = *p; p += 1; }
            else { index = u32(p[0]) << 8 | p[1]; p += 2; }
            // Index 3 with a stride of 12 reads at byte 36 of the array.
            data = st.base ? st.base + size_t(index) * st.stride : kZeros;
        }
        const VtxAttrFmt& f = st.fmt;
        if (attr == GX_VA_POS) {
            if (f.type == GX_F32) {
                v.pos[0] = ReadF32(data);
                v.pos[1] = ReadF32(data + 4);
                v.pos[2] = f.cnt == GX_POS_XY ? 0.0f : ReadF32(data + 8);
            } else {
                const u32 cs = CompSize(f.type);
                v.pos[0] = ReadComp(data, f.type, st.scale);
                v.pos[1] = ReadComp(data + cs, f.type, st.scale);
                v.pos[2] = f.cnt == GX_POS_XY ? 0.0f : ReadComp(data + 2 * cs, f.type, st.scale);
            }
        } else if (attr == GX_VA_NRM || attr == GX_VA_NBT) {
            const u32 cs = CompSize(f.type);
            // Of an NBT triple the first vector is used; dataSize or the index has already carried
            // p past the rest.
            for (int k = 0; k < 3; ++k) v.nrm[k] = ReadComp(data + k * cs, f.type, st.scale);
        } else if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
            const u32 ch = attr - GX_VA_CLR0;
            ReadColor(data, f.type, v.clr[ch]);
            // A format that declares no alpha is opaque even if its type stores one.
            if (f.cnt == GX_CLR_RGB) v.clr[ch][3] = 255;
            v.hasClr[ch] = true;
        } else {
            const u32 t = attr - GX_VA_TEX0;
            const u32 cs = CompSize(f.type);
            v.tex[t][0] = ReadComp(data, f.type, st.scale);
            // A lone s coordinate gets t = 0.
            v.tex[t][1] = f.cnt == GX_TEX_S ? 0.0f : ReadComp(data + cs, f.type, st.scale);
        }
    }
}

// A draw whose attributes are all direct f32 positions, normals and
// coordinates and 8-bit colours, without matrix indices (the usual immediate
// vertex), decoded by fixed offsets instead of per-attribute dispatch.
struct FastLayout {
    // Doubles as the running offset while MakeFastLayout adds attributes. An f32 XYZ position, an
    // RGBA8 colour and an f32 ST pair sit at 0, 12 and 16, and size ends at 24.
    u32 size = 0;
    u32 pos = 0;
    bool posXY = false;
    bool hasNrm = false;
    u32 nrm = 0;
    // Used entries of the arrays below, packed from the front; clrCh and texT say which channel or
    // coordinate an entry feeds, so a vertex with only TEX3 has nTex 1 and texT[0] 3.
    u32 nClr = 0, nTex = 0;
    u32 clrCh[2], clrOff[2];
    bool clrAlpha[2];
    u32 texT[8], texOff[8];
    bool texS[8];
};

// l must be freshly made, because offsets and counts are added to what it holds. When the result
// is false it may be partly filled and is not to be used.
bool MakeFastLayout(const DecodeStep* steps, u32 count, FastLayout& l) {
    for (u32 i = 0; i < count; ++i) {
        const DecodeStep& st = steps[i];
        // An index would have to be looked up in its array, which fixed offsets into the stream
        // cannot do.
        if (st.desc != GX_DIRECT) return false;
        const VtxAttrFmt& f = st.fmt;
        if (st.attr == GX_VA_POS) {
            if (f.type != GX_F32) return false;
            l.pos = l.size;
            l.posXY = f.cnt == GX_POS_XY;
        } else if (st.attr == GX_VA_NRM) {
            if (f.type != GX_F32 || f.cnt != GX_NRM_XYZ) return false;
            l.hasNrm = true;
            l.nrm = l.size;
        } else if (st.attr == GX_VA_CLR0 || st.attr == GX_VA_CLR1) {
            // Only colours of whole bytes qualify, since DecodeFast does no bit unpacking.
            if (f.type != GX_RGB8 && f.type != GX_RGBX8 && f.type != GX_RGBA8) return false;
            l.clrCh[l.nClr] = st.attr - GX_VA_CLR0;
            l.clrOff[l.nClr] = l.size;
            l.clrAlpha[l.nClr] = f.type == GX_RGBA8 && f.cnt != GX_CLR_RGB;
            ++l.nClr;
        } else if (st.attr >= GX_VA_TEX0 && st.attr <= GX_VA_TEX7) {
            if (f.type != GX_F32) return false;
            l.texT[l.nTex] = st.attr - GX_VA_TEX0;
            l.texOff[l.nTex] = l.size;
            l.texS[l.nTex] = f.cnt == GX_TEX_S;
            ++l.nTex;
        } else {
            return false;
        }
        // Unused bytes are counted too, such as the fourth of an RGBX8 colour, so size matches
        // VertexSize.
        l.size += st.dataSize;
    }
    return true;
}

// Same fields and values as DecodeVertex for a layout MakeFastLayout accepted.
inline void DecodeFast(const FastLayout& l, const u8* p, Vtx& v) {
    const u8* q = p + l.pos;
    v.pos[0] = ReadF32(q);
    v.pos[1] = ReadF32(q + 4);
    v.pos[2] = l.posXY ? 0.0f : ReadF32(q + 8);
    if (l.hasNrm) {
        const u8* n = p + l.nrm;
        v.nrm[0] = ReadF32(n);
        v.nrm[1] = ReadF32(n + 4);
        v.nrm[2] = ReadF32(n + 8);
    }
    for (u32 i = 0; i < l.nClr; ++i) {
        const u8* c = p + l.clrOff[i];
        f32* out = v.clr[l.clrCh[i]];
        out[0] = f32(c[0]);
        out[1] = f32(c[1]);
        out[2] = f32(c[2]);
        out[3] = l.clrAlpha[i] ? f32(c[3]) : 255.0f;
        v.hasClr[l.clrCh[i]] = true;
    }
    for (u32 i = 0; i < l.nTex; ++i) {
        const u8* t = p + l.texOff[i];
        f32* out = v.tex[l.texT[i]];
        out[0] = ReadF32(t);
        out[1] = l.texS[i] ? 0.0f : ReadF32(t + 4);
    }
}

// w scales the translation column; the callers here pass 1. in and out must not overlap, as each
// row reads all of in after earlier rows were written.
void MulMtx(const f32 m[3][4], const f32 in[3], f32 w, f32 out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3] * w;
}

// Takes one vertex to clip space and works out its colours and texture coordinates from the
// context. TransformFastVertex repeats this arithmetic for the common case, so a change here has
// to be made there as well, or the two paths will draw differently.
inline void Transform(const Context& c, const Vtx& v, ClipVertex& out) {
    // Matrix ids count rows and each matrix has three, so id 6 is slot 2. A vertex's own index
    // comes before the current matrix.
    u32 slot = (v.hasPnIdx ? v.pnIdx : c.curMtx) / 3;
    // There are ten position matrices; an id beyond them falls back to the first.
    if (slot >= 10) slot = 0;
    f32 eye[3];
    MulMtx(c.posMtx[slot], v.pos, 1.0f, eye);
    for (int r = 0; r < 4; ++r) {
        out.clip[r] = c.proj[r][0] * eye[0] + c.proj[r][1] * eye[1] + c.proj[r][2] * eye[2] + c.proj[r][3];
    }
    f32 nrm[3] = {0, 0, 0};
    // Entries 2 and 3 are the alpha halves of channels 0 and 1. Without lighting the normal stays
    // zero and its matrix product is saved.
    if (c.chan[0].enable || c.chan[1].enable || c.chan[2].enable || c.chan[3].enable) {
        const f32 (*n)[3] = c.nrmMtx[slot];
        for (int r = 0; r < 3; ++r) nrm[r] = n[r][0] * v.nrm[0] + n[r][1] * v.nrm[1] + n[r][2] * v.nrm[2];
    }
    for (u32 ch = 0; ch < c.numChans; ++ch) {
        ChannelColor(c, ch, eye, nrm, v.hasClr[ch] ? v.clr[ch] : nullptr, out.attr + ch * 4);
    }
    for (u32 i = 0; i < c.numTexGens; ++i) {
        const TexGen& g = c.texGen[i];
        // What a generator gets when its source is none of those below.
        f32 src[3] = {0, 0, 1};
        if (g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7) {
            src[0] = v.tex[g.src - GX_TG_TEX0][0];
            src[1] = v.tex[g.src - GX_TG_TEX0][1];
        } else if (g.src == GX_TG_POS) {
            std::memcpy(src, v.pos, sizeof src);
        } else if (g.src == GX_TG_NRM) {
            std::memcpy(src, v.nrm, sizeof src);
        }
        u32 mtx = g.mtx;
        // An index sent with the vertex overrides the matrix set for this generator.
        if (v.hasTexIdx[i]) mtx = v.texIdx[i];
        f32 r[3] = {src[0], src[1], 1.0f};
        if (mtx != GX_IDENTITY && mtx >= GX_TEXMTX0 && mtx < GX_IDENTITY) {
            const u32 slot2 = (mtx - GX_TEXMTX0) / 3;
            MulMtx(c.texMtx[slot2], src, 1.0f, r);
            // A 2x4 generator yields s and t only, so the third row's result is replaced by 1 and
            // a later divide by q changes nothing.
            if (g.type == GX_TG_MTX2x4) r[2] = 1.0f;
        } else if (g.type == GX_TG_MTX3x4) {
            // Without a matrix, a 3x4 generator passes the z of a position or normal on as q;
            // texture coordinates have no third component and get 1.
            r[2] = (g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7) ? 1.0f : src[2];
        }
        if (g.normalize) {
            const f32 len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            // A zero vector is left as it is, since dividing by its length would give NaN.
            if (len > 0) {
                for (f32& x : r) x /= len;
            }
        }
        if (g.postMtx != GX_PTIDENTITY) {
            // MulMtx writes r row by row, so it needs its input in a separate copy.
            const f32 in[3] = {r[0], r[1], r[2]};
            MulMtx(c.postMtx[(g.postMtx - GX_PTTEXMTX0) / 3], in, 1.0f, r);
            if (g.type == GX_TG_MTX2x4) r[2] = 1.0f;
        }
        // Coordinates start at 8 even with fewer than two channels in use, to match AttrCount.
        out.attr[8 + i * 3 + 0] = r[0];
        out.attr[8 + i * 3 + 1] = r[1];
        out.attr[8 + i * 3 + 2] = r[2];
    }
}

// True when Transform's coordinate steps reduce to FastTransform's.
bool PlainTransform(const Context& c) {
    // FastTransform has no step for normalising or for a post matrix, so one generator using
    // either sends the whole draw down the general path.
    for (u32 i = 0; i < c.numTexGens; ++i) {
        if (c.texGen[i].normalize || c.texGen[i].postMtx != GX_PTIDENTITY) return false;
    }
    return true;
}

// Transform with the per-draw choices made once; for vertices without matrix
// indices (FastLayout) it gives exactly what Transform gives.
struct FastTransform {
    const Context* c;
    // These point into the context rather than copy from it, so the matrices must not change until
    // the draw is done.
    const f32 (*pos)[4];
    const f32 (*nrm)[3];
    const f32 (*proj)[4];
    u32 numChans;
    bool lit[2];  // the channel's colour or alpha is lit (ChannelColor)
    bool anyLit;
    bool vtxColor[2], vtxAlpha[2];
    // Red, green and blue come from the colour half of the channel, alpha from its alpha half,
    // which may have another material.
    f32 mat[2][4];
    u32 numTexGens;
    struct Gen {
        u8 src;  // 0 texture coordinate tex, 1 position, 2 normal, 3 (0, 0, 1)
        u8 tex;
        u8 keepQ;  // without a matrix: q = src[2] (else 1)
        u8 oneQ;   // with a matrix: q = 1
        const f32 (*mtx)[4];
    } gen[kMaxTexGens];
};

// v must be a decoded vertex of this draw, because its hasClr flags decide whether vertex colours
// can be used. One vertex is enough, as all vertices of a draw share a layout.
void MakeFastTransform(const Context& c, const Vtx& v, FastTransform& t) {
    const u32 slot = c.curMtx / 3;
    t.c = &c;
    // The same fallback to the first matrix as in Transform.
    t.pos = c.posMtx[slot < 10 ? slot : 0];
    t.nrm = c.nrmMtx[slot < 10 ? slot : 0];
    t.proj = c.proj;
    t.numChans = std::min<u32>(c.numChans, 2);
    t.anyLit = false;
    for (u32 ch = 0; ch < t.numChans; ++ch) {
        const ChanCtrl& col = c.chan[ch];
        const ChanCtrl& alp = c.chan[ch + 2];
        t.lit[ch] = col.enable || alp.enable;
        t.anyLit = t.anyLit || t.lit[ch];
        // A channel that asks for vertex colour but gets none from the stream uses the material
        // instead.
        t.vtxColor[ch] = col.matSrc == GX_SRC_VTX && v.hasClr[ch];
        t.vtxAlpha[ch] = alp.matSrc == GX_SRC_VTX && v.hasClr[ch];
        t.mat[ch][0] = f32(col.mat.r);
        t.mat[ch][1] = f32(col.mat.g);
        t.mat[ch][2] = f32(col.mat.b);
        t.mat[ch][3] = f32(alp.mat.a);
    }
    t.numTexGens = std::min<u32>(c.numTexGens, kMaxTexGens);
    for (u32 i = 0; i < t.numTexGens; ++i) {
        const TexGen& g = c.texGen[i];
        FastTransform::Gen& o = t.gen[i];
        const bool texSrc = g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7;
        o.src = texSrc ? 0 : (g.src == GX_TG_POS ? 1 : (g.src == GX_TG_NRM ? 2 : 3));
        o.tex = texSrc ? u8(g.src - GX_TG_TEX0) : 0;
        const u32 mtx = g.mtx;
        o.mtx = nullptr;
        // Accepts the same ids as Transform. Three ids make one matrix, so GX_TEXMTX0 + 6 is
        // texMtx[2]; a null mtx means that the source is passed on unchanged.
        if (mtx != GX_IDENTITY && mtx >= GX_TEXMTX0 && mtx < GX_IDENTITY) o.mtx = c.texMtx[(mtx - GX_TEXMTX0) / 3];
        o.oneQ = g.type == GX_TG_MTX2x4;
        // For example, a 3x4 generator fed by the position keeps z as q, while a 2x4 one gets 1.
        o.keepQ = g.type == GX_TG_MTX3x4 && !texSrc;
    }
}

// kLit is fixed for a whole draw, so the unlit version is compiled without the normal transform
// and the ChannelColor call.
template <bool kLit>
inline void TransformFastVertex(const FastTransform& t, const Vtx& v, ClipVertex& out) {
    const f32 (*m)[4] = t.pos;
    f32 eye[3];
    for (int r = 0; r < 3; ++r) eye[r] = m[r][0] * v.pos[0] + m[r][1] * v.pos[1] + m[r][2] * v.pos[2] + m[r][3];
    for (int r = 0; r < 4; ++r) {
        out.clip[r] = t.proj[r][0] * eye[0] + t.proj[r][1] * eye[1] + t.proj[r][2] * eye[2] + t.proj[r][3];
    }
    f32 nrm[3] = {0, 0, 0};
    if (kLit) {
        const f32 (*n)[3] = t.nrm;
        for (int r = 0; r < 3; ++r) nrm[r] = n[r][0] * v.nrm[0] + n[r][1] * v.nrm[1] + n[r][2] * v.nrm[2];
    }
    for (u32 ch = 0; ch < t.numChans; ++ch) {
        // In a lit draw one channel may still be unlit, and that one takes the plain copy below.
        if (kLit && t.lit[ch]) {
            ChannelColor(*t.c, ch, eye, nrm, v.hasClr[ch] ? v.clr[ch] : nullptr, out.attr + ch * 4);
            continue;
        }
        // Colour and alpha choose their source separately, so a vertex may supply one and the
        // material the other.
        for (int k = 0; k < 3; ++k) out.attr[ch * 4 + k] = t.vtxColor[ch] ? v.clr[ch][k] : t.mat[ch][k];
        out.attr[ch * 4 + 3] = t.vtxAlpha[ch] ? v.clr[ch][3] : t.mat[ch][3];
    }
    for (u32 i = 0; i < t.numTexGens; ++i) {
        const FastTransform::Gen& g = t.gen[i];
        f32 src[3];
        switch (g.src) {
        case 0: src[0] = v.tex[g.tex][0]; src[1] = v.tex[g.tex][1]; src[2] = 1.0f; break;
        case 1: src[0] = v.pos[0]; src[1] = v.pos[1]; src[2] = v.pos[2]; break;
        case 2: src[0] = v.nrm[0]; src[1] = v.nrm[1]; src[2] = v.nrm[2]; break;
        default: src[0] = 0.0f; src[1] = 0.0f; src[2] = 1.0f; break;
        }
        f32* r = out.attr + 8 + i * 3;
        if (g.mtx) {
            for (int k = 0; k < 3; ++k) {
                r[k] = g.mtx[k][0] * src[0] + g.mtx[k][1] * src[1] + g.mtx[k][2] * src[2] + g.mtx[k][3];
            }
            if (g.oneQ) r[2] = 1.0f;
        } else {
            r[0] = src[0];
            r[1] = src[1];
            r[2] = g.keepQ ? src[2] : 1.0f;
        }
    }
}

// Decodes and transforms vertices lo..hi of a FastLayout draw into out, the
// lighting choice made once per draw.
template <bool kLit>
void FastRange(const FastLayout& l, const FastTransform& t, const u8* data, u32 lo, u32 hi, ClipVertex* out) {
    // Every vertex of a draw sets the same fields; the others keep their defaults.
    Vtx v;
    // Each vertex is found by multiplication and written to its own slot of out, so several
    // threads can run separate ranges of one draw.
    for (u32 i = lo; i < hi; ++i) {
        DecodeFast(l, data + size_t(i) * l.size, v);
        TransformFastVertex<kLit>(t, v, out[i]);
    }
}

void TransformFast(const FastLayout& l, const FastTransform& t, const u8* data, u32 lo, u32 hi, ClipVertex* out) {
    if (t.anyLit) FastRange<true>(l, t, data, lo, hi, out);
    else FastRange<false>(l, t, data, lo, hi, out);
}

// ---- Clipping -------------------------------------------------------------------

constexpr f32 kGuard = 8.0f;
// The w plane, four guard-band sides, then near and far. The depth planes have to stay last,
// because PlaneCount drops them by shortening the count to 5.
constexpr int kPlanes = 7;

// Signed distance to a clipping plane, zero or more being inside. Each is linear in the clip
// coordinates, so the ratio of two distances gives the crossing point directly. The sides lie at
// kGuard times w, so a triangle reaching a little past the viewport is not split, and only one
// reaching beyond eight times its half-width is.
inline f32 PlaneDist(const ClipVertex& v, int plane) {
    const f32 x = v.clip[0], y = v.clip[1], z = v.clip[2], w = v.clip[3];
    switch (plane) {
    // Keeps w positive, which Project's division and the side planes depend on.
    case 0: return w - 1e-6f;
    case 1: return kGuard * w - x;
    case 2: return kGuard * w + x;
    case 3: return kGuard * w - y;
    case 4: return kGuard * w + y;
    case 5: return z + w;  // near: depth 0
    default: return -z;    // far: depth 1
    }
}

// PlaneDist(v, p) >= 0 for every plane p below planes (5 or 7).
inline bool Inside(const ClipVertex& v, int planes) {
    const f32 x = v.clip[0], y = v.clip[1], z = v.clip[2], w = v.clip[3];
    const f32 gw = kGuard * w;
    // Must agree with PlaneDist plane by plane. The single & evaluates all the tests without a
    // branch between them.
    bool in = (w - 1e-6f >= 0) & (gw - x >= 0) & (gw + x >= 0) & (gw - y >= 0) & (gw + y >= 0);
    if (planes > 5) in = in & (z + w >= 0) & (-z >= 0);
    return in;
}

// Attributes are blended before the divide by w, where they vary linearly along the edge. Those
// from nattr on are left unset.
ClipVertex LerpVertex(const ClipVertex& a, const ClipVertex& b, f32 t, u32 nattr) {
    ClipVertex r;
    for (int k = 0; k < 4; ++k) r.clip[k] = a.clip[k] + (b.clip[k] - a.clip[k]) * t;
    for (u32 k = 0; k < nattr; ++k) r.attr[k] = a.attr[k] + (b.attr[k] - a.attr[k]) * t;
    return r;
}

// Both colours are counted whether in use or not: with two generators this is 14.
u32 AttrCount(const Context& c) { return 8 + 3 * u32(c.numTexGens); }

// Disabling clipping drops the near and far planes; the w and guard-band planes remain, so Project
// is still given a positive w.
int PlaneCount(const Context& c) { return c.clipMode == GX_CLIP_DISABLE ? 5 : kPlanes; }

// Divides by w and maps to the viewport. v must have passed the w plane, or the division may fail.
ScreenVertex Project(const Context& c, const ClipVertex& v, u32 nattr) {
    ScreenVertex s;
    const f32 iw = 1.0f / v.clip[3];
    s.invW = iw;
    s.x = c.vp.x + c.vp.w * 0.5f * (1.0f + v.clip[0] * iw);
    // y is flipped, since clip space points up and the screen down: y / w = 1 lands on vp.y and -1
    // on vp.y + vp.h.
    s.y = c.vp.y + c.vp.h * 0.5f * (1.0f - v.clip[1] * iw);
    // Visible z / w runs from -1 at near to 0 at far, so adding 1 gives 0 to 1: -0.25 becomes
    // 0.75, three quarters of the way from nearZ to farZ.
    const f64 zn = f64(v.clip[2]) * iw + 1.0;
    const f64 depth = (f64(c.vp.nearZ) + (f64(c.vp.farZ) - c.vp.nearZ) * zn) * c.zScale + c.zOffset;
    // Scales depth 1 to the largest 24-bit value.
    s.z = depth * 16777215.0;
    // An attribute divided by w is linear across the screen while the attribute itself is not;
    // invW goes along so that the division can be undone at each pixel.
    for (u32 k = 0; k < nattr; ++k) s.attr[k] = v.attr[k] * iw;
    return s;
}

// Clips, projects and culls a triangle; sink(s0, s1, s2) gets what is left,
// in drawing order. Reads c only, so threads may clip at once.
template <typename Sink>
void ClipTriangle(const Context& c, const ClipVertex& a, const ClipVertex& b, const ClipVertex& d, Sink&& sink) {
    const u32 nattr = AttrCount(c);
    const int planes = PlaneCount(c);
    const bool inside = Inside(a, planes) && Inside(b, planes) && Inside(d, planes);
    if (inside) {  // the common case: no copies, no clipping
        const ScreenVertex s0 = Project(c, a, nattr), s1 = Project(c, b, nattr), s2 = Project(c, d, nattr);
        // Twice the signed area. With y pointing down a positive value is clockwise on screen:
        // (0,0), (1,0), (0,1) gives 1. GX_CULL_FRONT drops positive areas and GX_CULL_BACK
        // negative ones, while a zero area passes both tests.
        const f32 area = (s1.x - s0.x) * (s2.y - s0.y) - (s2.x - s0.x) * (s1.y - s0.y);
        if (c.cull == GX_CULL_ALL || (c.cull == GX_CULL_FRONT && area > 0) || (c.cull == GX_CULL_BACK && area < 0)) {
            return;
        }
        sink(s0, s1, s2);
        return;
    }
    // Cutting a triangle by a plane adds at most one corner, so seven planes leave no more than 10
    // and 16 is enough.
    ClipVertex bufA[16], bufB[16];
    int n = 3;
    bufA[0] = a; bufA[1] = b; bufA[2] = d;
    ClipVertex* in = bufA;
    ClipVertex* out = bufB;
    // Cuts the polygon by one plane after another, each pass reading the corners that the last one
    // left.
    for (int p = 0; p < planes; ++p) {
        bool allIn = true;
        for (int i = 0; i < n; ++i) allIn &= PlaneDist(in[i], p) >= 0;
        // A plane that cuts nothing costs no copying; in stays the current polygon.
        if (allIn) continue;
        int m = 0;
        for (int i = 0; i < n && m < 15; ++i) {
            const ClipVertex& v0 = in[i];
            const ClipVertex& v1 = in[(i + 1) % n];
            const f32 d0 = PlaneDist(v0, p), d1 = PlaneDist(v1, p);
            if (d0 >= 0) out[m++] = v0;
            // The edge crosses the plane here: distances of 3 and -1 meet it at 3 / 4 of the way.
            // One distance is negative and the other is not, so the divisor cannot be zero.
            if ((d0 >= 0) != (d1 >= 0) && m < 15) out[m++] = LerpVertex(v0, v1, d0 / (d0 - d1), nattr);
        }
        n = m;
        // After the swap, in is again the latest polygon, which the projection below also reads.
        std::swap(in, out);
        if (n < 3) return;
    }
    ScreenVertex sv[16];
    for (int i = 0; i < n; ++i) sv[i] = Project(c, in[i], nattr);
    // Cull on the winding of the first fan triangle: clipping keeps the winding.
    const f32 area = (sv[1].x - sv[0].x) * (sv[2].y - sv[0].y) - (sv[2].x - sv[0].x) * (sv[1].y - sv[0].y);
    if (c.cull == GX_CULL_ALL) return;
    if (c.cull == GX_CULL_FRONT && area > 0) return;
    if (c.cull == GX_CULL_BACK && area < 0) return;
    // The polygon is convex, so a fan from its first corner covers it: 5 corners give 3 triangles.
    for (int i = 1; i + 1 < n; ++i) sink(sv[0], sv[i], sv[i + 1]);
}

void DrawClippedTriangle(Context& c, const ClipVertex& a, const ClipVertex& b, const ClipVertex& d) {
    ClipTriangle(c, a, b, d, [&c](const ScreenVertex& s0, const ScreenVertex& s1, const ScreenVertex& s2) {
        c.raster.DrawTriangle(s0, s1, s2);
    });
}

// Narrows the part of the segment that is inside all planes, from t0 to t1, and then moves both
// ends. Returns false when nothing is left, in which case a and b are unchanged.
bool ClipSegment(const Context& c, ClipVertex& a, ClipVertex& b) {
    const u32 nattr = AttrCount(c);
    f32 t0 = 0, t1 = 1;
    for (int p = 0; p < PlaneCount(c); ++p) {
        const f32 da = PlaneDist(a, p), db = PlaneDist(b, p);
        if (da < 0 && db < 0) return false;
        // Entering crossings raise t0 and leaving ones lower t1: distances of -1 and 3 give t0 =
        // 0.25.
        if (da < 0) t0 = std::max(t0, da / (da - db));
        else if (db < 0) t1 = std::min(t1, da / (da - db));
    }
    // The segment leaves one plane's inside before it enters another's, so it misses the volume.
    if (t0 > t1) return false;
    // Both new ends are measured along the original segment, and a is overwritten before b is
    // worked out.
    const ClipVertex a0 = a, b0 = b;
    a = LerpVertex(a0, b0, t0, nattr);
    b = LerpVertex(a0, b0, t1, nattr);
    return true;
}

// Draws a line as a flat quad of two triangles. a and b are copies, so clipping them leaves the
// caller's vertices whole for the next segment of a strip.
void DrawLine(Context& c, ClipVertex a, ClipVertex b) {
    if (!ClipSegment(c, a, b)) return;
    const u32 nattr = AttrCount(c);
    ScreenVertex s0 = Project(c, a, nattr), s1 = Project(c, b, nattr);
    f32 dx = s1.x - s0.x, dy = s1.y - s0.y;
    const f32 len = std::sqrt(dx * dx + dy * dy);
    // Ends that fall on the same screen position have no direction to widen across, and the
    // division below would be by zero.
    if (len <= 0) return;
    // The width is in sixths of a pixel: 6 gives half = 0.5, a band one pixel wide.
    const f32 half = f32(c.lineWidth) / 12.0f;
    const f32 nx = -dy / len * half, ny = dx / len * half;
    // Two corners at each end, with depth and attributes copied, so values change along the line
    // but not across it. The triangles go straight to the rasteriser and face culling does not
    // touch them.
    ScreenVertex q[4] = {s0, s1, s1, s0};
    q[0].x += nx; q[0].y += ny;
    q[1].x += nx; q[1].y += ny;
    q[2].x -= nx; q[2].y -= ny;
    q[3].x -= nx; q[3].y -= ny;
    c.raster.DrawTriangle(q[0], q[1], q[2]);
    c.raster.DrawTriangle(q[0], q[2], q[3]);
}

// A point is kept or dropped by its centre. Its square is not clipped, and with four copies of one
// vertex its depth and attributes are the same at every corner.
void DrawPoint(Context& c, const ClipVertex& a) {
    for (int p = 0; p < PlaneCount(c); ++p) {
        if (PlaneDist(a, p) < 0) return;
    }
    const ScreenVertex s = Project(c, a, AttrCount(c));
    const f32 half = f32(c.pointSize) / 12.0f;
    ScreenVertex q[4] = {s, s, s, s};
    q[0].x -= half; q[0].y -= half;
    q[1].x += half; q[1].y -= half;
    q[2].x += half; q[2].y += half;
    q[3].x -= half; q[3].y += half;
    c.raster.DrawTriangle(q[0], q[1], q[2]);
    c.raster.DrawTriangle(q[0], q[2], q[3]);
}

// Reports what the stand-in cannot draw; false when the state must draw nothing.
bool CheckSupported(Context& c) {
    // All checks run even after one has failed, so a single pass reports everything wrong with the
    // state.
    bool ok = true;
    auto refuse = [&ok](const std::string& text) {
        Report(GX_HOST_ERR_UNSUPPORTED, text);
        ok = false;
    };
    // The field holds the format number plus one, so that zero can mean there is nothing to
    // refuse.
    if (c.pixelFmtUnsupported) refuse("pixel format " + std::to_string(c.pixelFmtUnsupported - 1) + " is not supported");
    const RasterState& rs = c.rs;
    for (u32 st = 0; st < rs.numStages; ++st) {
        const TevStage& g = rs.stages[st];
        if (g.indFormat != GX_ITF_8) refuse("indirect offsets of fewer than 8 bits are not supported");
        if (g.indMtx > GX_ITM_2) refuse("dynamic indirect matrices are not supported");
        if (g.indAlpha != GX_ITBA_OFF) refuse("bump alpha is not supported");
    }
    for (u32 i = 0; i < c.numTexGens; ++i) {
        const TexGen& g = c.texGen[i];
        if (g.type > GX_TG_MTX2x4) refuse("bump and SRTG texture coordinates are not supported");
        if (!(g.src <= GX_TG_NRM || (g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7))) {
            refuse("texture coordinate source " + std::to_string(g.src) + " is not supported");
        }
    }
    return ok;
}

constexpr u32 kChunkTris = 32;     // even: a chunk holds whole quads
// Used for strips and fans alone, whose vertices are transformed in a pass of their own.
constexpr u32 kChunkVerts = 384;
// A draw gets a thread per this many triangles: fewer set up in about the
// time it takes to wake one.
constexpr u32 kWorkerTris = 128;

// Vertices left over are ignored: 10 vertices of quads make 2 quads, 4 triangles. Lines and points
// give 0. The test for 3 keeps count - 2 from wrapping round.
u32 TriangleCount(u32 prim, u32 count) {
    switch (prim) {
    case GX_QUADS: case GX_QUADS2: return count / 4 * 2;
    case GX_TRIANGLES: return count / 3;
    case GX_TRIANGLESTRIP: case GX_TRIANGLEFAN: return count >= 3 ? count - 2 : 0;
    default: return 0;
    }
}

// Vertices of triangle k, in the order Draw passes them.
inline void TriangleCorners(u32 prim, u32 k, u32 idx[3]) {
    switch (prim) {
    case GX_QUADS: case GX_QUADS2: {
        // Triangles 2k and 2k + 1 belong to one quad: k = 3 gives q = 4 and the corners 4, 6 and
        // 7.
        const u32 q = k / 2 * 4;
        idx[0] = q;
        idx[1] = (k & 1) ? q + 2 : q + 1;
        idx[2] = (k & 1) ? q + 3 : q + 2;
        return;
    }
    case GX_TRIANGLES: idx[0] = 3 * k; idx[1] = 3 * k + 1; idx[2] = 3 * k + 2; return;
    // Odd triangles of a strip swap their first two corners, or their winding would alternate and
    // culling would drop every other one.
    case GX_TRIANGLESTRIP:
        idx[0] = (k & 1) ? k + 1 : k;
        idx[1] = (k & 1) ? k : k + 1;
        idx[2] = k + 2;
        return;
    default: idx[0] = 0; idx[1] = k + 1; idx[2] = k + 2; return;
    }
}

// Decodes, transforms, clips, sets up and bins the triangles of a draw on
// all workers, one chunk of the rasteriser's per piece of work, then hands
// the chunks over in drawing order: the same triangles, built by the same
// operations, as the one-thread path.
void DrawParallel(Context& c, u32 prim, const u8* data, u32 count, u32 vsize, const DecodeStep* steps, u32 nsteps,
                  const FastLayout* fast, const FastTransform* xf, HostVector<ClipVertex>& verts, u32 workers) {
    const u32 nTris = TriangleCount(prim, count);
    const u32 nChunks = (nTris + kChunkTris - 1) / kChunkTris;
    Rasterizer::Chunk* const* outs = c.raster.TakeChunks(nChunks);
    // Writes only verts[lo] to verts[hi - 1], so workers given separate ranges do not touch each
    // other's output.
    auto transform = [&](u32 lo, u32 hi) {
        // Every vertex of a draw sets the same fields; the others keep their defaults.
        if (fast) {
            TransformFast(*fast, *xf, data, lo, hi, verts.data());
            return;
        }
        Vtx v;
        for (u32 i = lo; i < hi; ++i) {
            const u8* p = data + size_t(i) * vsize;
            DecodeVertex(steps, nsteps, p, v);
            Transform(c, v, verts[i]);
        }
    };
    auto clip = [&](u32 chunk) {
        Rasterizer::Chunk& o = *outs[chunk];
        // The last chunk may be short: 70 triangles make chunks of 32, 32 and 6.
        const u32 t1 = std::min(nTris, (chunk + 1) * kChunkTris);
        for (u32 k = chunk * kChunkTris; k < t1; ++k) {
            u32 idx[3];
            TriangleCorners(prim, k, idx);
            // The context is shared by all workers and only read here; the output goes to the
            // chunk that this worker has taken.
            ClipTriangle(c, verts[idx[0]], verts[idx[1]], verts[idx[2]],
                         [&](const ScreenVertex& s0, const ScreenVertex& s1, const ScreenVertex& s2) {
                             Rasterizer::AddTriangle(o, s0, s1, s2);
                         });
        }
        Rasterizer::Bin(o);
    };
    // Each fetch_add gives a piece number to exactly one worker, and quick workers simply take
    // more. Relaxed order is enough for handing out numbers; the counter does not publish any
    // vertex data.
    std::atomic<u32> next{0};
    if (prim == GX_TRIANGLESTRIP || prim == GX_TRIANGLEFAN) {
        // Triangles share vertices across chunks: transform all first.
        const u32 vChunks = (count + kChunkVerts - 1) / kChunkVerts;
        c.raster.RunShared([&](u32, u32) {
            for (u32 k; (k = next.fetch_add(1, std::memory_order_relaxed)) < vChunks;) {
                transform(k * kChunkVerts, std::min(count, (k + 1) * kChunkVerts));
            }
        }, workers);
        // The counter is past vChunks by now and must start again for the triangle chunks. This,
        // and the clipping below, depend on the first RunShared having finished all its work when
        // it returns.
        next.store(0, std::memory_order_relaxed);
        c.raster.RunShared([&](u32, u32) {
            for (u32 k; (k = next.fetch_add(1, std::memory_order_relaxed)) < nChunks;) clip(k);
        }, workers);
    } else {
        // Each chunk's triangles use only its own vertices.
        const u32 perTri = prim == GX_TRIANGLES ? 3 : 2;
        c.raster.RunShared([&](u32, u32) {
            for (u32 k; (k = next.fetch_add(1, std::memory_order_relaxed)) < nChunks;) {
                const u32 t1 = std::min(nTris, (k + 1) * kChunkTris);
                // A quad has 4 vertices for 2 triangles, hence 2 per triangle: chunk 1 covers
                // triangles 32 to 63 and vertices 64 to 127. This works only while a chunk holds
                // whole quads.
                transform(k * kChunkTris * perTri, t1 * perTri);
                clip(k);
            }
        }, workers);
    }
    // Chunks may be finished in any order; handing them over by number restores the drawing order.
    c.raster.AppendChunks(nChunks);
}

// Draws count vertices stored back to back at data, which must hold count times VertexSize bytes.
// It decodes and transforms them all into verts first and then builds the primitives, since
// strips, fans and line strips use a vertex more than once.
void Draw(Context& c, u32 prim, u32 fmt, const u8* data, u32 count) {
    // Brings textures and raster state up to date before anything is drawn, and sets drawBlocked.
    PrepareDraw();
    if (c.drawBlocked) return;  // reported by PrepareDraw
    static HostVector<ClipVertex> verts;  // reused: drawing runs on one thread at a time
    if (verts.size() < count) verts.resize(count);
    DecodeStep steps[GX_VA_MAX_ATTR];
    const u32 nsteps = MakePlan(c, fmt, steps);
    const u8* p = data;
    // Every vertex of a draw sets the same fields; the others keep their defaults.
    Vtx v;
    FastLayout fast;
    const bool isFast = MakeFastLayout(steps, nsteps, fast) && PlainTransform(c);
    FastTransform xf;
    if (isFast) {
        // The first vertex is decoded again with the others later; p does not move here.
        if (count > 0) DecodeFast(fast, p, v);  // sets hasClr for the plan
        MakeFastTransform(c, v, xf);
    }
    const u32 workers = c.raster.WorkersFor(TriangleCount(prim, count), kWorkerTris);
    // Lines and points have a TriangleCount of 0 and are drawn by the loops further down.
    if (workers > 1 && c.raster.CurrentState()) {
        DrawParallel(c, prim, data, count, VertexSize(c, fmt), steps, nsteps, isFast ? &fast : nullptr, &xf, verts,
                     workers);
        return;
    }
    if (isFast) {
        TransformFast(fast, xf, data, 0, count, verts.data());
    } else {
        for (u32 i = 0; i < count; ++i) {
            DecodeVertex(steps, nsteps, p, v);
            Transform(c, v, verts[i]);
        }
    }
    switch (prim) {
    case GX_QUADS: case GX_QUADS2:
        // Stops at the last whole quad. The split and the corner order have to match
        // TriangleCorners, or a draw would look different depending on the number of workers.
        for (u32 i = 0; i + 3 < count; i += 4) {
            DrawClippedTriangle(c, verts[i], verts[i + 1], verts[i + 2]);
            DrawClippedTriangle(c, verts[i], verts[i + 2], verts[i + 3]);
        }
        break;
    case GX_TRIANGLES:
        for (u32 i = 0; i + 2 < count; i += 3) DrawClippedTriangle(c, verts[i], verts[i + 1], verts[i + 2]);
        break;
    case GX_TRIANGLESTRIP:
        for (u32 i = 0; i + 2 < count; ++i) {
            // The same swap on odd triangles as in TriangleCorners.
            if (i & 1) DrawClippedTriangle(c, verts[i + 1], verts[i], verts[i + 2]);
            else DrawClippedTriangle(c, verts[i], verts[i + 1], verts[i + 2]);
        }
        break;
    case GX_TRIANGLEFAN:
        for (u32 i = 1; i + 1 < count; ++i) DrawClippedTriangle(c, verts[0], verts[i], verts[i + 1]);
        break;
    case GX_LINES:
        for (u32 i = 0; i + 1 < count; i += 2) DrawLine(c, verts[i], verts[i + 1]);
        break;
    case GX_LINESTRIP:
        for (u32 i = 0; i + 1 < count; ++i) DrawLine(c, verts[i], verts[i + 1]);
        break;
    case GX_POINTS:
        for (u32 i = 0; i < count; ++i) DrawPoint(c, verts[i]);
        break;
    default:
        break;
    }
}

// Primitive codes go in steps of 8, since a display list keeps the vertex format in the low three
// bits: 0x98 is accepted and 0x99 is not.
bool ValidPrimitive(u32 prim) { return prim >= 0x80 && prim <= 0xB8 && (prim & 7) == 0; }

}  // namespace

namespace gxi {

// Rebuilds the raster state from the context after a change, and otherwise returns at once with
// the last result, drawBlocked included, still in force.
void PrepareDraw() {
    Context& c = Ctx();
    if (!c.rsDirty && c.raster.HasState()) return;
    bool ok = CheckSupported(c);
    RasterState& s = c.rs;
    s.numColors = c.numChans;
    s.numTexCoords = c.numTexGens;
    for (u32 i = 0; i < kMaxTexGens; ++i) s.texCoordProj[i] = c.texGen[i].type == GX_TG_MTX3x4 ? 1 : 0;
    for (u32 m = 0; m < kMaxMaps; ++m) {
        // Letting go of the old textures also lets the cache recycle them once no other holder is
        // left.
        s.maps[m].reset();
        s.mapUsed[m] = 0;
    }
    for (u32 st = 0; st < s.numStages + s.numIndStages; ++st) {
        // Maps of the combiner stages, then of the indirect stages.
        const u32 m = st < s.numStages ? s.stages[st].texMap : s.indOrder[st - s.numStages].texMap;
        // Skips stages without a texture and maps that an earlier stage has already set up.
        if (m >= kMaxMaps || s.mapUsed[m]) continue;
        s.mapUsed[m] = 1;
        // The map counts as used but stays null, which is not treated as an error here.
        if (!c.mapLoaded[m]) continue;
        const TexObjData& o = c.maps[m];
        s.mapObj[m] = o;
        u32 levels = 1;
        // maxLod counts 256 to a level, and level 0 comes on top: 512 asks for 3 levels.
        if (o.mipmap) levels = u32(std::max<s32>(0, o.maxLod) / 256) + 1;
        s.maps[m] = c.texCache.Get(o.image, o.width, o.height, o.format, levels);
        // With an image present, null means that the cache cannot sample the format.
        if (!s.maps[m] && o.image) {
            Report(GX_HOST_ERR_UNSUPPORTED, "texture format " + std::to_string(o.format) + " is not supported");
            ok = false;
        }
    }
    // An unsupported state draws nothing rather than something wrong.
    c.drawBlocked = !ok;
    c.raster.SetState(s);
    // Cleared for an unsupported state too, so it is reported once and not again for each draw.
    c.rsDirty = false;
}

}  // namespace gxi

void GXClearVtxDesc() {
    Rec("GXClearVtxDesc");
    // Zero has to be GX_NONE for this to switch all attributes off.
    std::memset(Ctx().vtxDesc, 0, sizeof Ctx().vtxDesc);
    Advance(5);
}

void GXSetVtxDesc(GXAttr attr, GXAttrType type) {
    Rec("GXSetVtxDesc", attr, type);
    if (attr >= GX_VA_MAX_ATTR || type > GX_INDEX16 ||
        (attr > GX_VA_TEX7 && attr != GX_VA_NBT)) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetVtxDesc: attribute " + std::to_string(attr) + " not supported");
        return;
    }
    Context& c = Ctx();
    // A matrix index has no array to point into, so any type other than none means a byte in the
    // stream.
    if (attr <= GX_VA_TEX7MTXIDX && type != GX_NONE) type = GX_DIRECT;
    c.vtxDesc[attr] = u8(type);
    // NRM and NBT share one place in the vertex, so turning one on turns the other off.
    if (attr == GX_VA_NRM && type != GX_NONE) c.vtxDesc[GX_VA_NBT] = GX_NONE;
    if (attr == GX_VA_NBT && type != GX_NONE) c.vtxDesc[GX_VA_NRM] = GX_NONE;
    Advance(5);
}

void GXSetVtxAttrFmt(GXVtxFmt vtxfmt, GXAttr attr, GXCompCnt cnt, GXCompType type, u8 frac) {
    Rec("GXSetVtxAttrFmt", vtxfmt, attr, cnt, type, frac);
    if (vtxfmt >= GX_MAX_VTXFMT || attr >= GX_VA_MAX_ATTR) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetVtxAttrFmt: format or attribute out of range");
        return;
    }
    const bool color = attr == GX_VA_CLR0 || attr == GX_VA_CLR1;
    // Colour types and number types are separate lists whose values overlap, so the attribute
    // decides which limit applies.
    if ((color && type > GX_RGBA8) || (!color && type > GX_F32)) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetVtxAttrFmt: component type " + std::to_string(type) + " out of range");
        return;
    }
    Context& c = Ctx();
    c.vat[vtxfmt][attr] = VtxAttrFmt{u8(cnt), u8(type), u8(frac & 31)};
    // The two normal attributes share one format, whichever name it was set under, so switching
    // the descriptor between them needs no new call.
    if (attr == GX_VA_NRM) c.vat[vtxfmt][GX_VA_NBT] = c.vat[vtxfmt][attr];
    if (attr == GX_VA_NBT) c.vat[vtxfmt][GX_VA_NRM] = c.vat[vtxfmt][attr];
    Advance(5);
}

// Only the address is kept. The array is read when vertices are decoded, so it must stay in place
// until the draws that index it are done.
void GXSetArray(GXAttr attr, const void* base, u8 stride) {
    Rec("GXSetArray", attr, base, stride);
    if (attr >= GX_VA_MAX_ATTR) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXSetArray: attribute out of range");
        return;
    }
    Context& c = Ctx();
    c.arrayBase[attr] = static_cast<const u8*>(base);
    c.arrayStride[attr] = stride;
    if (attr == GX_VA_NBT) { c.arrayBase[GX_VA_NRM] = c.arrayBase[attr]; c.arrayStride[GX_VA_NRM] = stride; }
    Advance(10);
}

// Opens a primitive: the buffer is sized for exactly nverts vertices of the current descriptor,
// and WgPush draws it when the last byte arrives.
void GXBegin(GXPrimitive type, GXVtxFmt vtxfmt, u16 nverts) {
    Rec("GXBegin", type, vtxfmt, nverts);
    Context& c = Ctx();
    if (c.inBegin) {
        Report(GX_HOST_ERR_VERTEX_STREAM, "GXBegin before the previous primitive got all its vertices");
        // The unfinished primitive is thrown away undrawn. The window is emptied as well, because
        // the checks below may return without opening a new one.
        c.inBegin = false;
        gWg = {nullptr, nullptr};
    }
    if (!ValidPrimitive(type) || vtxfmt >= GX_MAX_VTXFMT) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXBegin: bad primitive or vertex format");
        return;
    }
    if (c.wgDest) {
        Report(GX_HOST_ERR_VERTEX_STREAM, "GXBegin while the write-gather pipe is redirected");
        return;
    }
    const u32 size = VertexSize(c, vtxfmt);
    if (size == 0) {
        Report(GX_HOST_ERR_VERTEX_STREAM, "GXBegin without a position in the vertex descriptor");
        return;
    }
    // With no bytes to come, nothing would ever complete the primitive, so none is opened.
    if (nverts == 0) return;
    c.inBegin = true;
    c.beginPrim = u8(type);
    c.beginFmt = u8(vtxfmt);
    c.beginCount = nverts;
    c.beginVertexSize = size;
    // Four vertices of 14 bytes need 56.
    c.wg.resize(size_t(size) * nverts);
    // These pointers lead into c.wg, which must not be resized while the primitive is open.
    gWg = {c.wg.data(), c.wg.data() + c.wg.size()};
}

// A complete primitive was already drawn and closed by WgPush, so one still open here is short of
// vertices and is dropped.
void GXEnd() {
    Context& c = Ctx();
    if (c.inBegin) {
        Report(GX_HOST_ERR_VERTEX_STREAM, "GXEnd before all vertices of the primitive were written");
        c.inBegin = false;
        gWg = {nullptr, nullptr};
    }
}

namespace gxi {

// The unwritten rest of the open primitive's buffer, or two null pointers when none is open.
WgWindow gWg = {nullptr, nullptr};

void WgPush(const u8* bytes, u32 n) {
    Context& c = Ctx();
    // A redirected pipe takes the bytes as plain memory writes. It cannot meet an open primitive,
    // because GXBegin and GXRedirectWriteGatherPipe each refuse while the other is in effect.
    if (c.wgDest) {
        std::memcpy(c.wgDest + c.wgDestPos, bytes, n);
        c.wgDestPos += n;
        return;
    }
    if (!c.inBegin) {
        Report(GX_HOST_ERR_VERTEX_STREAM, "vertex data written outside GXBegin");
        return;
    }
    // Bytes past the end of the primitive are cut off.
    const size_t take = std::min<size_t>(n, size_t(gWg.end - gWg.cur));
    std::memcpy(gWg.cur, bytes, take);
    gWg.cur += take;
    if (gWg.cur == gWg.end) {
        // The primitive is closed before it is drawn. c.wg keeps its size and contents, so Draw
        // can still read the vertices from it.
        c.inBegin = false;
        gWg = {nullptr, nullptr};
        const u32 total = u32(c.wg.size());
        Advance(3 + total);
        Draw(c, c.beginPrim, c.beginFmt, c.wg.data(), c.beginCount);
    }
}

}  // namespace gxi

volatile void* GXRedirectWriteGatherPipe(void* dest) {
    Rec("GXRedirectWriteGatherPipe", dest);
    Context& c = Ctx();
    if (c.inBegin) {
        Report(GX_HOST_ERR_VERTEX_STREAM, "GXRedirectWriteGatherPipe inside GXBegin");
        return nullptr;
    }
    if (!dest || (reinterpret_cast<uintptr_t>(dest) & 31) != 0) {
        Report(GX_HOST_ERR_BAD_ARGUMENT, "GXRedirectWriteGatherPipe: destination not 32-byte aligned");
        return nullptr;
    }
    // Every pipe write now takes the slow path (gWg stays empty) and lands in dest.
    c.wgDest = static_cast<u8*>(dest);
    c.wgDestPos = 0;
    return dest;
}

void GXRestoreWriteGatherPipe() {
    Rec("GXRestoreWriteGatherPipe");
    Context& c = Ctx();
    c.wgDest = nullptr;
    c.wgDestPos = 0;
}

// Runs the draw commands of a list with the descriptor, formats and arrays in force at the time of
// the call. An error ends the list at that command; the draws before it have already been made.
void GXCallDisplayList(const void* list, u32 nbytes) {
    Rec("GXCallDisplayList", list, nbytes);
    Context& c = Ctx();
    if (c.inBegin) {
        Report(GX_HOST_ERR_VERTEX_STREAM, "GXCallDisplayList inside GXBegin");
        c.inBegin = false;
        gWg = {nullptr, nullptr};
    }
    Advance(9);
    // A null list draws nothing and is not reported.
    if (!list) return;
    const u8* p = static_cast<const u8*>(list);
    u32 pos = 0;
    while (pos < nbytes) {
        const u32 at = pos;
        const u8 op = p[pos++];
        if (op == 0x00) continue;  // NOP
        if (op & 0x80) {
            // The opcode carries both: 0x91 is primitive 0x90 with vertex format 1.
            const u32 prim = op & 0xF8, fmt = op & 7;
            if (pos + 2 > nbytes) {
                Report(GX_HOST_ERR_DISPLAY_LIST, "display list ends inside a draw command at byte " + std::to_string(at));
                return;
            }
            // The vertex count follows as two bytes, high byte first.
            const u32 count = u32(p[pos]) << 8 | p[pos + 1];
            pos += 2;
            const u32 size = VertexSize(c, fmt);
            if (size == 0) {
                Report(GX_HOST_ERR_DISPLAY_LIST, "display list draws without a position in the vertex descriptor");
                return;
            }
            // The product is taken in 64 bits so that it cannot wrap. pos is at most nbytes after
            // the check above, so the subtraction cannot wrap either.
            if (u64(size) * count > nbytes - pos) {
                Report(GX_HOST_ERR_DISPLAY_LIST, "display list draw command at byte " + std::to_string(at) +
                                                     " runs past the end of the list");
                return;
            }
            // Vertices are read in place from the list, without passing through the write-gather
            // buffer.
            Draw(c, prim, fmt, p + pos, count);
            pos += size * count;
            continue;
        }
        // The length of an unknown command is not known, so there is no way to find the next one
        // and the list ends here.
        char text[96];
        std::snprintf(text, sizeof text, "display list command 0x%02X at byte %u is not supported", op, at);
        Report(GX_HOST_ERR_DISPLAY_LIST, text);
        return;
    }
}
