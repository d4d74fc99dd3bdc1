// The mixer's known answers: every value below is worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sonder/SonderMixer.h"
#include "platform/sonder/SonderOutput.h"
#include "platform/sonder/SonderTime.h"
#include "platform/sonder/SonderWav.h"

namespace {

// 16-bit stereo frames, both channels the same value, little-endian.
std::vector<u8> Stereo(const std::vector<s16>& values) {
    std::vector<u8> bytes;
    for (s16 v : values) {
        for (int c = 0; c < 2; ++c) {
            bytes.push_back(u8(u16(v) & 0xFF));
            bytes.push_back(u8(u16(v) >> 8));
        }
    }
    return bytes;
}

class SonderMixerTest : public testing::Test {
protected:
    void SetUp() override { Driver = SDR_open_digital_driver(32028, 16, 2, 0); }
    void TearDown() override {
        for (HSAMPLE s : Samples) SDR_release_sample_handle(s);
        SDR_close_digital_driver(Driver);
    }
    HSAMPLE Pcm(const std::vector<u8>& bytes) {
        HSAMPLE s = SDR_allocate_sample_handle(Driver);
        SDR_init_sample(s, 3);
        SDR_set_sample_address(s, bytes.data(), u32(bytes.size()));
        Samples.push_back(s);
        return s;
    }
    // The left channel of frames mixed frames.
    std::vector<s16> Left(u32 frames) {
        std::vector<s16> out(size_t(frames) * 2, 0x55);
        SDR_mix(Driver, out.data(), frames);
        std::vector<s16> left;
        for (u32 i = 0; i < frames; ++i) {
            EXPECT_EQ(out[2 * i], out[2 * i + 1]) << i;
            left.push_back(out[2 * i]);
        }
        return left;
    }
    HDIGDRIVER Driver = nullptr;
    std::vector<HSAMPLE> Samples;
};

TEST_F(SonderMixerTest, HalfVolumeHalvesEachValueThenTheSampleIsDone) {
    const auto bytes = Stereo({1000, -2000, 4000, -8000});
    HSAMPLE s = Pcm(bytes);
    SDR_set_sample_volume_levels(s, 0.5f, 0.5f);
    SDR_start_sample(s);
    EXPECT_EQ(Left(6), (std::vector<s16>{500, -1000, 2000, -4000, 0, 0}));
    EXPECT_EQ(SDR_sample_status(s), 2);
}

TEST_F(SonderMixerTest, RateTwoTakesEverySecondFrame) {
    const auto bytes = Stereo({0, 100, 200, 300, 400, 500});
    HSAMPLE s = Pcm(bytes);
    SDR_set_sample_playback_rate_factor(s, 2.0f);
    SDR_start_sample(s);
    EXPECT_EQ(Left(4), (std::vector<s16>{0, 200, 400, 0}));
}

TEST_F(SonderMixerTest, AHalfRateWavSourceGivesMidpoints) {
    // Mono 16,014 Hz WAV: 0, 100, -100.
    std::vector<u8> file(SDR_WAV_HEADER_SIZE);
    ASSERT_EQ(SDR_wav_header(file.data(), 16014, 1, 3), 1);
    for (u8 b : {0x00, 0x00, 0x64, 0x00, 0x9C, 0xFF}) file.push_back(b);
    HSAMPLE s = SDR_allocate_sample_handle(Driver);
    Samples.push_back(s);
    SDR_init_sample(s, 3);
    ASSERT_EQ(SDR_set_named_sample_file(s, "x.wav", file.data(), u32(file.size()), 0), 1);
    SDR_start_sample(s);
    EXPECT_EQ(Left(7), (std::vector<s16>{0, 50, 100, 0, -100, -100, 0}));
}

TEST_F(SonderMixerTest, TenMillisecondsOfDelayAre320SilentFrames) {
    const auto bytes = Stereo({7});
    HSAMPLE s = Pcm(bytes);
    SDR_set_sample_playback_delay(s, 10);
    SDR_start_sample(s);
    const auto left = Left(322);
    for (int i = 0; i < 320; ++i) ASSERT_EQ(left[size_t(i)], 0) << i;
    EXPECT_EQ(left[320], 7);
    EXPECT_EQ(left[321], 0);
}

TEST_F(SonderMixerTest, LoopsPlayTheBlockAgainTheCountSays) {
    const auto bytes = Stereo({1, 2, 3, 4});
    // A start position past the loop's end comes back into the loop as if
    // turned one loop length at a time, at the cost of two turns (bytes
    // 2147483647: frame 536870911).
    struct Case {
        s32 start, end, count, position;
        std::vector<s16> expected;
        u64 turns;  // loop turns the mixer took
    } cases[] = {
        {0, -1, 2, 0, {1, 2, 3, 4, 1, 2, 3, 4, 0, 0}, 1},
        {4, 12, 3, 0, {1, 2, 3, 2, 3, 2, 3, 0, 0, 0}, 2},  // bytes 4..12: frames 1 and 2
        {0, -1, 0, 0, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2}, 2},  // for ever
        {0, -1, 0, 2147483647, {4, 1, 2, 3, 4, 1, 2, 3, 4, 1}, 5},  // 536870911 mod 4 = 3
        {4, 12, 0, 2147483647, {2, 3, 2, 3, 2, 3, 2, 3, 2, 3}, 6},  // 1 + (536870911 - 1) mod 2 = 1
        {4, 12, 3, 2147483647, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},  // two turns leave it far past the end
        {0, 16, 0, 40, {3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, 4},  // frame 10: two turns of four, then one a loop
    };
    for (const Case& c : cases) {
        HSAMPLE s = Pcm(bytes);
        SDR_set_sample_loop_block(s, c.start, c.end);
        SDR_set_sample_loop_count(s, c.count);
        SDR_set_sample_position(s, c.position);
        SDR_start_sample(s);
        const u64 before = SDR_mix_loop_turns();
        EXPECT_EQ(Left(10), c.expected) << c.start << " " << c.end << " " << c.count << " " << c.position;
        EXPECT_EQ(SDR_mix_loop_turns() - before, c.turns) << c.start << " " << c.end << " " << c.count << " " << c.position;
        SDR_end_sample(s);
    }
}

// A pause fades the sample out over 160 frames (5 ms) while it plays on, then
// holds its place; a resume fades it in from there. Frame n holds n, so each
// value shows both the level and the place: faded out, frame n of the fade
// gives (10 + n) x (159 - n) / 160; faded in, (170 + n) x (n + 1) / 160.
TEST_F(SonderMixerTest, PauseFadesOutAndHoldsThePlaceResumeFadesIn) {
    std::vector<s16> ramp;
    for (s16 v = 0; v < 400; ++v) ramp.push_back(v);
    const auto bytes = Stereo(ramp);
    HSAMPLE s = Pcm(bytes);
    SDR_start_sample(s);
    const auto before = Left(10);
    EXPECT_EQ(before[0], 0);
    EXPECT_EQ(before[9], 9);
    SDR_stop_sample(s);
    EXPECT_EQ(SDR_sample_status(s), 8);
    const auto out = Left(170);
    EXPECT_EQ(out[0], 9);     // 10 x 159 / 160 = 9.94
    EXPECT_EQ(out[79], 44);   // 89 x 80 / 160
    EXPECT_EQ(out[158], 1);   // 168 x 1 / 160
    EXPECT_EQ(out[159], 0);
    for (u32 i = 160; i < 170; ++i) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(SDR_sample_status(s), 8);
    SDR_resume_sample(s);
    const auto in = Left(170);
    EXPECT_EQ(in[0], 1);      // 170 x 1 / 160
    EXPECT_EQ(in[79], 124);   // 249 x 80 / 160 = 124.5
    EXPECT_EQ(in[159], 329);  // whole again
    EXPECT_EQ(in[160], 330);
    // A pause within the fade-in falls from the level it reached.
    SDR_stop_sample(s);
    SDR_resume_sample(s);
    EXPECT_EQ(Left(1), (std::vector<s16>{340}));
    SDR_stop_sample(s);
    const auto again = Left(2);
    EXPECT_EQ(again[0], 338);  // 341 x 159 / 160
    SDR_resume_sample(s);
    EXPECT_EQ(Left(1), (std::vector<s16>{340}));  // 343 x 159 / 160: risen one step from 158
}

TEST_F(SonderMixerTest, MasterVolumeClampingAndTheRecordedLevel) {
    const auto loud = Stereo({30000, -30000});
    HSAMPLE a = Pcm(loud);
    HSAMPLE b = Pcm(loud);
    SDR_start_sample(a);
    SDR_start_sample(b);
    EXPECT_EQ(Left(2), (std::vector<s16>{32767, -32768}));
    EXPECT_FLOAT_EQ(SDR_sample_output_level(a), 30000.0f / 32768.0f);

    SDR_set_digital_master_volume_level(Driver, 0.25f);
    Left(SDR_DECLICK_FRAMES);  // the level's ramp
    const auto quiet = Stereo({1000, 16384});
    HSAMPLE c = Pcm(quiet);
    SDR_start_sample(c);
    EXPECT_EQ(Left(2), (std::vector<s16>{250, 4096}));
    EXPECT_FLOAT_EQ(SDR_sample_output_level(c), 0.5f);  // before the master volume
}

// A new master level is reached over 160 frames, not at once (a step there
// was a click: the HOME Menu's silence and its end). Frame k of the ramp
// applies from + (to - from) x (k + 1) / 160 of 65536; a change within the
// ramp starts a new one from the level reached.
TEST_F(SonderMixerTest, MasterVolumeRampsOver160Frames) {
    std::vector<s16> level(1000, 1000);
    const auto bytes = Stereo(level);
    HSAMPLE s = Pcm(bytes);
    SDR_start_sample(s);
    EXPECT_EQ(Left(1), (std::vector<s16>{1000}));
    SDR_set_digital_master_volume_level(Driver, 0.0f);
    const auto down = Left(161);
    EXPECT_EQ(down[0], 993);   // gain 65536 - 409
    EXPECT_EQ(down[79], 500);  // half way
    EXPECT_EQ(down[158], 6);   // gain 409
    EXPECT_EQ(down[159], 0);
    EXPECT_EQ(down[160], 0);
    SDR_set_digital_master_volume_level(Driver, 1.0f);
    const auto up = Left(80);
    EXPECT_EQ(up[0], 6);
    EXPECT_EQ(up[79], 500);
    SDR_set_digital_master_volume_level(Driver, 0.0f);  // back down from half
    const auto back = Left(160);
    EXPECT_EQ(back[0], 496);  // gain 32768 - 204
    EXPECT_EQ(back[159], 0);
}
}  // namespace

namespace {

// Offline, the counters are the frames mixed: 32,028 a second, no drift.
TEST(SonderMixerTime, OfflinePassesAdvanceTheCounters) {
    HDIGDRIVER d = SDR_open_digital_driver(32028, 16, 2, 0);
    SDR_set_ms_count(1000);
    std::vector<s16> out(2 * 16014);
    SDR_mix(d, out.data(), 16014);
    EXPECT_EQ(SDR_ms_count(), 1500u);
    EXPECT_EQ(SDR_us_count(), 1500000u);
    for (int i = 0; i < 32; ++i) SDR_mix(d, out.data(), 1);  // 32 frames: 999.1 µs
    EXPECT_EQ(SDR_ms_count(), 1500u);
    EXPECT_EQ(SDR_us_count(), 1500999u);
    SDR_mix(d, out.data(), 16014 - 32);
    EXPECT_EQ(SDR_ms_count(), 2000u);
    EXPECT_EQ(SDR_us_count(), 2000000u);
    SDR_ms_count_use_host();
    SDR_close_digital_driver(d);
}

}  // namespace

namespace {

void Capture(const s16* frames, u32 count, void* user) {
    auto* all = static_cast<std::vector<s16>*>(user);
    all->insert(all->end(), frames, frames + size_t(count) * 2);
}

// Without a device the worker's ticks mix: 32,028 frames a second exactly,
// 32 or 33 a millisecond, all of them handed to the capture.
TEST(SonderOutputTest, NullSinkMixesWhatTheWorkerTicksAskFor) {
    HDIGDRIVER d = SDR_open_digital_driver(32028, 16, 2, 0);
    EXPECT_EQ(SDR_start_output(d, 0), 0);
    std::vector<s16> all;
    SDR_set_output_capture(d, Capture, &all);
    std::vector<u8> bytes;
    for (int i = 0; i < 40000 * 2; ++i) {
        bytes.push_back(u8(i / 2 & 0xFF));
        bytes.push_back(0);
    }
    HSAMPLE s = SDR_allocate_sample_handle(d);
    SDR_init_sample(s, 3);
    SDR_set_sample_address(s, bytes.data(), u32(bytes.size()));
    SDR_start_sample(s);
    SDR_set_ms_count(0);
    EXPECT_EQ(SDR_service_output(d, 1), 32u);
    u32 total = 32;
    for (int i = 1; i < 1000; ++i) total += SDR_service_output(d, 1);
    EXPECT_EQ(total, 32028u);
    EXPECT_EQ(all.size(), 2u * 32028);
    EXPECT_EQ(SDR_ms_count(), 1000u);
    for (u32 i = 0; i < 32028; ++i) ASSERT_EQ(all[2 * i], s16(i & 0xFF)) << i;
    SDR_ms_count_use_host();
    SDR_release_sample_handle(s);
    SDR_close_digital_driver(d);  // stops the output
}

}  // namespace

namespace {

// A started sample with no frames (none given, or an empty sound) ends in the
// first pass instead of playing silence for ever.
TEST(SonderMixerEmpty, ASampleWithoutFramesIsDoneAfterOnePass) {
    HDIGDRIVER d = SDR_open_digital_driver(32028, 16, 2, 0);
    HSAMPLE none = SDR_allocate_sample_handle(d);
    SDR_init_sample(none, 3);
    HSAMPLE empty = SDR_allocate_sample_handle(d);
    SDR_init_sample(empty, 3);
    const u8 byte = 0;
    SDR_set_sample_address(empty, &byte, 1);  // less than a frame
    SDR_start_sample(none);
    SDR_start_sample(empty);
    EXPECT_EQ(SDR_sample_status(none), 4);
    std::vector<s16> out(2 * 8);
    SDR_mix(d, out.data(), 8);
    EXPECT_EQ(SDR_sample_status(none), 2);
    EXPECT_EQ(SDR_sample_status(empty), 2);
    EXPECT_EQ(out, std::vector<s16>(16, 0));
    SDR_release_sample_handle(none);
    SDR_release_sample_handle(empty);
    SDR_close_digital_driver(d);
}

}  // namespace
