#pragma once
// A bounded reader over one range of a movie (little-endian bytes, bit fields
// from the most significant bit). Every read past the range's end yields 0 and
// marks the reader failed; callers test Ok() once after a record.
#include <cstddef>
#include <cstdint>

#include "platform/swf/SwfTypes.h"

namespace swf {

class SwfReader {
public:
    SwfReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }
    std::size_t Position() const { return pos_; }
    std::size_t Size() const { return size_; }
    std::size_t Remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    const uint8_t* Data() const { return data_; }
    void Seek(std::size_t pos);
    void Skip(std::size_t count);

    uint8_t U8();
    uint16_t U16();
    int16_t S16() { return int16_t(U16()); }
    uint32_t U32();
    // A zero-terminated string inside the range; null and failed when the
    // terminator is missing. Length excludes the terminator.
    const char* String(std::size_t* length = nullptr);

    void Align() { bitCount_ = 0; }
    uint32_t Bits(unsigned count);
    int32_t SignedBits(unsigned count);

    Rect ReadRect();
    Matrix ReadMatrix();
    CXForm ReadCXForm(bool withAlpha);
    RGBA ReadRGB();
    RGBA ReadRGBA();

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
    uint8_t bitBuffer_ = 0;
    unsigned bitCount_ = 0;
};

}  // namespace swf
