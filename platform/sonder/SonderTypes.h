#pragma once
// Sonder runtime stand-in: the opaque handles of samples and streams. The
// records behind them belong to the mixer; callers only pass them on.
struct SDR_SAMPLE;
struct SDR_STREAM;
using HSAMPLE = SDR_SAMPLE*;
using HSTREAM = SDR_STREAM*;
