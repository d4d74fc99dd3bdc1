#pragma once
// Sonder runtime stand-in: the inverse DCT used by the audio decoders.
//
// sdr_ddctf(n, c, 2048, table) replaces c[0..n-1] by
//   x[k] = sum_j c[j] * cos(pi * j * (k + 1/2) / n),  k = 0..n-1,
// unscaled, c[0] at full weight; n is a power of two from 2 to 2048. It runs
// as one complex FFT of length n (O(n log n)).
#include "platform/os/OSTypes.h"

// The shared table for lengths up to 2048, built once on first use.
const float* sdr_dct_table_2048();

// Returns 1, or 0 (c unchanged) for a length or table it cannot serve.
s32 sdr_ddctf(s32 n, float* c, s32 tableSize, const float* table);
