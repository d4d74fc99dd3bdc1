/*
 * Maps texture formats to their tile geometry and decodes single texels out of tiled memory.
 * GetTileInfo is the shared table: TexLevelSize turns its geometry into a byte count and
 * TexelByteOffset into an address. DecodeTexel uses that address for the simple layouts and works
 * out its own for RGBA8, whose texels are split over two halves of a tile, and for CMPR, whose
 * texels are indices into small blocks. Colours are widened to 8 bits a channel before PackRGBA
 * joins them. No state is kept between calls.
 */
#include "platform/gx/GXTexFormat.h"

namespace gxi {

TileInfo GetTileInfo(u32 format) {
    switch (format) {
    case GX_TF_I4: case GX_TF_C4: case GX_CTF_R4: case GX_CTF_Z4:
        return {8, 8, 4, 32, GX_TF_I4, true};
    case GX_TF_CMPR:
        return {8, 8, 4, 32, GX_TF_CMPR, true};
    case GX_TF_I8: case GX_TF_C8: case GX_TF_Z8: case GX_CTF_A8: case GX_CTF_R8: case GX_CTF_G8:
    case GX_CTF_B8: case GX_CTF_Z8M: case GX_CTF_Z8L:
        return {8, 4, 8, 32, GX_TF_I8, true};
    case GX_TF_IA4: case GX_CTF_RA4:
        return {8, 4, 8, 32, GX_TF_IA4, true};
    case GX_TF_IA8: case GX_TF_Z16: case GX_CTF_RA8: case GX_CTF_RG8: case GX_CTF_GB8:
    case GX_CTF_Z16L: case GX_TF_C14X2:
        return {4, 4, 16, 32, GX_TF_IA8, true};
    case GX_TF_RGB565:
        return {4, 4, 16, 32, GX_TF_RGB565, true};
    case GX_TF_RGB5A3:
        return {4, 4, 16, 32, GX_TF_RGB5A3, true};
    case GX_TF_RGBA8: case GX_TF_Z24X8: case GX_CTF_YUVA8:
        return {4, 4, 32, 64, GX_TF_RGBA8, true};
    // An unlisted format still gets non-zero tile sizes, so the divisions in the functions below
    // stay valid; known is what tells a caller apart.
    default:
        return {4, 4, 16, 32, GX_TF_RGB565, false};
    }
}

// Partly covered tiles count whole: a 10 x 10 CMPR level is 2 x 2 tiles of 32 bytes, 128 bytes.
u32 TexLevelSize(u32 w, u32 h, u32 format) {
    const TileInfo ti = GetTileInfo(format);
    const u32 tx = (w + ti.tileW - 1) / ti.tileW;
    const u32 ty = (h + ti.tileH - 1) / ti.tileH;
    return tx * ty * ti.tileBytes;
}

bool IsSampledFormat(u32 format) {
    switch (format) {
    case GX_TF_I4: case GX_TF_I8: case GX_TF_IA4: case GX_TF_IA8: case GX_TF_RGB565:
    case GX_TF_RGB5A3: case GX_TF_RGBA8: case GX_TF_CMPR:
        return true;
    default:
        return false;
    }
}

// For a 16 wide I4 level, texel (9, 1) is in tile 1 at position 9, so the offset is 32 + 9 * 4 / 8
// = 36. Two I4 texels share that byte and the caller picks the half.
u32 TexelByteOffset(u32 w, const TileInfo& ti, u32 x, u32 y) {
    const u32 tilesX = (w + ti.tileW - 1) / ti.tileW;
    const u32 tile = (y / ti.tileH) * tilesX + x / ti.tileW;
    const u32 inTile = (y % ti.tileH) * ti.tileW + (x % ti.tileW);
    return tile * ti.tileBytes + inTile * ti.bits / 8;
}

namespace {

// The top bits are repeated below, so 0 stays 0 and 31 becomes 248 | 7 = 255.
u32 Expand5(u32 v) { return (v << 3) | (v >> 2); }
u32 Expand6(u32 v) { return (v << 2) | (v >> 4); }
u32 Expand4(u32 v) { return v * 17; }
u32 Expand3(u32 v) { return (v << 5) | (v << 2) | (v >> 1); }

}  // namespace

// v must fit in 16 bits, as the red field is not masked.
u32 Decode565(u32 v) {
    return PackRGBA(Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31), 255);
}

namespace {

u32 DecodeCmpr(const u8* data, u32 w, u32 x, u32 y) {
    const u32 tilesX = (w + 7) / 8;
    const u32 tile = (y / 8) * tilesX + x / 8;
    // A tile is four 4 x 4 blocks of 8 bytes, left to right and then down: texel (5, 2) is in
    // block 1.
    const u32 sub = ((y % 8) / 4) * 2 + (x % 8) / 4;
    const u8* b = data + tile * 32 + sub * 8;
    const u32 c0 = u32(b[0]) << 8 | b[1];
    const u32 c1 = u32(b[2]) << 8 | b[3];
    const u32 row = b[4 + (y % 4)];
    // The leftmost texel of a row has the top two bits.
    const u32 idx = (row >> (6 - 2 * (x % 4))) & 3;
    const u32 p0 = Decode565(c0), p1 = Decode565(c1);
    auto ch = [](u32 p, int s) { return (p >> s) & 255; };
    if (idx == 0) return p0;
    if (idx == 1) return p1;
    u32 out[3];
    for (int s = 0, i = 0; s < 24; s += 8, ++i) {
        const u32 a = ch(p0, s), bb = ch(p1, s);
        // The order of the two colour words picks the mode: c0 > c1 gives two blends by thirds,
        // otherwise index 2 is the midpoint and index 3 transparent black.
        if (c0 > c1) {
            out[i] = idx == 2 ? (2 * a + bb) / 3 : (a + 2 * bb) / 3;
        } else {
            out[i] = idx == 2 ? (a + bb) / 2 : 0;
        }
    }
    const u32 alpha = (c0 <= c1 && idx == 3) ? 0 : 255;
    return PackRGBA(out[0], out[1], out[2], alpha);
}

}  // namespace

u32 DecodeTexel(const u8* data, u32 w, u32 h, u32 format, u32 x, u32 y) {
    (void)h;
    const TileInfo ti = GetTileInfo(format);
    switch (format) {
    case GX_TF_I4: {
        const u8 b = data[TexelByteOffset(w, ti, x, y)];
        const u32 i = Expand4((x & 1) ? (b & 15) : (b >> 4));
        return PackRGBA(i, i, i, i);
    }
    case GX_TF_I8: {
        const u32 i = data[TexelByteOffset(w, ti, x, y)];
        return PackRGBA(i, i, i, i);
    }
    case GX_TF_IA4: {
        const u8 b = data[TexelByteOffset(w, ti, x, y)];
        const u32 i = Expand4(b & 15), a = Expand4(b >> 4);
        return PackRGBA(i, i, i, a);
    }
    case GX_TF_IA8: {
        const u8* p = data + TexelByteOffset(w, ti, x, y);
        return PackRGBA(p[1], p[1], p[1], p[0]);
    }
    case GX_TF_RGB565: {
        const u8* p = data + TexelByteOffset(w, ti, x, y);
        return Decode565(u32(p[0]) << 8 | p[1]);
    }
    case GX_TF_RGB5A3: {
        const u8* p = data + TexelByteOffset(w, ti, x, y);
        const u32 v = u32(p[0]) << 8 | p[1];
        // The top bit chooses between opaque 5-bit colour and 4-bit colour with 3-bit alpha.
        if (v & 0x8000) {
            return PackRGBA(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31), 255);
        }
        return PackRGBA(Expand4((v >> 8) & 15), Expand4((v >> 4) & 15), Expand4(v & 15),
                        Expand3((v >> 12) & 7));
    }
    case GX_TF_RGBA8: {
        const u32 tilesX = (w + 3) / 4;
        const u32 tile = (y / 4) * tilesX + x / 4;
        const u32 idx = (y % 4) * 4 + (x % 4);
        const u8* t = data + tile * 64;
        // The first 32 bytes hold alpha and red pairs, the next 32 green and blue: texel 1 reads
        // bytes 2, 3, 34 and 35.
        return PackRGBA(t[idx * 2 + 1], t[32 + idx * 2], t[32 + idx * 2 + 1], t[idx * 2]);
    }
    case GX_TF_CMPR:
        return DecodeCmpr(data, w, x, y);
    default:
        return 0;
    }
}

}  // namespace gxi
