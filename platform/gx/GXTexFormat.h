#pragma once
// Tiled texture layouts: sizes, texel decoding and encoding (big-endian data).
#include "platform/gx/GXEnum.h"

namespace gxi {

// Tile geometry of the layout a format is stored in (copy formats map onto
// the texture layout they produce). bits = bits per texel; RGBA8-style
// layouts have 64-byte tiles, all others 32.
struct TileInfo {
    u32 tileW, tileH, bits, tileBytes;
    u32 layout;  // the texture format whose layout is used (GX_TF_*)
    bool known;
};
TileInfo GetTileInfo(u32 format);

// Bytes of one level of w x h texels in the format's tiled layout.
u32 TexLevelSize(u32 w, u32 h, u32 format);

// True for the texture formats that can be sampled.
bool IsSampledFormat(u32 format);

// Decodes texel (x, y) of level data in a texture format; packed as
// r | g << 8 | b << 16 | a << 24.
u32 DecodeTexel(const u8* data, u32 w, u32 h, u32 format, u32 x, u32 y);

// An RGB565 word decoded as DecodeTexel does (alpha 255).
u32 Decode565(u32 v);

// Byte offset of the texel's storage unit for the simple layouts (not RGBA8).
u32 TexelByteOffset(u32 w, const TileInfo& ti, u32 x, u32 y);

inline u32 PackRGBA(u32 r, u32 g, u32 b, u32 a) { return r | (g << 8) | (b << 16) | (a << 24); }

}  // namespace gxi
