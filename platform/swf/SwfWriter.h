#pragma once
// Writes movie records into any byte container (std::vector in the tools,
// the core's own vectors inside the core): little-endian numbers, bit fields
// from the most significant bit, signed fields at their smallest width.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/swf/SwfTypes.h"

namespace swf {

// Bits a signed field needs for v (sign bit included); 0 for 0.
inline unsigned SignedWidth(int64_t v) {
    if (v == 0) {
        return 0;
    }
    unsigned n = 1;
    while (v < -(int64_t(1) << (n - 1)) || v >= (int64_t(1) << (n - 1))) {
        ++n;
    }
    return n;
}

inline unsigned SignedWidth(std::initializer_list<int64_t> values) {
    unsigned n = 0;
    for (int64_t v : values) {
        const unsigned w = SignedWidth(v);
        n = w > n ? w : n;
    }
    return n;
}

template <typename Bytes>
class SwfWriter {
public:
    explicit SwfWriter(Bytes& out) : out_(out) {}

    std::size_t Size() const { return out_.size(); }
    void U8(uint32_t v) {
        Flush();
        out_.push_back(uint8_t(v));
    }
    void U16(uint32_t v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Bytes_(const void* data, std::size_t size) {
        Flush();
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            out_.push_back(p[i]);
        }
    }
    void String(const char* text) { Bytes_(text, std::strlen(text) + 1); }
    void PatchU32(std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out_[at + i] = uint8_t(v >> (8 * i));
        }
    }

    void Bits(uint32_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) {
            bits_ = uint8_t(bits_ << 1 | ((value >> i) & 1u));
            if (++bitCount_ == 8) {
                out_.push_back(bits_);
                bits_ = 0;
                bitCount_ = 0;
            }
        }
    }
    void SignedBits(int32_t value, unsigned count) { Bits(uint32_t(value), count); }
    // Pads the open byte with zero bits.
    void Flush() {
        if (bitCount_ > 0) {
            out_.push_back(uint8_t(bits_ << (8 - bitCount_)));
            bits_ = 0;
            bitCount_ = 0;
        }
    }

    void WriteRect(const Rect& r) {
        const unsigned n = SignedWidth({r.xMin, r.xMax, r.yMin, r.yMax});
        Bits(n, 5);
        SignedBits(r.xMin, n);
        SignedBits(r.xMax, n);
        SignedBits(r.yMin, n);
        SignedBits(r.yMax, n);
        Flush();
    }
    // Scale and rotation in 16.16, translation in twips.
    void WriteMatrix(int32_t a, int32_t b, int32_t c, int32_t d, int32_t tx, int32_t ty) {
        if (a != 65536 || d != 65536) {
            const unsigned n = SignedWidth({a, d});
            Bits(1, 1);
            Bits(n, 5);
            SignedBits(a, n);
            SignedBits(d, n);
        } else {
            Bits(0, 1);
        }
        if (b != 0 || c != 0) {
            const unsigned n = SignedWidth({b, c});
            Bits(1, 1);
            Bits(n, 5);
            SignedBits(b, n);
            SignedBits(c, n);
        } else {
            Bits(0, 1);
        }
        const unsigned n = SignedWidth({tx, ty});
        Bits(n, 5);
        SignedBits(tx, n);
        SignedBits(ty, n);
        Flush();
    }

    // Shape records of a w x h twips rectangle with its corner at the origin:
    // move to (w, h), select fill style `fill` as fill 1, then the edges
    // left, up, right, down, and the end record. Fill-index width fillBits,
    // no line styles.
    void WriteRectangleRecords(int32_t w, int32_t h, unsigned fillBits, unsigned fill) {
        Bits(0, 1);                  // style change
        Bits(0b00101, 5);            // move to, fill 1 (no new styles, line, fill 0)
        const unsigned n = SignedWidth({w, h});
        Bits(n, 5);
        SignedBits(w, n);
        SignedBits(h, n);
        Bits(fill, fillBits);
        StraightEdge(-w, true);
        StraightEdge(-h, false);
        StraightEdge(w, true);
        StraightEdge(h, false);
        Bits(0, 6);  // end of shape
        Flush();
    }
    // A horizontal or vertical straight edge; one longer than the 17-bit
    // delta field holds goes in pieces, so the outline still closes.
    void StraightEdge(int32_t delta, bool horizontal) {
        constexpr int32_t Longest = 65535;
        while (delta > Longest || delta < -Longest) {
            const int32_t piece = delta > 0 ? Longest : -Longest;
            EdgeRecord(piece, horizontal);
            delta -= piece;
        }
        EdgeRecord(delta, horizontal);
    }
    void EdgeRecord(int32_t delta, bool horizontal) {
        unsigned n = SignedWidth(delta);
        n = n < 2 ? 2 : n;
        Bits(0b11, 2);  // edge, straight
        Bits(n - 2, 4);
        Bits(0, 1);     // not general
        Bits(horizontal ? 0 : 1, 1);
        SignedBits(delta, n);
    }

    // A tag header; long form when asked or when the length needs it.
    void TagHeader(unsigned code, uint32_t length, bool longForm = false) {
        if (longForm || length >= 63) {
            U16(code << 6 | 63);
            U32(length);
        } else {
            U16(code << 6 | length);
        }
    }
    // A whole tag from its body.
    template <typename Body>
    void Tag(unsigned code, const Body& body, bool longForm = false) {
        TagHeader(code, uint32_t(body.size()), longForm);
        Bytes_(body.data(), body.size());
    }

private:
    Bytes& out_;
    uint8_t bits_ = 0;
    unsigned bitCount_ = 0;
};

}  // namespace swf
