// The mixer: one second of 32 voices (24 PCM samples and 8 Vorn-audio
// streams decoded as they play, all looping) mixed in 1 ms passes as the
// sound worker does, beside summing the same PCM into one clamped buffer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dvd/DVD.h"
#include "platform/sonder/SonderMixer.h"
#include "platform/sonder/SonderProvider.h"
#include "platform/sonder/SonderSample.h"
#include "sound/vorna/VornAudioStream.h"
#include "tools/soundbuild/VornAudioEncoder.h"

namespace {

// The PCM and the song last two seconds and an iteration mixes one, so the voices pass their loop
// point during the run.
constexpr u32 Rate = 32028;
constexpr u32 SongFrames = 2 * Rate;
constexpr int Samples = 24, Streams = 8;

// Interleaved stereo, one sine per channel, with a and b in radians per frame: 0.01 at 32,028
// frames a second is about 51 Hz. The result holds 2 * frames values.
std::vector<s16> Tone(u32 frames, double a, double b) {
    std::vector<s16> pcm;
    for (u32 i = 0; i < frames; ++i) {
        pcm.push_back(s16(4000 * std::sin(a * i)));
        pcm.push_back(s16(3000 * std::sin(b * i)));
    }
    return pcm;
}

// Owns the driver, the 32 looping voices and the PCM that the samples play from, so that the
// benchmark times nothing but mixing.
struct mix_setup {
    std::filesystem::path Root =
        std::filesystem::temp_directory_path() / ("bench-sound-mix-" + std::to_string(getpid()));
    HDIGDRIVER Driver = SDR_open_digital_driver(Rate, 16, 2, 0);
    std::vector<std::vector<s16>> Pcm;
    std::vector<HSAMPLE> Voices;
    std::vector<HSTREAM> Opened;

    mix_setup() {
        std::filesystem::create_directories(Root);
        DVDSetRoot(Root.c_str());
        PRB_load_static_provider_library(VornADec_PRB_Main, "VornADec");
        const std::vector<s16> song = Tone(SongFrames, 0.011, 0.017);
        std::vector<u8> file;
        std::string error;
        soundbuild::VornAudioEncode(song.data(), SongFrames, 2, Rate, {}, file, &error);
        std::ofstream(Root / "Song.VORNA", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        for (int i = 0; i < Samples; ++i) {
            Pcm.push_back(Tone(SongFrames, 0.01 + 0.001 * i, 0.02 + 0.001 * i));
            HSAMPLE s = SDR_allocate_sample_handle(Driver);
            SDR_init_sample(s, 3);
            // The sample gets a pointer into Pcm. Later push_backs may move the inner vectors, but
            // their heap buffers stay where they are. The length is in bytes: 64,056 frames of two
            // 16-bit values are 256,224.
            SDR_set_sample_address(s, Pcm.back().data(), SongFrames * 4);
            SDR_set_sample_loop_count(s, 0);
            SDR_set_sample_volume_levels(s, 0.1f, 0.1f);
            SDR_start_sample(s);
            Voices.push_back(s);
        }
        for (int i = 0; i < Streams; ++i) {
            // All eight streams open the same file, but each has its own handle and decodes for
            // itself.
            HSTREAM st = SDR_open_stream(Driver, "Song.VORNA", 64 * 1024);
            SDR_set_stream_loop_count(st, 0);
            SDR_set_sample_volume_levels(SDR_stream_sample_handle(st), 0.1f, 0.1f);
            SDR_start_stream(st);
            Opened.push_back(st);
        }
    }
    // Voices go before the driver they belong to, and the folder goes after the streams reading
    // from it are closed. Pcm is freed only after this body, when no sample handle is left.
    ~mix_setup() {
        for (HSTREAM st : Opened) SDR_close_stream(st);
        for (HSAMPLE s : Voices) SDR_release_sample_handle(s);
        SDR_close_digital_driver(Driver);
        std::filesystem::remove_all(Root);
    }
};

void BM_Mix32VoicesOneSecond(benchmark::State& state) {
    mix_setup setup;
    std::vector<s16> out(2 * 33);
    for (auto _ : state) {
        // 1,000 passes of 32 or 33 frames: 32,028 frames.
        for (u32 ms = 0; ms < 1000; ++ms) {
            // The difference of two rounded-down positions spreads the odd 28 frames over the
            // second: pass 0 gives 32 - 0 = 32, pass 35 gives 1153 - 1120 = 33. The passes add up
            // to exactly 32,028, and none exceeds the 33 frames that out holds.
            const u32 frames = u32((ms + 1) * u64(Rate) / 1000 - ms * u64(Rate) / 1000);
            SDR_mix(setup.Driver, out.data(), frames);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // A voice that had ended would make the mixing cheaper and the figure too good, so the run
    // counts only if all 24 samples and 8 streams still play.
    int playing = 0;
    for (HSAMPLE s : setup.Voices) playing += SDR_sample_status(s) == 4;
    for (HSTREAM st : setup.Opened) playing += SDR_stream_status(st) == 4;
    if (playing != Samples + Streams) state.SkipWithError("a voice stopped playing");
    state.SetLabel("goal < 5% of real time: 50 ms per 1 s mixed");
}
BENCHMARK(BM_Mix32VoicesOneSecond)->Unit(benchmark::kMillisecond);

// Reference: the same amount of PCM (32 voices × 1 s) summed and clamped.
void BM_Sum32PcmOneSecond(benchmark::State& state) {
    std::vector<std::vector<s16>> pcm;
    for (int i = 0; i < Samples + Streams; ++i) pcm.push_back(Tone(Rate, 0.01 + 0.001 * i, 0.02 + 0.001 * i));
    // 32 voices with peaks of 4000 can reach 128,000, far beyond 16 bits, so they are summed in 32
    // bits and clamped once at the end.
    std::vector<s32> acc(2 * Rate);
    std::vector<s16> out(2 * Rate);
    for (auto _ : state) {
        // Without the clearing, each iteration would add to the sums of the one before.
        std::fill(acc.begin(), acc.end(), 0);
        for (const auto& p : pcm) {
            for (size_t i = 0; i < acc.size(); ++i) acc[i] += p[i];
        }
        for (size_t i = 0; i < acc.size(); ++i) out[i] = s16(std::clamp(acc[i], -32768, 32767));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Sum32PcmOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
