/*
 * Turns PCM into a stream of independently coded frames. Each block of samples is transformed per
 * channel, quantised band by band and packed into bits, with the channels taken in pairs. The
 * payloads are all kept in memory, because the header and the seek table in front of them need
 * their sizes. Only then is the output assembled, and its total length is patched in at the end.
 */
#include "tools/soundbuild/VornAudioEncoder.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "sound/vorna/VornAudioDecoder.h"
#include "sound/vorna/VornAudioStream.h"

namespace soundbuild {

namespace {

// Run lengths in groups of eight coefficients, picked by a 4-bit index: index 0 covers 16
// coefficients, index 15 covers 512.
const u32 rlelens[16] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};
// A ratio of powers, not amplitudes: 10^(42/10) = 15848.9.
constexpr double TargetSnr = 15848.9;  // 42 dB per block, margin over the 30 dB goal

// Packs values lowest bit first into little-endian 32-bit words. Fewer than 32 bits are pending
// between calls, so a value of up to 32 bits fits in the 64-bit store.
struct bit_writer {
    std::vector<u8>& Out;
    u64 Bits = 0;
    u32 Count = 0;
    void Put(u32 value, u32 k) {
        Bits |= u64(value & ((u64(1) << k) - 1)) << Count;
        Count += k;
        while (Count >= 32) {
            Word(u32(Bits));
            Bits >>= 32;
            Count -= 32;
        }
    }
    void Word(u32 w) {
        for (int i = 0; i < 4; ++i) Out.push_back(u8(w >> (8 * i)));
    }
    // Pads the last word with zero bits; the output therefore grows in steps of four bytes.
    void Flush() {
        if (Count) Word(u32(Bits));
        Bits = 0;
        Count = 0;
    }
};

// In-place radix-2 FFT, forward (e^{-i...}).
void Fft(std::vector<std::complex<double>>& a) {
    // The length must be a power of two, as both the reordering and the doubling passes rely on
    // it.
    const size_t n = a.size();
    // Puts the elements in bit-reversed order, j being i with its bits mirrored. For n = 8 this
    // swaps 1 with 4 and 3 with 6; the i < j test stops a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    const double pi = std::acos(-1.0);
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w(std::cos(-2 * pi / double(len)), std::sin(-2 * pi / double(len)));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// Coefficients c with (2/sqrt(N)) * sum_j c[j] cos(pi j (k + 1/2) / N) = s[k].
void ForwardTransform(const std::vector<double>& s, std::vector<double>& c) {
    // Gets a DCT-II from one FFT of the same length. Even samples go in ascending and odd ones
    // descending: for N = 8 the order is 0, 2, 4, 6, 7, 5, 3, 1.
    const size_t n = s.size();
    std::vector<std::complex<double>> v(n);
    for (size_t i = 0; i < n / 2; ++i) {
        v[i] = s[2 * i];
        v[n - 1 - i] = s[2 * i + 1];
    }
    Fft(v);
    const double pi = std::acos(-1.0);
    c.resize(n);
    const double root = std::sqrt(double(n));
    for (size_t j = 0; j < n; ++j) {
        // Turning each FFT bin by -pi j / 2N leaves the cosine sum in its real part.
        const std::complex<double> t(std::cos(-pi * double(j) / (2.0 * double(n))),
                                     std::sin(-pi * double(j) / (2.0 * double(n))));
        const double x = (t * v[j]).real();
        // The constant term is halved because the inverse weighs every term by the same 2/sqrt(N),
        // while a plain DCT inverse counts term 0 only half.
        c[j] = (j == 0 ? 0.5 : 1.0) * x / root;
    }
}

// Writes 29 bits: a 5-bit exponent x, a 23-bit fraction m and a sign, for |v| = m * 2^(x - 23).
// For 5.0 the first power of two above it is 8, so x = 3 and m = 5 * 2^20.
void PutRaw(bit_writer& w, double v) {
    const double a = std::fabs(v);
    u32 x = 0;
    while (x < 31 && a >= std::ldexp(1.0, int(x))) ++x;
    u64 m = u64(std::llround(std::ldexp(a, 23 - int(x))));
    // Rounding can reach 2^23, which no longer fits in 23 bits.
    if (m >= (u64(1) << 23)) m = (u64(1) << 23) - 1;
    w.Put(x, 5);
    w.Put(u32(m), 23);
    w.Put(v < 0 && m ? 1 : 0, 1);
}

// Writes one channel of a block: two raw coefficients, one scale index per band, then the rest as
// zero runs and groups of eight. The band edges in e count pairs of coefficients, hence the factor
// 2.
void EncodeChannel(bit_writer& w, const std::vector<double>& c, u32 n, u32 bands, const u32* e,
                   const float* undecibel) {
    PutRaw(w, c[0]);
    PutRaw(w, c[1]);
    double power = 0.0;
    for (u32 i = 0; i < n; ++i) power += c[i] * c[i];
    // Rounding to a step s leaves an error power of about s * s / 12, so this step puts the noise
    // at the mean coefficient power divided by TargetSnr.
    const double step = std::sqrt(12.0 * power / (double(n) * TargetSnr));
    u32 q[VORNA_MAX_BANDS];
    float scale[VORNA_MAX_BANDS];
    for (u32 b = 0; b < bands; ++b) {
        double peak = 0.0;
        for (u32 i = 2 * e[b]; i < 2 * e[b + 1] && i < n; ++i) peak = std::max(peak, std::fabs(c[i]));
        // A loud band may need a coarser scale than the noise target asks for, to keep its peak
        // within 15 bits.
        const double needed = std::max(step, peak / 32767.0);
        // The table rises by about 1.165 per index. The first loop takes the last scale not above
        // the need, which can leave the peak too large, and the second then moves up until it
        // fits. Silence ends at index 0, a scale of 1, so there is no division by zero.
        u32 index = 0;
        while (index < 95 && undecibel[index + 1] <= needed) ++index;
        while (index < 95 && peak / undecibel[index] > 32767.0) ++index;
        q[b] = index;
        scale[b] = undecibel[index];
        w.Put(index, 8);
    }
    std::vector<u32> magnitude(n, 0);
    std::vector<u8> negative(n, 0);
    u32 band = 0;
    for (u32 i = 2; i < n; ++i) {
        while (band + 1 < bands && i >= 2 * e[band + 1]) ++band;
        const double m = std::round(std::fabs(c[i]) / scale[band]);
        // The limit also holds where index 95 is still too fine, so a width never exceeds its
        // 4-bit field.
        magnitude[i] = u32(std::min(m, 32767.0));
        negative[i] = c[i] < 0;
    }
    for (u32 i = 2; i < n;) {
        u32 zeros = i;
        while (zeros < n && magnitude[zeros] == 0) ++zeros;
        if (zeros - i >= 8 || zeros == n) {
            // The longest run that stays within the zeros; a run may end at N.
            const u32 available = zeros - i;
            int best = -1;
            for (int r = 0; r < 16; ++r) {
                const u32 length = rlelens[r] * 8;
                if (length <= available) best = r;
                // In the zero tail the first run that reaches the end is taken, even if it
                // overshoots. With 100 zeros left that is 104, while inside a block it would be
                // 96.
                if (zeros == n && length >= available) {
                    best = r;
                    break;
                }
            }
            if (best >= 0) {
                w.Put(1, 1);
                w.Put(u32(best), 4);
                w.Put(0, 4);
                i = std::min(n, i + rlelens[best] * 8);
            } else {
                // Reached for 8 to 15 zeros before a nonzero value, too few for the shortest run
                // of 16. A width of 0 covers the group without further bits.
                w.Put(0, 1);
                w.Put(0, 4);
                i = std::min(n, i + 8);
            }
            continue;
        }
        const u32 end = std::min(n, i + 8);
        u32 peak = 0;
        for (u32 k = i; k < end; ++k) peak = std::max(peak, magnitude[k]);
        // The bits needed for the largest magnitude: a peak of 5 gives 3, and 32767 gives 15.
        u32 width = 0;
        while ((u32(1) << width) <= peak) ++width;
        w.Put(0, 1);
        w.Put(width, 4);
        for (u32 k = i; k < end; ++k) {
            w.Put(magnitude[k], width);
            // A zero carries no sign bit, so the reader must look at the magnitude before it
            // expects one.
            if (width && magnitude[k]) w.Put(negative[k], 1);
        }
        i = end;
    }
    (void)q;
}

}  // namespace

// The error pointer may be null. The parameter checks and the frame limit return before out is
// touched.
bool VornAudioEncode(const s16* pcm, u32 frames, u32 channels, u32 rate, const vorna_options& options,
                     std::vector<u8>& out, std::string* error) {
    auto fail = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (options.Version > 2) return fail("version must be 0, 1 or 2");
    if (channels < 1 || channels > VORNA_MAX_CHANNELS) return fail("1 to 8 channels are supported");
    // The rate is stored in 16 bits.
    if (rate == 0 || rate > 65535) return fail("the sample rate must be 1 to 65535 Hz");
    if (options.SeekFrames == 0) return fail("frames per seek point must be at least 1");
    const u32 n = VornAudioBlockLength(rate);
    const u32 hop = n * 15 / 16;
    u32 e[VORNA_MAX_BANDS + 1];
    const u32 bands = VornAudioBandStarts(rate, e);
    float undecibel[96];
    for (int i = 0; i < 96; ++i) undecibel[i] = float(std::pow(10.0, 0.0664 * i));

    // Rounds up, so a partial last hop still gets a block: 2000 frames at a hop of 960 make 3. No
    // frames make no blocks.
    const u64 blocks = (u64(frames) + hop - 1) / hop;
    std::vector<std::vector<u8>> payloads;
    std::vector<double> signal(n), coefficients;
    for (u64 b = 0; b < blocks; ++b) {
        std::vector<u8> payload;
        for (u32 first = 0; first < channels; first += 2) {
            const u32 pair = std::min<u32>(2, channels - first);
            // Each pair gets a fresh writer on the same payload, so after the flush the next pair
            // starts on a 32-bit boundary. With three channels the last one is written alone.
            bit_writer w{payload};
            w.Put(0, 2);
            for (u32 ch = first; ch < first + pair; ++ch) {
                for (u32 k = 0; k < n; ++k) {
                    // Blocks start a hop apart but read N samples, and positions past the end
                    // count as silence.
                    const u64 at = b * hop + k;
                    signal[k] = at < frames ? double(pcm[at * channels + ch]) : 0.0;
                }
                ForwardTransform(signal, coefficients);
                EncodeChannel(w, coefficients, n, bands, e, undecibel);
            }
            w.Flush();
        }
        if (payload.size() > VORNA_MAX_FRAME) return fail("a frame exceeds 65,535 bytes");
        payloads.push_back(std::move(payload));
    }

    // Seek blocks of F frames, F lowered until every block fits 16 bits.
    u32 f = options.SeekFrames;
    std::vector<u32> seekSizes;
    // Each try regroups all the frames, as a new f moves every boundary. Frames of 5000 bytes cost
    // 5004 with marker and size, so 16 of them (80,064) are too many and f drops to 13 (65,052).
    for (;; --f) {
        seekSizes.clear();
        bool fits = true;
        for (size_t i = 0; i < payloads.size(); i += f) {
            u64 size = 0;
            for (size_t k = i; k < std::min(payloads.size(), i + f); ++k) size += 4 + payloads[k].size();
            fits = fits && size <= 0xFFFF;
            seekSizes.push_back(u32(size));
        }
        if (fits || f == 1) break;
    }
    // Version 2 shares one 32-bit field between the count, in the low half, and f, in the high
    // half.
    if (options.Version == 2 && seekSizes.size() > 0xFFFF) return fail("too many seek points for version 2");
    u32 largest = 0;
    for (const auto& p : payloads) largest = std::max(largest, u32(p.size()));

    out.clear();
    auto put16 = [&out](u32 v) {
        out.push_back(u8(v));
        out.push_back(u8(v >> 8));
    };
    auto put32 = [&](u32 v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    for (u8 magic : {0x31, 0x46, 0x43, 0x42}) out.push_back(magic);
    out.push_back(u8(options.Version));
    out.push_back(u8(channels));
    put16(rate);
    put32(frames);
    put32(largest);
    put32(0);  // file size, below
    put32(options.Version == 2 ? u32(seekSizes.size()) | (f << 16) : u32(seekSizes.size()));
    for (u32 s : seekSizes) put16(s);
    for (const auto& p : payloads) {
        put16(VORNA_FRAME_MARKER);
        put16(u32(p.size()));
        out.insert(out.end(), p.begin(), p.end());
    }
    if (out.size() > 0xFFFFFFFFu) return fail("the file exceeds 4 GB");
    const u32 size = u32(out.size());
    // The size field sits at byte 16, behind magic, version, channels, rate, frames and largest
    // payload.
    for (int i = 0; i < 4; ++i) out[16 + i] = u8(size >> (8 * i));
    return true;
}

}  // namespace soundbuild
