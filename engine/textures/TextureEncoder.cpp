/*
 * Turns a picture into one texture level's bytes. EncodeLevel checks the input, sizes the output
 * and takes one of two paths: plain formats are written as padded linear rows and then tiled,
 * while CMPR is built block by block directly in its final order. Both paths start from a zeroed
 * buffer and rely on it for texels outside the picture. Channels are narrowed through Quantize,
 * and the block encoder widens them again to compare its palette with the source pixels.
 */
#include "engine/textures/TextureEncoder.h"

#include <cstring>
#include <memory>

#include "base/image/Image.h"
#include "engine/textures/TextureUtil.h"
#include "platform/gx/GX.h"

namespace {

// Red sits in the top byte of the packed value and alpha in the lowest.
u8 R(ColorRGBA c) { return u8(c.value >> 24); }
u8 G(ColorRGBA c) { return u8(c.value >> 16); }
u8 B(ColorRGBA c) { return u8(c.value >> 8); }
u8 A(ColorRGBA c) { return u8(c.value); }

// Copying the top bits into the low ones makes the range reach both ends: 31 gives 248 | 7 = 255,
// and 0 stays 0.
u32 Expand5(u32 v) { return (v << 3) | (v >> 2); }
u32 Expand6(u32 v) { return (v << 2) | (v >> 4); }

u32 Pack565(ColorRGBA c) {
    return (TextureEncoder::Quantize(R(c), 5) << 11) | (TextureEncoder::Quantize(G(c), 6) << 5) |
           TextureEncoder::Quantize(B(c), 5);
}

void Put16(u8* p, u32 v) {
    p[0] = u8(v >> 8);
    p[1] = u8(v);
}


// The top bit marks an opaque texel with five bits a channel; otherwise three bits of alpha leave
// four a channel. The test is on the quantized alpha, so 237 and above count as opaque, while 236
// gives 6 and takes the second form.
u32 Rgb5a3(ColorRGBA c) {
    const u32 a = TextureEncoder::Quantize(A(c), 3);
    if (a == 7) {
        return 0x8000 | (TextureEncoder::Quantize(R(c), 5) << 10) | (TextureEncoder::Quantize(G(c), 5) << 5) |
               TextureEncoder::Quantize(B(c), 5);
    }
    return (a << 12) | (TextureEncoder::Quantize(R(c), 4) << 8) | (TextureEncoder::Quantize(G(c), 4) << 4) |
           TextureEncoder::Quantize(B(c), 4);
}

// Linear rows with the tile rule's row pitch, then TextureUtil tiles them.
std::vector<u8> EncodeLinear(const Image& image, TextureFormat format, u32 levelBytes) {
    const u32 w = u32(image.width), h = u32(image.height);
    // Zero fill is needed as well as tidy: the I4 case ORs two texels into each byte.
    std::vector<u8> out(levelBytes, 0);
    u32 pitch = 0;
    switch (format) {
    // Half a byte a texel, with the width rounded up to 8: width 10 gives 17 / 2 = 8, and 8 & ~3 =
    // 8 bytes, or 16 texels.
    case TEXTURE_FORMAT_I4: pitch = ((w + 7) / 2) & ~3u; break;
    case TEXTURE_FORMAT_I8: case TEXTURE_FORMAT_IA4: pitch = TextureUtil::RoundUp(w, 8); break;
    case TEXTURE_FORMAT_IA8: case TEXTURE_FORMAT_RGB565: case TEXTURE_FORMAT_RGB5A3: pitch = TextureUtil::RoundUp(w, 4) * 2; break;
    default: pitch = TextureUtil::Rgba8RowBytes(w); break;
    }
    for (u32 y = 0; y < h; ++y) {
        u8* row = out.data() + size_t(y) * pitch;
        for (u32 x = 0; x < w; ++x) {
            const ColorRGBA c = image.GetPixelRGBA(int(x), int(y));
            switch (format) {
            case TEXTURE_FORMAT_I4:
                // The even texel takes the high four bits, the odd one the low four.
                row[x / 2] |= u8(TextureEncoder::Quantize(TextureEncoder::Intensity(c), 4) << ((x & 1) ? 0 : 4));
                break;
            case TEXTURE_FORMAT_I8: row[x] = u8(TextureEncoder::Intensity(c)); break;
            case TEXTURE_FORMAT_IA4:
                row[x] = u8((TextureEncoder::Quantize(A(c), 4) << 4) |
                            TextureEncoder::Quantize(TextureEncoder::Intensity(c), 4));
                break;
            case TEXTURE_FORMAT_IA8:
                row[x * 2] = A(c);
                row[x * 2 + 1] = u8(TextureEncoder::Intensity(c));
                break;
            case TEXTURE_FORMAT_RGB565: Put16(row + x * 2, Pack565(c)); break;
            case TEXTURE_FORMAT_RGB5A3: Put16(row + x * 2, Rgb5a3(c)); break;
            default:
                row[x * 4] = A(c);
                row[x * 4 + 1] = R(c);
                row[x * 4 + 2] = G(c);
                row[x * 4 + 3] = B(c);
                break;
            }
        }
    }
    // Rearranges the buffer in place, so the rows must be complete and use the pitch chosen above.
    TextureUtil::SwizzleTexture(out.data(), format, w, h);
    return out;
}

// 8 x 8 tiles, left to right, each four 4 x 4 blocks: top left, top right,
// bottom left, bottom right.
std::vector<u8> EncodeCmpr(const Image& image, u32 levelBytes) {
    const u32 w = u32(image.width), h = u32(image.height);
    std::vector<u8> out(levelBytes, 0);
    // Moves on 8 bytes per block and is never recomputed, so the loop order is the output order.
    u8* block = out.data();
    for (u32 ty = 0; ty < h; ty += 8) {
        for (u32 tx = 0; tx < w; tx += 8) {
            for (u32 sub = 0; sub < 4; ++sub, block += 8) {
                // Bit 0 of sub picks the column and bit 1 the row: sub 2 is the block at (tx, ty +
                // 4).
                const u32 bx = tx + (sub & 1) * 4, by = ty + (sub >> 1) * 4;
                ColorRGBA pixels[16];
                u32 inside = 0;
                for (u32 i = 0; i < 16; ++i) {
                    const u32 x = bx + i % 4, y = by + i / 4;
                    // Tiles may reach past the picture. At width 10, the block starting at x = 8
                    // has only its first two columns inside.
                    if (x < w && y < h) {
                        pixels[i] = image.GetPixelRGBA(int(x), int(y));
                        inside |= 1u << i;
                    }
                }
                TextureEncoder::EncodeCmprBlock(pixels, inside, block);
            }
        }
    }
    return out;
}

}  // namespace

bool TextureEncoder::CanEncode(TextureFormat format) {
    // The range covers the values 0 to 6; CMPR is 14, and the palette formats between them are
    // left out.
    return format <= TEXTURE_FORMAT_RGBA8 || format == TEXTURE_FORMAT_CMPR;
}

// The weights add up to 256 and 128 rounds to nearest, so the result never passes 255. Pure red
// gives (77 * 255 + 128) >> 8 = 77.
u32 TextureEncoder::Intensity(ColorRGBA c) { return (77 * R(c) + 150 * G(c) + 29 * B(c) + 128) >> 8; }

std::vector<u8> TextureEncoder::EncodeLevel(const Image& image, TextureFormat format) {
    // The size limit matches the 16-bit arguments below; a width of 65536 would be cut to 0.
    if (!CanEncode(format) || image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
        image.width > 0xFFFF || image.height > 0xFFFF) {
        return {};
    }
    const u32 levelBytes = GXGetTexBufferSize(u16(image.width), u16(image.height), format, GX_FALSE, 0);
    if (format == TEXTURE_FORMAT_CMPR) return EncodeCmpr(image, levelBytes);
    return EncodeLinear(image, format, levelBytes);
}

void TextureEncoder::EncodeCmprBlock(const ColorRGBA pixels[16], u32 insideMask, u8 out[8]) {
    bool transparent = false;
    u32 lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    // An index of -1 means no opaque pixel has been seen. The first one sets all three channels,
    // so testing loAt[0] later answers for all of them.
    int loAt[3] = {-1, -1, -1}, hiAt[3] = {-1, -1, -1};
    for (int i = 0; i < 16; ++i) {
        if (!(insideMask & (1u << i))) continue;
        if (A(pixels[i]) < 128) {
            transparent = true;
            continue;
        }
        const u32 ch[3] = {R(pixels[i]), G(pixels[i]), B(pixels[i])};
        for (int k = 0; k < 3; ++k) {
            if (loAt[k] < 0 || ch[k] < lo[k]) lo[k] = ch[k], loAt[k] = i;
            if (hiAt[k] < 0 || ch[k] > hi[k]) hi[k] = ch[k], hiAt[k] = i;
        }
    }
    std::memset(out, 0, 8);
    if (loAt[0] < 0) {
        // Nothing opaque: every pixel transparent (or outside).
        if (transparent) std::memset(out + 4, 0xFF, 4);
        return;
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
        // A strict comparison, so on equal ranges the earlier channel wins, red before green
        // before blue.
        if (hi[k] - lo[k] > hi[axis] - lo[axis]) axis = k;
    }
    // Endpoints are whole pixels of the picture, not a mix of per-channel extremes.
    u32 c0 = Pack565(pixels[hiAt[axis]]), c1 = Pack565(pixels[loAt[axis]]);
    // The order of the endpoints selects the form: c0 > c1 four colours,
    // otherwise three and transparent.
    if (transparent ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    Put16(out, c0);
    Put16(out + 2, c1);

    // The palette is built from the packed endpoints, so distances are measured to colours as
    // stored, not to the source pixels.
    const u32 e0[3] = {Expand5(c0 >> 11), Expand6((c0 >> 5) & 63), Expand5(c0 & 31)};
    const u32 e1[3] = {Expand5(c1 >> 11), Expand6((c1 >> 5) & 63), Expand5(c1 & 31)};
    u32 palette[4][3];
    u32 colours = 2;
    for (int k = 0; k < 3; ++k) {
        palette[0][k] = e0[k];
        palette[1][k] = e1[k];
        if (c0 > c1) {
            // Endpoints 255 and 0 give 170 and 85 here; the other form has one midpoint, 127, and
            // leaves palette[3] unset, which colours keeps out of the search.
            palette[2][k] = (2 * e0[k] + e1[k]) / 3;
            palette[3][k] = (e0[k] + 2 * e1[k]) / 3;
        } else {
            palette[2][k] = (e0[k] + e1[k]) / 2;
        }
    }
    if (c0 > c1) colours = 4;
    else if (c0 < c1) colours = 3;  // equal endpoints: index 0 covers every opaque pixel
    for (int i = 0; i < 16; ++i) {
        if (!(insideMask & (1u << i))) continue;
        u32 index = 0;
        if (A(pixels[i]) < 128) {
            // Such a pixel also set transparent above, so c0 <= c1 holds and index 3 does mean
            // transparent.
            index = 3;
        } else {
            const int ch[3] = {R(pixels[i]), G(pixels[i]), B(pixels[i])};
            u32 best = ~0u;
            for (u32 p = 0; p < colours; ++p) {
                u32 d = 0;
                for (int k = 0; k < 3; ++k) d += u32((ch[k] - int(palette[p][k])) * (ch[k] - int(palette[p][k])));
                // Ties keep the lower index.
                if (d < best) best = d, index = p;
            }
        }
        // The first pixel of a row takes the top two bits. Pixel 5 goes into byte 5, shifted left
        // by 4; outside pixels keep index 0.
        out[4 + i / 4] |= u8(index << (6 - 2 * (i % 4)));
    }
}
