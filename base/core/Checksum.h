#pragma once
// The checksums of MathUtil (its angle helpers live in base/math/MathUtil.h).
// Both continue from a seed, so chained calls over consecutive pieces give
// the checksum of the whole; both equal zlib's adler32/crc32.

namespace MathUtil {

// Adler-32 continued from seed (1 starts a fresh checksum). A null data
// pointer gives 1; length <= 0 gives the seed.
unsigned int Adler32(const void* data, int length, unsigned int seed);

// CRC-32 (reflected polynomial 0xEDB88320, complemented before and after)
// continued from seed (0 starts a fresh one). A null data pointer gives 0;
// length <= 0 gives the seed.
unsigned int Crc32(const void* data, int length, unsigned int seed);

}  // namespace MathUtil
