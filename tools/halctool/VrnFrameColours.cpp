/*
 * Averages the RGB of a frame's decoded picture into six hex digits. Colour looks the entry's
 * offset and size up in the map first, and on a miss decodes into plane buffers kept between
 * calls, then stores the result.
 */
#include "tools/halctool/VrnFrameColours.h"

#include <cstdio>

#include "platform/vorn/VornJpeg.h"

VrnFrameColours::VrnFrameColours(const VornContainer& video, const u8* file, Decoder decode)
    : video(video), file(file), decode(decode) {}

bool VrnFrameColours::Colour(u32 i, std::string& out) {
    const VornFrameEntry& e = video.index[i];
    const auto found = known.find({e.offset, e.size});
    if (found != known.end()) {
        out = found->second;
        return true;
    }
    const size_t plane = size_t(video.width) * video.height;
    y.resize(plane);
    cb.resize(plane);
    cr.resize(plane);
    if (!decode(file + e.offset, e.size, video.width, video.height, y.data(), cb.data(), cr.data(), video.width)) {
        return false;
    }
    u64 sum[3] = {0, 0, 0};
    for (size_t p = 0; p < plane; ++p) {
        const VornRGB rgb = VornYCbCrToRGB(y[p], cb[p], cr[p]);
        sum[0] += rgb.r;
        sum[1] += rgb.g;
        sum[2] += rgb.b;
    }
    char colour[8];
    // Adding half the divisor rounds to the nearest whole: a sum of 5 over 2 pixels gives (5 + 1)
    // / 2 = 3.
    std::snprintf(colour, sizeof colour, "%02X%02X%02X", unsigned((sum[0] + plane / 2) / plane) & 0xFF,
                  unsigned((sum[1] + plane / 2) / plane) & 0xFF, unsigned((sum[2] + plane / 2) / plane) & 0xFF);
    out = colour;
    known.emplace(std::make_pair(e.offset, e.size), out);
    return true;
}
