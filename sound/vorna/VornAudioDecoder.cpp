/*
 * Turns one compressed block into PCM: a bit reader supplies quantised coefficients, the transform
 * makes samples of them, and a cross-fade joins these to the block before. The decoder record
 * lives in memory the caller supplies, with the held-back samples right behind it. It has to be
 * opened first, and blocks must then come in stream order, since each is blended with the tail its
 * predecessor left. Blocks that a seek skips are decoded as well, so that this tail is right when
 * output resumes.
 */
#include "sound/vorna/VornAudioDecoder.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/sonder/SonderDct.h"

namespace {

const u32 bandtopfreq[VORNA_MAX_BANDS] = {0,    100,  200,  300,  400,  510,  630,  770,  920,
                                          1080, 1270, 1480, 1720, 2000, 2320, 2700, 3150, 3700,
                                          4400, 5300, 6400, 7700, 9500, 12000, 15500};
const u32 rlelens[16] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};

struct tables {
    float Undecibel[96];   // 10^(0.0664 i): steps of 1.328 dB
    float Invertbins[32];  // 2^(i - 23); 24-31 continue the rule
    tables() {
        for (int i = 0; i < 96; ++i) Undecibel[i] = float(std::pow(10.0, 0.0664 * i));
        for (int i = 0; i < 32; ++i) Invertbins[i] = float(std::ldexp(1.0, i - 23));
    }
};

// Built on first use; C++ initialises a local static once even when several threads arrive
// together.
const tables& Tables() {
    static const tables t;
    return t;
}

// Bits from little-endian words, least significant first. A word is loaded
// only when one of its bits is needed, and never from at or past end.
struct bit_reader {
    const u8* Next;   // next word to load
    const u8* End;
    u64 Bits = 0;
    u32 Count = 0;
    bool Failed = false;
    bool Overrun = false;

    bool Load() {
        if (Next >= End || End - Next < 4) return false;
        const u32 w = u32(Next[0]) | u32(Next[1]) << 8 | u32(Next[2]) << 16 | u32(Next[3]) << 24;
        Bits |= u64(w) << Count;
        Count += 32;
        Next += 4;
        return true;
    }
    // Loads only while fewer than k bits are held, so for k up to 32 at most 31 + 32 = 63 bits sit
    // in the 64-bit store. A failure is sticky: this and later reads return 0, so callers can
    // check Failed once at the end.
    u32 Read(u32 k) {
        if (Failed) return 0;
        while (Count < k) {
            if (!Load()) {
                Failed = true;
                return 0;
            }
        }
        const u32 v = u32(Bits & ((u64(1) << k) - 1));
        Bits >>= k;
        Count -= k;
        return v;
    }
    // The sign after a magnitude: a word it would need past end is an overrun.
    u32 Sign() {
        if (Failed) return 0;
        if (Count == 0 && !Load()) {
            Failed = Overrun = true;
            return 0;
        }
        return Read(1);
    }
};

// Takes 29 bits: exponent, magnitude, sign. Exponent 25 with magnitude 3 gives 3 * 2^2 = 12.
float RawCoefficient(bit_reader& r) {
    const u32 x = r.Read(5);
    const u32 m = r.Read(23);
    const u32 s = r.Read(1);
    const float v = float(m) * Tables().Invertbins[x];
    return s ? -v : v;
}

bool ReadChannel(const VornAudioDecoder& d, bit_reader& r, float* c) {
    const tables& t = Tables();
    c[0] = RawCoefficient(r);
    c[1] = RawCoefficient(r);
    float scale[VORNA_MAX_BANDS];
    for (u32 b = 0; b < d.bands; ++b) {
        u32 index = r.Read(8);
        // An index above 95 would lie outside the table, so it gets the last step.
        scale[b] = t.Undecibel[index > 95 ? 95 : index];
    }
    // Band starts count pairs of coefficients, hence the doubling below: a band starting at 4
    // takes over at coefficient 8. Runs of zeros leave the band alone, so the next coded value may
    // have to step over several bands at once.
    s32 band = -1;
    const u32 n = d.n;
    for (u32 i = 2; i < n && !r.Failed;) {
        // A clear flag means a run of 8, a set one a run of 16 to 512. Runs begin at coefficient
        // 2, so the last may reach past n and is cut: with n = 512, a run of 8 from 506 ends at
        // 512.
        const u32 length = r.Read(1) ? rlelens[r.Read(4)] * 8 : 8;
        const u32 runEnd = i + length < n ? i + length : n;
        const u32 width = r.Read(4);
        if (width == 0) {
            for (; i < runEnd; ++i) c[i] = 0.0f;
            continue;
        }
        for (; i < runEnd; ++i) {
            while (band + 1 < s32(d.bands) && i >= 2 * d.bandStarts[band + 1]) ++band;
            const u32 magnitude = r.Read(width);
            if (magnitude == 0) {
                c[i] = 0.0f;
                continue;
            }
            const u32 sign = r.Sign();
            const float v = float(magnitude) * (band >= 0 ? scale[band] : 0.0f);
            c[i] = sign ? -v : v;
        }
    }
    return !r.Failed;
}

s16 Clamp(float v) {
    const float t = std::trunc(v);
    if (t >= 32767.0f) return 32767;
    if (t <= -32768.0f) return -32768;
    return s16(t);
}

// A linear cross-fade that expects count to be 1 << shift, so the weight runs from 0 to just under
// 1. With shift 5, i = 16, previous 100 and new 300: 100 + (16 * 200 >> 5) = 200.
void Blend(s16* values, const s16* previous, u32 count, u32 shift) {
    for (u32 i = 0; i < count; ++i) {
        const s32 prev = previous[i];
        values[i] = s16(prev + ((s32(i) * (s32(values[i]) - prev)) >> shift));
    }
}

}  // namespace

u32 VornAudioBlockLength(u32 rate) { return rate < 22050 ? 512 : rate < 44100 ? 1024 : 2048; }

// Keeps the bands whose frequency lies below half the rate. At 22050 Hz that is 23 bands, and 100
// Hz starts at 512 * 100 / 11025 = 4. Starts are at least 1 because the first pair is stored raw.
u32 VornAudioBandStarts(u32 rate, u32* e) {
    const u32 n = VornAudioBlockLength(rate);
    const u32 nyquist = (rate + 1) / 2;
    u32 bands = VORNA_MAX_BANDS;
    for (u32 i = 0; i < VORNA_MAX_BANDS; ++i) {
        if (bandtopfreq[i] >= nyquist) {
            bands = i;
            break;
        }
    }
    for (u32 i = 0; i < bands; ++i) {
        const u32 start = u32(u64(n / 2) * bandtopfreq[i] / (nyquist ? nyquist : 1));
        e[i] = start < 1 ? 1 : start;
    }
    e[bands] = n / 2;
    return bands;
}

u32 VornAudioDecompressMemoryLE(u32 rate, u32 channels) {
    const u32 n = VornAudioBlockLength(rate);
    return (u32(sizeof(VornAudioDecoder)) + n * channels / 8 + 15) & ~15u;
}

VornAudioDecoder* VornAudioDecompressOpenLE(void* memory, u32 rate, u32 channels, u32 flags) {
    if (memory == nullptr || rate == 0 || channels < 1 || channels > 2) return nullptr;
    auto* d = new (memory) VornAudioDecoder{};
    d->table = sdr_dct_table_2048();
    d->n = VornAudioBlockLength(rate);
    d->scale = 2.0f / std::sqrt(float(d->n));
    d->bytesPerBlock = 2 * d->n * channels;
    d->overlapBytes = d->n * channels / 8;
    const u32 held = d->n * channels / 16;
    // The base-2 logarithm of the held sample count, so Blend can shift instead of divide; 256,
    // the largest count, takes the last branch.
    d->blendShift = held == 32 ? 5 : held == 64 ? 6 : held == 128 ? 7 : 8;
    d->channels = channels;
    d->bands = VornAudioBandStarts(rate, d->bandStarts);
    d->tableSize = 2048;
    d->flags = channels == 1 ? (flags & ~VORNA_FLAG_SEPARATE_RUNS) : flags;
    d->memorySize = VornAudioDecompressMemoryLE(rate, channels);
    d->firstBlock = 1;
    std::memset(d->Overlap(), 0, d->overlapBytes);
    return d;
}

void VornAudioDecompressLE(VornAudioDecoder* d, s16* out, u32* outBytes, const u8* in, const u8** inNext,
                           const u8* end, float* scratch, u32* skip) {
    const u32 n = d->n;
    const u32 channels = d->channels;
    const u32 shift = d->firstBlock ? 0 : d->blendShift;
    const u32 outputBytes = d->bytesPerBlock - d->overlapBytes;
    const bool separate = (d->flags & VORNA_FLAG_SEPARATE_RUNS) != 0;
    u32 consumed = 0;
    if (in >= end || end - in < 4) {
        // No bytes: the block is silence, and so is the tail it holds back.
        std::memset(out, 0, outputBytes);
        std::memset(d->Overlap(), 0, d->overlapBytes);
    } else {
        bit_reader r{in, end};
        r.Load();
        // The first two bits of a block carry nothing this decoder uses.
        r.Bits >>= 2;
        r.Count -= 2;
        for (u32 ch = 0; ch < channels; ++ch) {
            float* c = scratch + ch * n;
            if (ReadChannel(*d, r, c)) {
                sdr_ddctf(s32(n), c, s32(d->tableSize), d->table);
            } else {
                std::memset(c, 0, n * sizeof(float));
            }
        }
        // Blocks occupy whole words, so unused bits of the last one are passed over. After an
        // overrun fewer than 4 bytes were left, so adding 4 puts the result beyond end.
        consumed = u32(r.Next - in) + (r.Overrun ? 4 : 0);
        const float scale = d->scale;
        s16* overlap = d->Overlap();
        if (channels == 1 || !separate) {
            for (u32 i = 0; i < n; ++i) {
                for (u32 ch = 0; ch < channels; ++ch) out[i * channels + ch] = Clamp(scratch[ch * n + i] * scale);
            }
            const u32 v = n * channels / 16;
            // Blending must come before the copy below, which overwrites the old tail with the new
            // one.
            if (shift) Blend(out, overlap, v, shift);
            std::memcpy(overlap, out + n * channels - v, v * sizeof(s16));
        } else {
            const u32 v = n / 16;
            for (u32 i = 0; i < n; ++i) out[i] = Clamp(scratch[i] * scale);
            if (shift) Blend(out, overlap, v, shift - 1);
            // The first channel's tail must be saved here: the second run starts on top of it,
            // which leaves the two runs adjacent without a gap.
            std::memcpy(overlap, out + n - v, v * sizeof(s16));
            s16* second = out + n - v;
            for (u32 i = 0; i < n; ++i) second[i] = Clamp(scratch[n + i] * scale);
            if (shift) Blend(second, overlap + v, v, shift - 1);
            std::memcpy(overlap + v, second + n - v, v * sizeof(s16));
        }
    }
    d->firstBlock = 0;

    u32 produced = outputBytes;
    if (skip && *skip) {
        const u32 frames = outputBytes / (2 * channels);
        if (separate && channels == 2) {
            // Separate runs: whole frames (a multiple of 8) leave every run.
            if (*skip < frames) {
                // A skip of 13 drops 8 frames; the other 5 are still played and the skip counts as
                // done.
                const u32 drop = *skip & ~7u;
                const u32 keep = frames - drop;
                std::memmove(out, out + drop, keep * sizeof(s16));
                std::memmove(out + keep, out + frames + drop, keep * sizeof(s16));
                produced = keep * 2 * channels;
                *skip = 0;
            } else {
                produced = 0;
                *skip -= frames;
            }
        } else {
            const u64 b = u64(*skip) * 2 * channels;
            if (b < outputBytes) {
                // Sixteen bytes are 8 mono frames, the same step as for separate runs, so a stereo
                // and a mono decoder of one stream drop equally much.
                const u32 drop = u32(b) & ~15u;
                std::memmove(out, reinterpret_cast<u8*>(out) + drop, outputBytes - drop);
                produced = outputBytes - drop;
                *skip = 0;
            } else {
                produced = 0;
                *skip -= frames;
            }
        }
    }
    *outBytes = produced;
    *inNext = in + consumed;
}
