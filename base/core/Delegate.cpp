/*
 * Forwards delegate identity hashing to MathUtil, so Delegate.h itself need not include the
 * checksum header.
 */
#include "base/core/Delegate.h"

#include "base/core/Checksum.h"

u32 DelegateChecksum(const void* data, int length, u32 seed) { return MathUtil::Adler32(data, length, seed); }
