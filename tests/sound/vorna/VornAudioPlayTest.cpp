// Vorn audio played by the mixer: a sample named by its file, and a stream
// opened by sub-file name, each equal to the provider's own decode of the
// same bytes (what "halctool vorna decode" writes); a drive error ends the
// stream with its error set.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dvd/DVD.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderMixer.h"
#include "platform/sonder/SonderProvider.h"
#include "platform/sonder/SonderText.h"
#include "sound/vorna/VornAudioStream.h"
#include "tests/sound/SoundTestSupport.h"
#include "tools/soundbuild/VornAudioEncoder.h"

namespace {

constexpr u32 Frames = 3000;

std::vector<u8> EncodedSong(u32 frames = Frames) {
    std::vector<s16> pcm;
    for (u32 i = 0; i < frames; ++i) {
        pcm.push_back(s16(8000 * std::sin(0.013 * i)));
        pcm.push_back(s16(6000 * std::sin(0.021 * i) + 1000 * std::sin(0.3 * i)));
    }
    std::vector<u8> out;
    std::string error;
    EXPECT_TRUE(soundbuild::VornAudioEncode(pcm.data(), frames, 2, 32028, {}, out, &error)) << error;
    return out;
}

struct play_memory_file {
    const std::vector<u8>* bytes;
    u32 at = 0;
};
s32 MemoryFetch(uintptr_t user, void* buffer, s32 bytes, s32 offset) {
    auto* m = reinterpret_cast<play_memory_file*>(user);
    if (offset != -1) m->at = u32(offset);
    const u32 take = std::min(u32(bytes), u32(m->bytes->size()) - m->at);
    std::memcpy(buffer, m->bytes->data() + m->at, take);
    m->at += take;
    return s32(take);
}

// Every stereo frame the provider's stream gives for the file.
std::vector<s16> Reference(const std::vector<u8>& file) {
    play_memory_file m{&file};
    BcfStream* s = SCI_stream_open(reinterpret_cast<uintptr_t>(&m), MemoryFetch, u32(file.size()));
    EXPECT_NE(s, nullptr);
    std::vector<s16> pcm;
    std::vector<s16> piece(4096);
    for (;;) {
        const s32 got = SCI_stream_process(s, piece.data(), s32(piece.size() * 2));
        if (got <= 0) break;
        pcm.insert(pcm.end(), piece.begin(), piece.begin() + got / 2);
    }
    SCI_stream_close(s);
    return pcm;
}

class VornAudioPlayTest : public soundtest::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        PRB_load_static_provider_library(VornADec_PRB_Main, "VornADec");
        Driver = SDR_open_digital_driver(32028, 16, 2, 0);
        Song = EncodedSong();
        Expected = Reference(Song);
        ASSERT_GE(Expected.size(), size_t(Frames) * 2);
    }
    void TearDown() override {
        SDR_close_digital_driver(Driver);
        DiscTest::TearDown();
    }
    // Mixes 1 ms passes (32 frames) until the sound is done or limit frames.
    std::vector<s16> MixUntilDone(s32 (*status)(void*), void* handle, u32 limit) {
        std::vector<s16> all;
        std::vector<s16> out(64);
        while (all.size() / 2 < limit && status(handle) != 2) {
            SDR_mix(Driver, out.data(), 32);
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    }
    HDIGDRIVER Driver = nullptr;
    std::vector<u8> Song;
    std::vector<s16> Expected;
};

s32 SampleStatus(void* h) { return SDR_sample_status(static_cast<HSAMPLE>(h)); }
s32 StreamStatus(void* h) { return SDR_stream_status(static_cast<HSTREAM>(h)); }

TEST_F(VornAudioPlayTest, NamedSampleFilePlaysTheDecodedSoundAndFinishes) {
    HSAMPLE s = SDR_allocate_sample_handle(Driver);
    SDR_init_sample(s, 3);
    // Known by its magic, whatever the name says.
    ASSERT_EQ(SDR_set_named_sample_file(s, "Sfx/Song.wav", Song.data(), u32(Song.size()), 0), 1) << SDR_last_error();
    EXPECT_EQ(s->pcmFrames, Expected.size() / 2);
    SDR_start_sample(s);
    const auto mixed = MixUntilDone(SampleStatus, s, 10 * Frames);
    EXPECT_EQ(SDR_sample_status(s), 2);
    ASSERT_GE(mixed.size(), Expected.size());
    EXPECT_EQ(std::vector<s16>(mixed.begin(), mixed.begin() + std::ptrdiff_t(Expected.size())), Expected);
    for (size_t i = Expected.size(); i < mixed.size(); ++i) ASSERT_EQ(mixed[i], 0) << i;
    SDR_release_sample_handle(s);
}

TEST_F(VornAudioPlayTest, DamagedVornSampleIsRefused) {
    HSAMPLE s = SDR_allocate_sample_handle(Driver);
    SDR_init_sample(s, 3);
    std::vector<u8> bad(Song.begin(), Song.begin() + 20);  // a header cut short
    EXPECT_EQ(SDR_set_named_sample_file(s, "Sfx/Bad.VORNA", bad.data(), u32(bad.size()), 0), 0);
    EXPECT_STREQ(SDR_last_error(), "Vorn-audio sample could not be decoded");
    SDR_release_sample_handle(s);
}

namespace {

// The runtime's memory as a heap of 2 MB: bytes granted, never given back.
std::atomic<u64> s_Granted{0};
void* TwoMegabytes(u32 bytes) {
    if (s_Granted.load() + bytes > 2u << 20) return nullptr;
    s_Granted += bytes;
    return std::malloc(bytes ? bytes : 1);
}
void PlainFree(void* p) { std::free(p); }

// A file of count empty frames (4 bytes each: marker and a payload of 0) in
// channels channels at 32,028 Hz: each decodes to 960 frames of silence.
std::vector<u8> EmptyFrames(u8 channels, u32 count) {
    std::vector<u8> f = {0x31, 0x46, 0x43, 0x42, 2, channels, u8(32028 & 0xFF), u8(32028 >> 8)};
    const u32 size = 24 + 4 * count;
    for (u32 v : {0u, 0u, size, 0u}) {
        for (int i = 0; i < 4; ++i) f.push_back(u8(v >> (8 * i)));
    }
    for (u32 i = 0; i < count; ++i) f.insert(f.end(), {0x99, 0x99, 0, 0});
    return f;
}

}  // namespace

// Decoded whole, a sample lives in the runtime's memory: 2,000 empty frames
// of eight channels (8 KB) would decode to 30 MB and are refused, as the
// decoder's own refusals are; the song decodes within the same 2 MB.
TEST_F(VornAudioPlayTest, ASampleThatDecodesPastTheRuntimesMemoryIsRefused) {
    struct {
        std::vector<u8> file;
        s32 set;
        u32 frames;
    } cases[] = {{EmptyFrames(8, 2000), 0, 0}, {EmptyFrames(8, 2), 1, 1920}, {Song, 1, u32(Expected.size() / 2)}};
    for (const auto& c : cases) {
        HSAMPLE s = SDR_allocate_sample_handle(Driver);
        SDR_init_sample(s, 3);
        s_Granted = 0;
        SDR_mem_use_malloc(&TwoMegabytes);
        SDR_mem_use_free(&PlainFree);
        SDR_set_error("");
        EXPECT_EQ(SDR_set_named_sample_file(s, "Sfx/Chime.VORNA", c.file.data(), u32(c.file.size()), 0), c.set)
            << c.file.size();
        EXPECT_STREQ(SDR_last_error(), c.set ? "" : "Vorn-audio sample could not be decoded");
        EXPECT_EQ(s->pcmFrames, c.frames) << c.file.size();
        SDR_release_sample_handle(s);
        SDR_mem_use_malloc(nullptr);
        SDR_mem_use_free(nullptr);
    }
}

TEST_F(VornAudioPlayTest, StreamBySubFileNameEqualsTheDecode) {
    std::vector<u8> pack(100, 0x5A);
    pack.insert(pack.end(), Song.begin(), Song.end());
    pack.insert(pack.end(), 50, 0xA5);
    Write("Pack.bin", pack);
    const std::string name = "*Pack.bin*" + std::to_string(Song.size()) + "*100.VORNA";
    HSTREAM s = SDR_open_stream(Driver, name.c_str(), 4096);
    ASSERT_NE(s, nullptr) << SDR_last_error();
    SDR_start_stream(s);
    const auto mixed = MixUntilDone(StreamStatus, s, 10 * Frames);
    EXPECT_EQ(SDR_stream_status(s), 2);
    EXPECT_EQ(SDR_stream_error(s), 0);
    ASSERT_GE(mixed.size(), Expected.size());
    EXPECT_EQ(std::vector<s16>(mixed.begin(), mixed.begin() + std::ptrdiff_t(Expected.size())), Expected);
    SDR_close_stream(s);
}

TEST_F(VornAudioPlayTest, InjectedDriveErrorSetsTheStreamsError) {
    // Long enough (2 s) that the decoder still has to read when the drive fails.
    Write("Song.VORNA", EncodedSong(64056));
    HSTREAM s = SDR_open_stream(Driver, "Song.VORNA", 4096);
    ASSERT_NE(s, nullptr);
    SDR_start_stream(s);
    std::vector<s16> out(64);
    SDR_mix(Driver, out.data(), 32);
    EXPECT_EQ(SDR_stream_status(s), 4);
    DVDInjectError(DVD_STATE_FATAL_ERROR);
    const auto mixed = MixUntilDone(StreamStatus, s, 64056);
    EXPECT_LT(mixed.size() / 2, 64056u);
    EXPECT_EQ(SDR_stream_status(s), 2);
    EXPECT_EQ(SDR_stream_error(s), 1);
    SDR_close_stream(s);
}

}  // namespace
