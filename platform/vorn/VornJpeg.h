#pragma once
// The pictures of a video: JPEG through libjpeg, decoded into three
// full-size planes (Y, Cb, Cr) as the frame buffers hold them, and the
// planes' colour (BT.601, full range).
#include <vector>

#include "platform/os/OSTypes.h"

// Baseline JPEG of rgb (3 bytes a pixel, rows not padded) at quality 1-100.
bool VornJpegEncode(const u8* rgb, u32 width, u32 height, int quality, std::vector<u8>& out);

// Decodes a picture of exactly width x height into the planes (each with
// the given pitch); false for a damaged picture or one of another size
// (planes then partly written or untouched).
bool VornJpegDecode(const u8* jpeg, u32 size, u32 width, u32 height, u8* y, u8* cb, u8* cr, u32 pitch);

// Decodes a picture of any size up to maxSide pixels a side into RGB rows
// (3 bytes a pixel, not padded). False for a damaged picture, one too large
// or without colour components libjpeg turns into RGB; outOfMemory then says
// whether the decoder ran out of memory rather than meeting bad data.
bool VornJpegDecodeRGB(const u8* jpeg, u32 size, u32 maxSide, std::vector<u8>& rgb, u32& width, u32& height,
                       bool& outOfMemory);

// One pixel's colour: R = Y + 1.402 (Cr - 128), G = Y - 0.344136 (Cb - 128)
// - 0.714136 (Cr - 128), B = Y + 1.772 (Cb - 128), rounded, limited to 0-255.
// Inline: the texture conversion runs it for every pixel of every frame.
struct VornRGB {
    u8 r, g, b;
};
inline VornRGB VornYCbCrToRGB(u8 y, u8 cb, u8 cr) {
    // 16.16 fixed point, rounded to nearest.
    constexpr s32 kCrToR = 91881, kCbToG = 22554, kCrToG = 46802, kCbToB = 116130;
    const auto clamp = [](s32 v) { return u8(v < 0 ? 0 : v > 255 ? 255 : v); };
    const s32 b = s32(cb) - 128, r = s32(cr) - 128;
    return VornRGB{clamp(y + ((kCrToR * r + 32768) >> 16)), clamp(y + ((-kCbToG * b - kCrToG * r + 32768) >> 16)),
                   clamp(y + ((kCbToB * b + 32768) >> 16))};
}
