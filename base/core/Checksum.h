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

// The paths the two checksums take. Where the processor has them, CRC-32
// folds with carry-less multiplication (PCLMUL) and Adler-32 sums with SSSE3;
// both fall back to portable code (CRC tables, plain sums) elsewhere.
// SetPortableChecksums(true) makes both take the portable code on any
// processor (tests, and comparing the paths); it returns the previous
// setting. The results are the same either way.
bool SetPortableChecksums(bool portable);
// Whether Crc32 / Adler32 would use their accelerated paths now.
bool Crc32UsesCarrylessMultiply();
bool Adler32UsesSsse3();

}  // namespace MathUtil
