/*
 * Decodes bytes, bit fields and small records from a memory range it does not own. Byte reads and
 * bit reads share pos_: Bits loads a whole byte and counts down bitCount_, while byte reads drop
 * the leftover bits and go on at the next whole byte. A failure stays set, even after a later Seek
 * back into the range.
 */
#include "platform/swf/SwfReader.h"

#include <cstring>

namespace swf {

void SwfReader::Seek(std::size_t pos) {
    bitCount_ = 0;
    // A position equal to the size is valid and simply leaves nothing to read.
    if (pos > size_) {
        ok_ = false;
        pos_ = size_;
        return;
    }
    pos_ = pos;
}

void SwfReader::Skip(std::size_t count) {
    bitCount_ = 0;
    if (count > Remaining()) {
        ok_ = false;
        pos_ = size_;
        return;
    }
    pos_ += count;
}

uint8_t SwfReader::U8() {
    bitCount_ = 0;
    if (pos_ >= size_) {
        ok_ = false;
        return 0;
    }
    return data_[pos_++];
}

uint16_t SwfReader::U16() {
    bitCount_ = 0;
    // A partial value is not returned: the leftover byte is given up and the position goes to the
    // end.
    if (Remaining() < 2) {
        ok_ = false;
        pos_ = size_;
        return 0;
    }
    const uint16_t v = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

uint32_t SwfReader::U32() {
    bitCount_ = 0;
    if (Remaining() < 4) {
        ok_ = false;
        pos_ = size_;
        return 0;
    }
    const uint32_t v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 | uint32_t(data_[pos_ + 2]) << 16 |
                       uint32_t(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
}

// Returns a pointer into the range itself, without a copy, so it lives only as long as the data.
// The position moves past the terminator.
const char* SwfReader::String(std::size_t* length) {
    bitCount_ = 0;
    const std::size_t left = Remaining();
    const void* end = left == 0 ? nullptr : std::memchr(data_ + pos_, 0, left);
    if (end == nullptr) {
        ok_ = false;
        pos_ = size_;
        if (length != nullptr) {
            *length = 0;
        }
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(data_ + pos_);
    const std::size_t n = std::size_t(static_cast<const uint8_t*>(end) - (data_ + pos_));
    pos_ += n + 1;
    if (length != nullptr) {
        *length = n;
    }
    return text;
}

// From the byte 0xB4 (10110100), Bits(3) gives 101 = 5 and a following Bits(5) gives 10100 = 20.
// Running out midway returns 0, not the bits gathered so far.
uint32_t SwfReader::Bits(unsigned count) {
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (bitCount_ == 0) {
            if (pos_ >= size_) {
                ok_ = false;
                return 0;
            }
            bitBuffer_ = data_[pos_++];
            bitCount_ = 8;
        }
        --bitCount_;
        value = (value << 1) | ((bitBuffer_ >> bitCount_) & 1u);
    }
    return value;
}

int32_t SwfReader::SignedBits(unsigned count) {
    if (count == 0) {
        return 0;
    }
    if (count > 32) {  // wider than any field of the format
        ok_ = false;
        return 0;
    }
    const uint32_t v = Bits(count);
    // Extends the sign by setting all bits above the field: five bits 10110 are 22 and become 22 -
    // 32 = -10. A full 32-bit field needs no extension, and shifting by 32 would be undefined.
    if (count < 32 && (v & (1u << (count - 1))) != 0) {
        return int32_t(v | ~((1u << count) - 1));
    }
    return int32_t(v);
}

Rect SwfReader::ReadRect() {
    Align();
    const unsigned n = Bits(5);
    Rect r;
    r.xMin = SignedBits(n);
    r.xMax = SignedBits(n);
    r.yMin = SignedBits(n);
    r.yMax = SignedBits(n);
    Align();
    return r;
}

Matrix SwfReader::ReadMatrix() {
    Align();
    Matrix m;
    // Each pair is present only if its flag bit is set; otherwise the identity's values stay.
    // Stored values are 16.16 fixed point, so 32768 becomes 0.5, while the translation is always
    // present and stays in whole twips.
    if (Bits(1) != 0) {
        const unsigned n = Bits(5);
        m.a = float(SignedBits(n)) / 65536.0f;
        m.d = float(SignedBits(n)) / 65536.0f;
    }
    if (Bits(1) != 0) {
        const unsigned n = Bits(5);
        m.b = float(SignedBits(n)) / 65536.0f;
        m.c = float(SignedBits(n)) / 65536.0f;
    }
    const unsigned n = Bits(5);
    m.tx = float(SignedBits(n));
    m.ty = float(SignedBits(n));
    Align();
    return m;
}

CXForm SwfReader::ReadCXForm(bool withAlpha) {
    Align();
    CXForm cx;
    const bool hasAdd = Bits(1) != 0;
    const bool hasMul = Bits(1) != 0;
    const unsigned n = Bits(4);
    const int channels = withAlpha ? 4 : 3;
    // The add flag comes first in the data but the multipliers precede the offsets. Without alpha,
    // channel 3 keeps its defaults of 256 and 0.
    if (hasMul) {
        for (int i = 0; i < channels; ++i) {
            cx.mul[i] = int16_t(SignedBits(n));
        }
    }
    if (hasAdd) {
        for (int i = 0; i < channels; ++i) {
            cx.add[i] = int16_t(SignedBits(n));
        }
    }
    Align();
    return cx;
}

RGBA SwfReader::ReadRGB() {
    RGBA c;
    c.r = U8();
    c.g = U8();
    c.b = U8();
    return c;
}

RGBA SwfReader::ReadRGBA() {
    // ReadRGB leaves alpha at 255, which the fourth byte then replaces.
    RGBA c = ReadRGB();
    c.a = U8();
    return c;
}

}  // namespace swf
