#pragma once
// The camera frame's tiling: a linear 320 x 240 16-bit image into the
// graphics processor's 4 x 4 tiles (bands of 4 rows, 80 tiles of 32 bytes,
// each tile its 4 rows of 8 bytes), as the engine tiles an IA8 texture.
constexpr unsigned kUsbCameraFrameBytes = 320 * 240 * 2;

// Tiles the image in place, one band at a time through a scratch band.
void InPlaceSwizzle(unsigned char* image);
// Tiles source into destination (32-byte aligned, asserted) in one sequential
// pass; source is left unchanged.
void FastSwizzle(const unsigned char* source, unsigned char* destination);
