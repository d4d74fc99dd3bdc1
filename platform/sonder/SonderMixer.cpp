#include "platform/sonder/SonderMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/sonder/SonderLock.h"
#include "platform/sonder/SonderTime.h"
#include "platform/sonder/SonderTrace.h"

namespace {

s32 Read16(const u8* p) { return s16(u16(p[0] | p[1] << 8)); }

// A gain in 16.16 fixed point; negative and NaN gains are silence.
s64 Fixed(f32 gain) {
    if (!(gain > 0.0f)) return 0;
    return std::llround(std::min(gain, 256.0f) * 65536.0f);
}

// Loop end in frames: -1 (or past the sound) is the sound's end.
u32 LoopEnd(const SDR_SAMPLE& s) {
    const u32 frameBytes = s.pcmChannels * 2;
    if (s.loopEnd < 0) return s.pcmFrames;
    return std::min(u32(s.loopEnd) / frameBytes, s.pcmFrames);
}

void MixSample(SDR_SAMPLE& s, s32* acc, u32 frames) {
    // Linear balance: centred is full level on both sides.
    const f32 lr = std::clamp(s.leftRight, 0.0f, 1.0f);
    const s64 gl = Fixed(s.volume * s.left * std::min(1.0f, 2.0f * (1.0f - lr)));
    const s64 gr = Fixed(s.volume * s.right * std::min(1.0f, 2.0f * lr));
    const f64 ratio = f64(s.pcmRate) / SDR_MIX_RATE * std::max(0.0f, s.rateFactor);
    const u64 step = u64(std::llround(std::min(ratio, 64.0) * 4294967296.0));
    const u32 frameBytes = s.pcmChannels * 2;
    const u32 loopStart = std::min(u32(std::max(s.loopStart, 0)) / frameBytes, s.pcmFrames);
    s32 loudest = 0;
    for (u32 i = 0; i < frames; ++i) {
        if (s.delayFrames > 0) {
            --s.delayFrames;
            continue;
        }
        const u32 end = LoopEnd(s);
        u32 at = u32(s.phase >> 32);
        while (at >= end) {
            const bool again = (s.loopCount == 0 || s.loopsDone + 1 < s.loopCount) && end > loopStart;
            if (!again) {
                s.status = 2;
                s.outputLevel = f32(loudest) / 32768.0f;
                return;
            }
            ++s.loopsDone;
            s.phase -= u64(end - loopStart) << 32;
            at = u32(s.phase >> 32);
        }
        const u32 next = at + 1 < end ? at + 1 : (s.loopCount != 1 && end > loopStart ? loopStart : at);
        const s64 frac = s64(s.phase & 0xFFFFFFFFu);
        s32 v[2];
        for (u32 c = 0; c < 2; ++c) {
            const u32 ch = s.pcmChannels == 1 ? 0 : c;
            const s32 a = Read16(s.pcm + (size_t(at) * s.pcmChannels + ch) * 2);
            const s32 b = Read16(s.pcm + (size_t(next) * s.pcmChannels + ch) * 2);
            v[c] = a + s32((s64(b - a) * frac) >> 32);
        }
        const s32 l = s32((v[0] * gl) >> 16), r = s32((v[1] * gr) >> 16);
        acc[2 * i] += l;
        acc[2 * i + 1] += r;
        loudest = std::max({loudest, std::abs(l), std::abs(r)});
        s.phase += step;
    }
    s.outputLevel = std::min(1.0f, f32(loudest) / 32768.0f);
}

}  // namespace

void SDR_mix(HDIGDRIVER d, s16* out, u32 frames) {
    const SonderLock lock;
    SDR_set_API_background(1);
    std::vector<s32> acc(size_t(frames) * 2, 0);
    if (d) {
        for (HSAMPLE s : d->samples) {
            if (s->status != 4) continue;
            if (s->pcm == nullptr || s->pcmFrames == 0) {
                s->outputLevel = 0.0f;
                continue;
            }
            MixSample(*s, acc.data(), frames);
        }
    }
    const s64 master = d ? Fixed(d->masterVolume) : 0;
    for (size_t i = 0; i < acc.size(); ++i) {
        out[i] = s16(std::clamp<s64>((s64(acc[i]) * master) >> 16, -32768, 32767));
    }
    SDR_advance_mixed_frames(frames);
    SDR_set_API_background(0);
}
