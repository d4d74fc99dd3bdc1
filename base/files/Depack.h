#pragma once
// Packed blocks: a 16-byte big-endian header {magic 0xC082F17E, algorithm
// (1-based index into ALGORITHM), unpacked size, packed size} and the packed
// data.
#include "platform/os/OSTypes.h"

class Depack {
public:
    static constexpr u32 MAGIC = 0xC082F17Eu;
    static constexpr u32 HEADER_SIZE = 16;
    static constexpr u32 ALGORITHM_COUNT = 3;
    // Factory names of the decompressors.
    static const char* const ALGORITHM[ALGORITHM_COUNT];

    // Unpacks into a new 32-byte aligned buffer (array new; the caller frees
    // it with FreeBuffer) of the unpacked size rounded up to 32. True only when
    // the header fits `size`, the packed data lies inside the block, the
    // algorithm is one this program has and the decompressor produced exactly
    // the unpacked size. A wrong magic leaves
    // `out` untouched; any other failure sets it to null.
    static bool Unpack(unsigned char* block, u32 size, unsigned char*& out, u32& outSize);
    // Frees a buffer that Unpack returned.
    static void FreeBuffer(unsigned char* buffer);
};
