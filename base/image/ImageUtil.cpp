/*
 * Halves an image for the next mipmap level by averaging blocks of 2 x 2 source pixels. The
 * destination's size drives the loops. Two 32-bit images are averaged directly on their bytes;
 * other depths go through the colour accessors.
 */
#include "base/image/ImageUtil.h"

#include <algorithm>

#include "base/image/Image.h"

void ImageUtil::CreateBoxFilteredMipMap(const Image* source, Image* destination) {
    if (source == nullptr || destination == nullptr || source->pixels == nullptr || destination->pixels == nullptr) {
        return;
    }
    const int lastX = source->width - 1;
    const int lastY = source->height - 1;
    if (source->bitsPerPixel == 32 && destination->bitsPerPixel == 32) {
        for (int y = 0; y < destination->height; ++y) {
            // Clamping repeats the edge: in a source 5 wide, x = 2 would read columns 4 and 5 and
            // reads column 4 twice.
            const u8* row0 = source->pixels + size_t(std::min(2 * y, lastY)) * size_t(source->pitch);
            const u8* row1 = source->pixels + size_t(std::min(2 * y + 1, lastY)) * size_t(source->pitch);
            u8* out = destination->pixels + size_t(y) * size_t(destination->pitch);
            for (int x = 0; x < destination->width; ++x) {
                const int x0 = 4 * std::min(2 * x, lastX);
                const int x1 = 4 * std::min(2 * x + 1, lastX);
                for (int c = 0; c < 4; ++c) {
                    // Adds before dividing, so only the final fraction is lost: 10, 11, 12 and 14
                    // give 47 / 4 = 11.
                    out[4 * x + c] = u8((unsigned(row0[x0 + c]) + row0[x1 + c] + row1[x1 + c] + row1[x0 + c]) / 4);
                }
            }
        }
        return;
    }
    for (int y = 0; y < destination->height; ++y) {
        const int y0 = std::min(2 * y, lastY);
        const int y1 = std::min(2 * y + 1, lastY);
        for (int x = 0; x < destination->width; ++x) {
            const int x0 = std::min(2 * x, lastX);
            const int x1 = std::min(2 * x + 1, lastX);
            const u32 c[4] = {source->GetPixelRGBA(x0, y0).value, source->GetPixelRGBA(x1, y0).value,
                              source->GetPixelRGBA(x1, y1).value, source->GetPixelRGBA(x0, y1).value};
            u32 result = 0;
            // Each channel is summed apart, so no carry reaches its neighbour; the largest sum,
            // 1020, gives 255 and fits its byte again.
            for (int shift = 0; shift < 32; shift += 8) {
                u32 sum = 0;
                for (u32 v : c) sum += (v >> shift) & 0xFFu;
                result |= (sum / 4) << shift;
            }
            destination->SetPixelRGBA(x, y, ColorRGBA(result));
        }
    }
}
