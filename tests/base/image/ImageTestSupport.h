#pragma once
// Decoding image bytes held in memory with the registered readers, and
// minimal BMP files written byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/ImageReader.h"
#include "base/image/ImageReaderManager.h"
#include "platform/os/OSTypes.h"

namespace image_test {

using Bytes = std::vector<u8>;

// Appends more to b. A plain vector insert of a range trips GCC 12's
// -Warray-bounds at -O3 (a false alarm in its inlined copy).
inline void Append(Bytes& b, const Bytes& more) {
    const size_t at = b.size();
    b.resize(at + more.size());
    if (!more.empty()) std::memcpy(b.data() + at, more.data(), more.size());
}

// Decodes with the registered reader for ext; null when it refuses the bytes.
inline Image* Decode(const Bytes& bytes, const char* ext) {
    ImageReader* reader = ImageReaderManager::Instance()->FindReader(ext);
    EXPECT_NE(nullptr, reader) << ext;
    if (reader == nullptr) return nullptr;
    Bytes copy = bytes;
    MemoryFile file(copy.data(), u32(copy.size()), false);
    return reader->Read(&file);
}

// A minimal BMP: the 14- and 40-byte headers (with the compression and
// colours-used fields), the colour table, then the rows as given (bottom
// row first, each padded to 4 bytes by the caller).
inline Bytes Bmp(int width, int height, int bits, const Bytes& table, const Bytes& rows, u32 compression = 0,
                 u32 coloursUsed = 0) {
    Bytes b(54, 0);
    auto put32 = [&](size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = u8(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(10, u32(54 + table.size()));
    put32(14, 40);
    put32(18, u32(width));
    put32(22, u32(height));
    b[26] = 1;
    b[28] = u8(bits);
    put32(30, compression);
    put32(46, coloursUsed);
    Append(b, table);
    Append(b, rows);
    return b;
}

}  // namespace image_test
