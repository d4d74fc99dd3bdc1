/*
 * Builds small movies in memory as byte vectors. The constructor writes a header with an empty
 * length field, each builder method then appends one tag through the writer the object holds and
 * returns the object, so calls chain in stream order. Bodies with several fields are first written
 * to a buffer of their own by Body, which hands Tag a finished block. A definition has to come
 * before the Place that uses it, and a frame is closed by ShowFrame. Finish returns a complete
 * movie with its length patched in, while Tags returns the same stream without the header, ready
 * to be a Sprite body.
 */
#pragma once
// Small movies for the core's tests, written tag by tag with the format
// writer: no movie comes from anywhere else.
#include <cstdint>
#include <string>
#include <vector>

#include <functional>

#include "platform/swf/MovieHeader.h"
#include "platform/swf/SwfWriter.h"

namespace swftest {

using Bytes = std::vector<uint8_t>;

// Runs the callback at once on a temporary writer, so the lambdas below may capture their
// arguments by reference. Flush comes before the return, so that the vector handed back is
// complete.
inline Bytes Body(const std::function<void(swf::SwfWriter<Bytes>&)>& write) {
    Bytes out;
    swf::SwfWriter<Bytes> w(out);
    write(w);
    w.Flush();
    return out;
}

class TestMovie {
public:
    TestMovie(int width = 100, int height = 100, uint16_t rate = 0x1E00, uint16_t frames = 1) : w_(bytes_) {
        // The last four bytes are the file length, zero for now because the tags are still to
        // come; Finish patches them at offset 4.
        w_.Bytes_("KWZ\x08\0\0\0\0", 8);
        // Coordinates are stored in twentieths of a pixel, so a width of 100 becomes 2000. The
        // other methods scale by 20 in the same way.
        w_.WriteRect(swf::Rect{0, width * 20, 0, height * 20});
        // The rate is 8.8 fixed point: 0x1E00 is 30.0 frames a second. The frame count next to it
        // is the caller's word and is not checked against the ShowFrame calls.
        w_.U16(rate);
        w_.U16(frames);
    }
    TestMovie& Tag(unsigned code, const Bytes& body) {
        w_.Tag(code, body);
        return *this;
    }
    TestMovie& Background(uint8_t r, uint8_t g, uint8_t b) { return Tag(9, Bytes{r, g, b}); }
    TestMovie& ShowFrame() { return Tag(1, {}); }
    TestMovie& End() { return Tag(0, {}); }
    // A w x h pixel rectangle with a solid fill (tag 32) or a texture fill.
    TestMovie& Rectangle(uint16_t id, int w, int h, uint32_t rgba, int bitmap = -1, int textureW = 1,
                         int textureH = 1) {
        return Tag(32, Body([&](auto& o) {
                       o.U16(id);
                       o.WriteRect(swf::Rect{0, w * 20, 0, h * 20});
                       o.U8(1);
                       if (bitmap < 0) {
                           o.U8(0x00);
                           // The colour goes out from the top byte down, red first: 0xFF0000FF
                           // gives FF 00 00 FF, an opaque red.
                           o.U8(rgba >> 24);
                           o.U8(rgba >> 16);
                           o.U8(rgba >> 8);
                           o.U8(rgba);
                       } else {
                           o.U8(0x41);
                           o.U16(uint16_t(bitmap));
                           // The fill matrix maps texels to twentieths of a pixel in 16.16 fixed
                           // point. For 20 x 10 pixels and an 8 x 8 texture the scales are 400 / 8
                           // = 50.0 and 200 / 8 = 25.0. The product is formed in int before the
                           // division, so w and h must stay below 1639.
                           o.WriteMatrix(w * 20 * 65536 / textureW, 0, 0, h * 20 * 65536 / textureH, 0, 0);
                       }
                       // No line styles follow. The next byte holds the index widths, one bit for
                       // fills in the high half and none for lines in the low half.
                       o.U8(0);
                       o.U8(0x10);
                       o.WriteRectangleRecords(w * 20, h * 20, 1, 1);
                   }));
    }
    TestMovie& Texture(uint16_t id, uint16_t w, uint16_t h, const std::string& name) {
        return Tag(254, Body([&](auto& o) {
                       o.U16(id);
                       o.U16(w);
                       o.U16(h);
                       o.String(name.c_str());
                   }));
    }
    TestMovie& FontByName(uint16_t id, const std::string& name) {
        return Tag(253, Body([&](auto& o) {
                       o.U16(id);
                       o.String(name.c_str());
                   }));
    }
    // An edit text of w x h pixels, font height in pixels, left aligned.
    TestMovie& EditText(uint16_t id, int w, int h, uint16_t font, int size, const std::string& text,
                        uint32_t rgba = 0xFFFFFFFF, const std::string& variable = "") {
        return Tag(37, Body([&](auto& o) {
                       o.U16(id);
                       o.WriteRect(swf::Rect{0, w * 20, 0, h * 20});
                       o.U8(0x80 | 0x08 | 0x04 | 0x01);  // text, read-only, colour, font
                       o.U8(0x20 | 0x10);                // layout, no select
                       o.U16(font);
                       o.U16(uint16_t(size * 20));
                       o.U8(rgba >> 24);
                       o.U8(rgba >> 16);
                       o.U8(rgba >> 8);
                       o.U8(rgba);
                       // Alignment, both margins, indent and leading, which the layout flag above
                       // makes mandatory; zeros mean flush left without extra space.
                       o.U8(0);
                       o.U16(0);
                       o.U16(0);
                       o.U16(0);
                       o.U16(0);
                       o.String(variable.c_str());
                       o.String(text.c_str());
                   }));
    }
    // PlaceObject2 of a new character at (x, y) pixels, optionally named.
    TestMovie& Place(uint16_t depth, uint16_t id, int x = 0, int y = 0, const std::string& name = "",
                     uint16_t clipDepth = 0) {
        return Tag(26, Body([&](auto& o) {
                       // The flags announce which fields follow: 0x02 a character, 0x04 a matrix,
                       // 0x20 a name, 0x40 a clip depth. Place(2, 3, 0, 40, "", 3) therefore gives
                       // 0x46. Flags and the optional writes below must agree, or the reader takes
                       // one field for another.
                       o.U8(0x02 | 0x04 | (name.empty() ? 0 : 0x20) | (clipDepth ? 0x40 : 0));
                       o.U16(depth);
                       o.U16(id);
                       o.WriteMatrix(65536, 0, 0, 65536, x * 20, y * 20);
                       if (!name.empty()) {
                           o.String(name.c_str());
                       }
                       if (clipDepth) {
                           o.U16(clipDepth);
                       }
                   }));
    }
    TestMovie& Move(uint16_t depth, int x, int y) {
        return Tag(26, Body([&](auto& o) {
                       // Move flag and matrix without a character: the object at this depth keeps
                       // what it shows and changes position.
                       o.U8(0x01 | 0x04);
                       o.U16(depth);
                       o.WriteMatrix(65536, 0, 0, 65536, x * 20, y * 20);
                   }));
    }
    TestMovie& Remove(uint16_t depth) {
        return Tag(28, Body([&](auto& o) { o.U16(depth); }));
    }
    // The nested stream needs its own End tag; pass what Tags returns from a second builder, since
    // a header inside the body would be read as tags.
    TestMovie& Sprite(uint16_t id, uint16_t frames, const Bytes& tags) {
        return Tag(39, Body([&](auto& o) {
                       o.U16(id);
                       o.U16(frames);
                       o.Bytes_(tags.data(), tags.size());
                   }));
    }
    TestMovie& Label(const std::string& label) {
        return Tag(43, Body([&](auto& o) { o.String(label.c_str()); }));
    }
    Bytes Finish() {
        // Patching a copy leaves the builder's own bytes as they were, so more tags can still be
        // added afterwards.
        Bytes out = bytes_;
        swf::SwfWriter<Bytes> patch(out);
        patch.PatchU32(4, uint32_t(out.size()));
        return out;
    }
    // Tags only (a sprite's body).
    Bytes Tags() const {
        swf::MovieHeader header;
        (void)header;
        // The header's length varies with the bit-packed rectangle, so it is measured by parsing
        // and not assumed.
        return Bytes(bytes_.begin() + HeaderSize(), bytes_.end());
    }
    std::size_t HeaderSize() const {
        swf::MovieHeader header;
        swf::ReadMovieHeader(bytes_.data(), bytes_.size(), header);
        return header.size;
    }

private:
    // Declared before w_ because members are initialised in declaration order and the writer is
    // constructed on this buffer.
    Bytes bytes_;
    swf::SwfWriter<Bytes> w_;
};

}  // namespace swftest
