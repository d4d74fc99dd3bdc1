// Vorn-audio decoding through the stream provider, reported as a real-time
// factor, beside memcpy of the same PCM; and sdr_ddctf at 2048 beside the
// direct O(N^2) sum with a precomputed cosine table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/sonder/SonderDct.h"
#include "sound/vorna/VornAudioStream.h"
#include "tools/soundbuild/VornAudioEncoder.h"

namespace {

// One test signal in both forms: Pcm holds interleaved samples, File the same audio once encoded.
// Frames counts samples per channel, so Pcm has Frames * Channels entries.
struct clip {
    u32 Rate, Channels, Frames;
    std::vector<s16> Pcm;
    std::vector<u8> File;
};

// Builds a clip from two sines and noise. The generator's seed is fixed, so every run encodes and
// decodes the same samples.
clip Make(u32 rate, u32 channels, u32 seconds) {
    clip c{rate, channels, rate * seconds, {}, {}};
    c.Pcm.resize(size_t(c.Frames) * channels);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-600.0, 600.0);
    const double pi = std::acos(-1.0);
    for (u32 i = 0; i < c.Frames; ++i) {
        const double t = double(i) / rate;
        for (u32 ch = 0; ch < channels; ++ch) {
            // Each channel has its own low tone, from 220 Hz on channel 0 to 420 Hz on channel 5.
            // The amplitudes add up to at most 6000 + 3000 + 600 = 9600, which fits an s16 without
            // clipping.
            c.Pcm[size_t(i) * channels + ch] =
                s16(6000 * std::sin(2 * pi * (220 + 40 * ch) * t) + 3000 * std::sin(2 * pi * 1375 * t) + noise(rng));
        }
    }
    soundbuild::vorna_options options;
    soundbuild::VornAudioEncode(c.Pcm.data(), c.Frames, channels, rate, options, c.File, nullptr);
    return c;
}

// All three clips are made and encoded on the first call, whichever index it asks for. Callers
// fetch their clip before the timed loop, so that cost stays out of the results. The index must be
// 0 to 2.
const clip& Clip(int which) {
    static const clip clips[3] = {Make(16000, 1, 10), Make(44100, 2, 10), Make(48000, 6, 10)};
    return clips[which];
}

struct source {
    const std::vector<u8>* Bytes;
    size_t Pos;
    static s32 Fetch(uintptr_t user, void* buffer, s32 bytes, s32 offset) {
        auto* s = reinterpret_cast<source*>(user);
        // An offset of -1 reads on from Pos; any other value is an absolute position in the file.
        if (offset != -1) s->Pos = size_t(offset);
        // The inner min keeps the subtraction from wrapping when Pos lies past the end. With 100
        // bytes and Pos 90, a request for 64 copies 10, and the next one returns 0.
        const size_t n = std::min(size_t(bytes), s->Bytes->size() - std::min(s->Pos, s->Bytes->size()));
        std::memcpy(buffer, s->Bytes->data() + s->Pos, n);
        s->Pos += n;
        return s32(n);
    }
};

void BM_VornaDecode(benchmark::State& state) {
    const clip& c = Clip(int(state.range(0)));
    std::vector<u8> out(65536);
    for (auto _ : state) {
        // The stream holds the address of src, so src must outlive it; closing the stream at the
        // end of the iteration ensures that. Opening and closing are part of the measured time.
        source src{&c.File, 0};
        BcfStream* s = SCI_stream_open(reinterpret_cast<uintptr_t>(&src), source::Fetch, 0);
        while (SCI_stream_process(s, out.data(), s32(out.size())) > 0) {
        }
        benchmark::DoNotOptimize(out.data());
        SCI_stream_close(s);
    }
    // The audio length of one pass, 10 s for each clip. kIsRate divides the total by the measured
    // time: 50 passes in 2 s give 10 * 50 / 2 = 250 times real time.
    const double seconds = double(c.Frames) / c.Rate;
    state.counters["x_realtime"] = benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(c.Rate) + " Hz " + std::to_string(c.Channels) + " ch; goal >= 100x at 44.1 kHz stereo");
}
BENCHMARK(BM_VornaDecode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Reference: copying the decoded PCM once.
void BM_PcmMemcpy(benchmark::State& state) {
    const clip& c = Clip(int(state.range(0)));
    std::vector<s16> copy(c.Pcm.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), c.Pcm.data(), c.Pcm.size() * sizeof(s16));
        benchmark::DoNotOptimize(copy.data());
    }
    const double seconds = double(c.Frames) / c.Rate;
    state.counters["x_realtime"] = benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PcmMemcpy)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The fixed seed gives both transform benchmarks the same input for the same n.
std::vector<float> Coefficients(int n) {
    std::vector<float> c(static_cast<size_t>(n));
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> v(-100.0f, 100.0f);
    for (auto& x : c) x = v(rng);
    return c;
}

void BM_Ddctf(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<float> input = Coefficients(n);
    std::vector<float> c(input.size());
    const float* table = sdr_dct_table_2048();
    for (auto _ : state) {
        // sdr_ddctf gets only this one buffer, so the coefficients are copied back before each
        // call to keep every pass on the same input. The copy is timed too.
        std::memcpy(c.data(), input.data(), c.size() * sizeof(float));
        sdr_ddctf(n, c.data(), 2048, table);
        benchmark::DoNotOptimize(c.data());
    }
    state.SetLabel("goal >= 20x the direct sum at 2048");
}
BENCHMARK(BM_Ddctf)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

// Reference: x[k] = sum_j c[j] cos(pi j (2k + 1) / 2n), the cosines taken from
// one precomputed period (4n values) so the table stays small.
void BM_DctDirect(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<float> input = Coefficients(n);
    std::vector<float> period(size_t(4 * n));
    const double pi = std::acos(-1.0);
    for (int m = 0; m < 4 * n; ++m) period[size_t(m)] = float(std::cos(pi * m / (2.0 * n)));
    std::vector<float> out(input.size());
    // Masking stands in for a modulo only while 4n is a power of two, as it is for 512 and 2048.
    // Another size would need a real modulo.
    const unsigned mask = unsigned(4 * n - 1);
    for (auto _ : state) {
        for (int k = 0; k < n; ++k) {
            // Going from j to j + 1 advances the angle by 2k + 1 table entries. For n = 512 and k
            // = 511 the step is 1023, and the index runs 0, 1023, 2046, then 3069 & 2047 = 1021.
            const unsigned step = unsigned(2 * k + 1);
            float sum = 0.0f;
            unsigned at = 0;
            for (int j = 0; j < n; ++j, at = (at + step) & mask) sum += input[size_t(j)] * period[at];
            out[size_t(k)] = sum;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DctDirect)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

}  // namespace
