#pragma once
// The row loops every frame of a video goes through: the decoder's
// interleaved rows split into planes, and the planes' colour as texels laid
// also into the tiles of an RGBA8 texture. Both have a vector path where the
// processor has AVX2 and a plain one; the two give the same bytes.
#include "platform/os/OSTypes.h"

// Y, Cb, Cr triples (3 x width bytes) into three planes.
void VornSplitRow(const u8* ycc, u32 width, u8* y, u8* cb, u8* cr);

// One row of texels into its place in RGBA8 tiles (4 x 4 texels: 32 bytes
// of alpha-red pairs, then 32 of green-blue): tiles points at the row's
// first pair in its first tile. Pairs right of width in the last tile are
// left as they are. Plain only: the frame's rows take the loop below.
void VornTexelsToTiles(const u32* texels, u32 width, u8* tiles);

// The colour of width pixels (VornYCbCrToRGB) as texels r | g << 8 | b << 16
// | 255 << 24, and the same texels into their tiles (as VornTexelsToTiles).
void VornRowToTexelsAndTiles(const u8* y, const u8* cb, const u8* cr, u32 width, u32* texels, u8* tiles);

// Whether the vector paths run (tests compare them with the plain ones).
bool VornRowsUseAvx2();
void VornSetRowsAvx2(bool on);
