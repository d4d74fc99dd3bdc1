#pragma once
// Our Vorn-audio encoder. Blocks of N samples advance by 15N/16, so each
// block repeats the N/16 samples the decoder holds back and blends. The
// forward transform is the exact inverse of the decoder's (a DCT-II scaled to
// undo sdr_ddctf and its 2/sqrt(N)); quantisers are chosen per block for a
// signal-to-noise ratio well above 30 dB.
#include <string>
#include <vector>

#include "platform/os/OSTypes.h"

namespace soundbuild {

struct vorna_options {
    u32 Version = 2;       // 0, 1 or 2
    u32 SeekFrames = 16;   // frames per seek point; lowered to keep seek blocks <= 65,535 bytes
};

// Encodes interleaved 16-bit PCM; false with a reason in *error.
bool VornAudioEncode(const s16* pcm, u32 frames, u32 channels, u32 rate, const vorna_options& options,
                     std::vector<u8>& out, std::string* error);

}  // namespace soundbuild
