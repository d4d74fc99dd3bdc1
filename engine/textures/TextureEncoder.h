#pragma once
// Encoders from pictures into the texture formats' tiled layouts, exactly as
// the graphics processor reads them (16-bit texels big-endian). Deterministic:
// the same picture always gives the same bytes.
#include <vector>

#include "base/math/ColorRGBA.h"
#include "engine/textures/TextureImpl.h"
#include "platform/os/OSTypes.h"

class Image;

class TextureEncoder {
public:
    // I4, I8, IA4, IA8, RGB565, RGB5A3, RGBA8 and CMPR. The palette formats
    // and the copy formats cannot be made from a picture.
    static bool CanEncode(TextureFormat format);

    // One level in the format's tiled layout (the graphics processor's level
    // size; padding texels zero). Any image depth; empty for a format that
    // cannot be encoded or an image without pixels.
    static std::vector<u8> EncodeLevel(const Image& image, TextureFormat format);

    // Rounded 8-bit to n-bit, the inverse of the sampler's bit replication.
    static u32 Quantize(u32 value, u32 bits) { return (value * ((1u << bits) - 1) + 127) / 255; }
    // BT.601 luma weights in 1/256ths (grey stays grey).
    static u32 Intensity(ColorRGBA c);

    // One 4 x 4 CMPR block (8 bytes) from 16 pixels in row order; pixels
    // whose bit in insideMask is clear lie outside the picture and are ignored.
    // Endpoints: the extreme pixels along the channel of widest range; any
    // pixel with alpha below 128 selects the three-colour form, index 3
    // transparent.
    static void EncodeCmprBlock(const ColorRGBA pixels[16], u32 insideMask, u8 out[8]);
};
