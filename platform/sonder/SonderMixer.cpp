#include "platform/sonder/SonderMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sonder/SonderLock.h"
#include "platform/sonder/SonderStreamDecode.h"
#include "platform/sonder/SonderTime.h"
#include "platform/sonder/SonderTrace.h"

namespace {

// Loop turns taken by the mixer (many taken at once count as one).
u64 s_LoopTurns = 0;

s32 Read16(const u8* p) { return s16(u16(p[0] | p[1] << 8)); }

// A gain in 16.16 fixed point; negative and NaN gains are silence.
s64 Fixed(f32 gain) {
    if (!(gain > 0.0f)) return 0;
    return std::llround(std::min(gain, 256.0f) * 65536.0f);
}

// Where a voice reads its frames: memory PCM, or a stream's window.
struct voice_source {
    SDR_SAMPLE& s;
    u32 frameBytes() const { return s.pcmChannels * 2; }

    // Loop end in frames: -1 (or past the sound) is the sound's end, which a
    // stream only learns when its decoder runs dry (UINT64_MAX until then).
    u64 LoopEnd() const {
        if (s.stream) {
            const SDR_STREAM& st = *s.stream;
            const u64 end = st.loopEnd < 0 ? UINT64_MAX : u64(u32(st.loopEnd)) * st.rate / 1000;
            return end;
        }
        if (s.loopEnd < 0) return s.pcmFrames;
        return std::min<u64>(u32(s.loopEnd) / frameBytes(), s.pcmFrames);
    }
    u64 LoopStart() const {
        if (s.stream) return u64(u32(std::max(s.stream->loopStart, 0))) * s.stream->rate / 1000;
        return std::min(u32(std::max(s.loopStart, 0)) / frameBytes(), s.pcmFrames);
    }
    s32 LoopCount() const { return s.stream ? s.stream->loopCount : s.loopCount; }
    // True when frame at exists (for a stream: is decoded into the window).
    bool Has(u64 at) {
        if (s.stream) return SDR_stream_need(*s.stream, at);
        return at < s.pcmFrames;
    }
    // Has(at) held; true when the frame after at is there too.
    bool HasNext(u64 at) const {
        if (s.stream) return SDR_stream_has(*s.stream, at + 1);
        return at + 1 < s.pcmFrames;
    }
    s32 Value(u64 at, u32 c) const {
        const u32 ch = s.pcmChannels == 1 ? 0 : c;
        if (s.stream) return SDR_stream_frame(*s.stream, at)[ch];
        return Read16(s.pcm + (size_t(at) * s.pcmChannels + ch) * 2);
    }
};

// Renders the voice into out (stereo, zeroed); false when it ended.
bool RenderVoice(SDR_SAMPLE& s, s32* out, u32 frames) {
    voice_source src{s};
    // Linear balance: centred is full level on both sides.
    const f32 lr = std::clamp(s.leftRight, 0.0f, 1.0f);
    const s64 gl = Fixed(s.volume * s.left * std::min(1.0f, 2.0f * (1.0f - lr)));
    const s64 gr = Fixed(s.volume * s.right * std::min(1.0f, 2.0f * lr));
    const f64 ratio = f64(s.pcmRate) / SDR_MIX_RATE * std::max(0.0f, s.rateFactor);
    const u64 step = u64(std::llround(std::min(ratio, 64.0) * 4294967296.0));
    const u64 loopStart = src.LoopStart();
    for (u32 i = 0; i < frames; ++i) {
        if (s.delayFrames > 0) {
            --s.delayFrames;
            continue;
        }
        u64 at = s.phase >> 32;
        for (;;) {
            const u64 end = src.LoopEnd();
            const bool inside = at < end && src.Has(at);
            if (inside) break;
            if (s.stream && s.stream->error) return false;
            // The sound's real end, where the loop end is its end.
            const u64 stop = std::min(at, end);
            const s32 count = src.LoopCount();
            const bool again = (count == 0 || s.loopsDone + 1 < count) && stop > loopStart;
            if (!again) return false;
            // Far past the loop end (a start position beyond it): the turns
            // that still leave the position at or past the end are taken at
            // once, as many as the loop count allows; the last is the turn
            // below.
            const u64 length = stop - loopStart;
            u64 turns = at > end ? (at - end) / length : 0;
            if (count != 0) turns = std::min<u64>(turns, u64(count - 1 - s.loopsDone) - 1);
            if (turns > 0) {
                ++s_LoopTurns;
                s.loopsDone = s32(std::min<u64>(u64(s.loopsDone) + turns, INT32_MAX));
                s.phase -= (turns * length) << 32;
            }
            ++s_LoopTurns;
            if (s.loopsDone < INT32_MAX) ++s.loopsDone;
            s.phase -= length << 32;
            at = s.phase >> 32;
        }
        const u64 end = src.LoopEnd();
        const bool next = at + 1 < end && src.HasNext(at);
        const s64 frac = s64(s.phase & 0xFFFFFFFFu);
        s32 v[2];
        for (u32 c = 0; c < 2; ++c) {
            const s32 a = src.Value(at, c);
            s32 b = a;
            if (next) {
                b = src.Value(at + 1, c);
            } else if (!s.stream && src.LoopCount() != 1 && end > loopStart) {
                b = src.Value(loopStart, c);
            }
            v[c] = a + s32((s64(b - a) * frac) >> 32);
        }
        out[2 * i] = s32((v[0] * gl) >> 16);
        out[2 * i + 1] = s32((v[1] * gr) >> 16);
        s.phase += step;
    }
    return true;
}

// The pause fade over the rendered frames: a playing sample rises to whole,
// a paused one falls to silence, one step a frame.
void Declick(SDR_SAMPLE& s, s32* voice, u32 frames) {
    const bool rising = s.status == 4;
    for (u32 i = 0; i < frames; ++i) {
        if (rising && s.declick >= SDR_DECLICK_FRAMES) return;
        s.declick = rising ? s.declick + 1 : s.declick - 1;
        for (u32 c = 0; c < 2; ++c) voice[2 * i + c] = s32(s64(voice[2 * i + c]) * s.declick / SDR_DECLICK_FRAMES);
    }
}

void MixVoice(SDR_SAMPLE& s, s32* acc, std::vector<s32>& voice, u32 frames) {
    voice.assign(size_t(frames) * 2, 0);
    bool playing = RenderVoice(s, voice.data(), frames);
    for (s32 stage = 1; stage < SDR_STAGES; ++stage) {
        if (s.filterStates[stage] && !s.filters[stage].process(s.filterStates[stage], voice.data(), frames)) {
            playing = false;
        }
    }
    Declick(s, voice.data(), frames);
    s32 loudest = 0;
    for (size_t i = 0; i < voice.size(); ++i) {
        acc[i] += voice[i];
        loudest = std::max(loudest, std::abs(voice[i]));
    }
    s.outputLevel = std::min(1.0f, f32(loudest) / 32768.0f);
    if (!playing) s.status = 2;
}

}  // namespace

u64 SDR_mix_loop_turns() {
    const SonderLock lock;
    return s_LoopTurns;
}

void SDR_mix(HDIGDRIVER d, s16* out, u32 frames) {
    const SonderLock lock;
    SDR_set_API_background(1);
    std::vector<s32> acc(size_t(frames) * 2, 0);
    std::vector<s32> voice;
    if (d) {
        for (HSAMPLE s : d->samples) {
            // A sample just paused plays its fade out, then holds its place.
            const bool fading = s->status == 8 && s->declick > 0;
            if (s->status != 4 && !fading) continue;
            // A sample without frames has nothing to play: it is done at once.
            if (s->stream == nullptr && (s->pcm == nullptr || s->pcmFrames == 0)) {
                s->outputLevel = 0.0f;
                s->status = 2;
                continue;
            }
            MixVoice(*s, acc.data(), voice, fading ? std::min(frames, s->declick) : frames);
        }
    }
    if (d == nullptr) {
        std::fill(out, out + size_t(frames) * 2, s16(0));
    } else {
        const s64 target = Fixed(d->masterVolume);
        if (target != d->masterTo) {
            // A new level: the ramp starts from the gain applied now.
            d->masterFrom = d->masterApplied;
            d->masterTo = target;
            d->masterLeft = SDR_DECLICK_FRAMES;
        }
        for (u32 i = 0; i < frames; ++i) {
            if (d->masterLeft > 0) {
                --d->masterLeft;
                const s64 done = SDR_DECLICK_FRAMES - d->masterLeft;
                d->masterApplied = d->masterFrom + (d->masterTo - d->masterFrom) * done / SDR_DECLICK_FRAMES;
            }
            for (u32 c = 0; c < 2; ++c) {
                const size_t at = 2 * size_t(i) + c;
                out[at] = s16(std::clamp<s64>((s64(acc[at]) * d->masterApplied) >> 16, -32768, 32767));
            }
        }
    }
    SDR_advance_mixed_frames(frames);
    SDR_set_API_background(0);
}
