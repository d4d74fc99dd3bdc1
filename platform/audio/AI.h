#pragma once
// Audio hardware stand-in (AI, AX, MIX): one output at 32,028 Hz, 16-bit
// stereo. In a window an SDL device pulls the mix on its own thread (no
// device: silence); headless, the presented frames step the output a
// millisecond at a time (AudioHost.h); with --dump-audio every frame that
// leaves the output is also written to a WAV file.
#include "platform/os/OSTypes.h"

constexpr u32 AI_SAMPLE_RATE = 32028;

// The audio interface; the DMA stack is not used here (may be null).
void AIInit(u8* stack);
// The mixer hardware: opens the output (the SDL device in a window) unless
// the front end opened it already (AudioHostStart).
void AXInit();
// The software mixer library: nothing to set up beyond AX.
void MIXInit();
// 1: the output compressor on, 0: off. Kept only; the output is not compressed.
void AXSetCompressor(u32 on);
u32 AXGetCompressor();
