/*
 * Converts colours to YCbCr and writes them with the main processor into the current video frame
 * buffer, where two pixels share four bytes. Fill sends each pixel through SetPixel, which does
 * the bounds check. Init has to run first, since the initial size of 0 x 0 rejects every pixel.
 */
#include "engine/device/FailSafeRenderer.h"

#include "platform/os/OSCache.h"
#include "platform/vi/VI.h"

void FailSafeRenderer::Init(u32 width_, u32 height_) {
    width = width_;
    height = height_;
}

// Built by shifts from the colour word (R in bits 24-31).
void FailSafeRenderer::ToYCbCr(ColorRGBA color, u8& y, u8& cb, u8& cr) {
    const s32 r = s32((color.value >> 24) & 0xFF), g = s32((color.value >> 16) & 0xFF), b = s32((color.value >> 8) & 0xFF);
    // The weights are fractions of 65536: white gives 219 + 16 = 235, black gives 16.
    y = u8(((16842 * r + 33030 * g + 6422 * b) >> 16) + 16);
    cb = u8(((-9699 * r - 19070 * g + 28770 * b) >> 16) + 128);
    cr = u8(((28770 * r - 24117 * g - 4653 * b) >> 16) + 128);
}

void FailSafeRenderer::SetPixel(unsigned x, unsigned y, ColorRGBA color) {
    u8* frame = static_cast<u8*>(VIGetCurrentFrameBuffer());
    if (frame == nullptr || x >= width || y >= height) return;
    u8 luma, cb, cr;
    ToYCbCr(color, luma, cb, cr);
    // For x = 5, y = 2 and width 640 the pair starts at byte (1280 + 4) * 2 = 2568, and the odd x
    // puts luma in byte 2.
    u8* pair = frame + (size_t(y) * width + (x & ~1u)) * 2;
    pair[(x & 1) ? 2 : 0] = luma;
    pair[1] = cb;
    pair[3] = cr;
    // The video hardware reads main memory, not the data cache.
    DCStoreRange(pair, 4);
}

void FailSafeRenderer::Fill(const IRect& rect, ColorRGBA color) {
    for (s32 y = rect.y; y < rect.y + rect.height; ++y) {
        for (s32 x = rect.x; x < rect.x + rect.width; ++x) {
            if (x >= 0 && y >= 0) SetPixel(unsigned(x), unsigned(y), color);
        }
    }
}
