#pragma once
// The one-frame movie that presents a middleware texture as a loadable movie:
// texture tag 254 (id 1), a rectangle shape (id 2) filled with it at 20 twips
// per texel, placed at depth 1, one frame. No end tag.
#include <cstdint>
#include <cstring>

#include "platform/swf/SwfWriter.h"

namespace swf {

// Largest side the header and tag 254 can carry.
constexpr uint32_t TextureMovieMaxSide = 65535;

template <typename Bytes>
bool BuildTextureMovie(const char* name, uint32_t width, uint32_t height, Bytes& out) {
    if (name == nullptr || width > TextureMovieMaxSide || height > TextureMovieMaxSide) {
        return false;
    }
    const int32_t w = int32_t(width) * 20, h = int32_t(height) * 20;
    SwfWriter<Bytes> o(out);
    o.Bytes_("KWZ\x08\0\0\0\0", 8);
    const Rect frame{0, w, 0, h};
    o.WriteRect(frame);
    o.U16(0x0C00);
    o.U16(1);

    const std::size_t nameLength = std::strlen(name) + 1;
    o.TagHeader(254, uint32_t(6 + nameLength), true);
    o.U16(1);
    o.U16(width);
    o.U16(height);
    o.Bytes_(name, nameLength);

    Bytes shape;
    SwfWriter<Bytes> s(shape);
    s.U16(2);
    s.WriteRect(frame);
    s.U8(2);
    for (uint32_t bitmap : {0xFFFFu, 1u}) {
        s.U8(0x41);
        s.U16(bitmap);
        s.WriteMatrix(20 << 16, 0, 0, 20 << 16, 0, 0);
    }
    s.U8(0);     // no line styles
    s.U8(0x20);  // fill-index width 2, line-index width 0
    s.WriteRectangleRecords(w, h, 2, 2);
    o.Tag(2, shape, true);

    const uint8_t place[] = {0x02, 0x01, 0x00, 0x02, 0x00, 0x20};
    o.TagHeader(26, sizeof place);
    o.Bytes_(place, sizeof place);
    o.TagHeader(1, 0);
    o.PatchU32(4, uint32_t(o.Size()));
    return true;
}

}  // namespace swf
