/*
 * Parses the fields at the start of a movie and decides whether a pushed buffer is acceptable. The
 * check reads the signature and declared length by hand, and runs the full parse only when the
 * buffer is exactly as long as it declares.
 */
#include "platform/swf/MovieHeader.h"

#include <cstring>

#include "platform/swf/SwfReader.h"

namespace swf {

bool ReadMovieHeader(const uint8_t* data, std::size_t length, MovieHeader& out) {
    if (data == nullptr || length < 8) {
        return false;
    }
    SwfReader r(data, length);
    std::memcpy(out.signature, data, 3);
    r.Skip(3);
    out.version = r.U8();
    out.declaredLength = r.U32();
    out.frame = r.ReadRect();
    out.rate = r.U16();
    out.frameCount = r.U16();
    out.size = r.Position();
    return r.Ok();
}

bool CheckMovieHeader(const uint8_t* data, std::size_t length) {
    if (data == nullptr || length < 8 || std::memcmp(data, "KWZ", 3) != 0) {
        return false;
    }
    const uint32_t declared = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                              uint32_t(data[7]) << 24;
    if (declared < 8) {
        return false;
    }
    if (length != declared) {
        return true;
    }
    MovieHeader header;
    if (declared < 21 || !ReadMovieHeader(data, length, header)) {
        return false;
    }
    // In 8.8 fixed point 30720 is 120 frames per second and 2 is 1/128.
    return header.rate >= 2 && header.rate <= 30720 && header.frameCount != 0;
}

}  // namespace swf
