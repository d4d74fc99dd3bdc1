#pragma once
// Frame-buffer rows to the window's pixels in wide registers, where the
// processor has them; the pixels are those of the plain conversion in VI.cpp.
#include "platform/os/OSTypes.h"

// Whether VIHostXfbRowToXRGB512 may run here (AVX-512BW).
bool VIHostHasWideRows();
// Converts the first pixels of a YUV 4:2:2 row to words 0x00RRGGBB, 32 at a
// time; returns the pixels done (a multiple of 32), the caller does the rest.
u32 VIHostXfbRowToXRGB512(const u8* row, u32 width, u32* out);
