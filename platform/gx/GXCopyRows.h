#pragma once
// Display-copy lines in wide registers, chosen at run time (see ShadeWidth);
// the bytes are those of the plain path in GXCopy.cpp.
#include "platform/os/OSTypes.h"

namespace gxi {

// Encodes the first pixels of a display-copy line sixteen at a time with
// AVX-512BW: each channel of the rows above, at and below through the vertical
// filter, min(255, (above * wPrev + at * wCur + below * wNext + 32) >> 6)
// (skipped when the weights are 0, 64, 0, which change nothing), then to
// Y Cb Y Cr bytes with a pair's chroma averaged. The weights must sum to at
// most 256 (the sums are kept in 16 bits). Returns the pixels done, a
// multiple of 16; the caller encodes the rest.
u32 EncodeDispRow512(const u32* above, const u32* at, const u32* below, u32 n, u32 wPrev, u32 wCur, u32 wNext,
                     u8* out);

}  // namespace gxi
