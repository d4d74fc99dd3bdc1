// The mixing thread (as the SDL device's callback runs it) against the
// worker's sample, stream and event calls. Built with ThreadSanitizer too
// (label tsan): every record the mixer reads is changed only under the
// runtime lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/sonder/SonderDsp.h"
#include "platform/sonder/SonderMixer.h"
#include "platform/sonder/SonderOutput.h"
#include "platform/sonder/SonderSample.h"
#include "sound/events/EventQueueFixture.h"
#include "sound/events/SoundInstances.h"
#include "sound/vorna/VornAudioStream.h"
#include "tools/soundbuild/VornAudioEncoder.h"

namespace {

using MixingThreadTest = soundtest::EventQueueFixture;

TEST_F(MixingThreadTest, WorkerCallsRaceTheMixingThreadSafely) {
    PRB_load_static_provider_library(VornADec_PRB_Main, "VornADec");
    PRB_load_static_provider_library(DSP_PRB_Main, "DSP");
    std::vector<s16> pcm;
    for (u32 i = 0; i < 20000; ++i) {
        pcm.push_back(s16(7000 * std::sin(0.02 * i)));
        pcm.push_back(s16(5000 * std::sin(0.03 * i)));
    }
    std::vector<u8> song;
    std::string error;
    ASSERT_TRUE(soundbuild::VornAudioEncode(pcm.data(), 20000, 2, 32028, {}, song, &error)) << error;
    Write("Song.VORNA", song);
    std::vector<u8> raw(4 * 3000, 0x11);

    std::atomic<bool> stop{false};
    std::atomic<u64> passes{0};
    std::thread mixer([&] {
        std::vector<s16> out(2 * 512);
        while (!stop.load(std::memory_order_acquire)) {
            SDR_mix(Driver, out.data(), 512);
            passes.fetch_add(1, std::memory_order_relaxed);
            // A device asks at its own pace. A loop retaking the runtime lock
            // at once made every worker call wait out whole mixing passes
            // (one to six minutes under ThreadSanitizer).
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    HPROVIDER dsp = PRB_NO_PROVIDER;
    ASSERT_EQ(SDR_find_filter("DSP", &dsp), 1);
    for (int round = 0; round < 60; ++round) {
        HSAMPLE s = SDR_allocate_sample_handle(Driver);
        SDR_init_sample(s, 3);
        SDR_set_sample_address(s, raw.data(), u32(raw.size()));
        SDR_set_sample_volume_levels(s, 0.5f, 0.25f);
        SDR_set_sample_processor(s, 1, dsp);
        const f32 zero = 0.0f, ms = 2.0f;
        SDR_sample_stage_property(s, 1, "Ms", -1, nullptr, &ms, nullptr);
        SDR_sample_stage_property(s, 1, "Target", -1, nullptr, &zero, nullptr);
        SDR_start_sample(s);

        HSTREAM st = SDR_open_stream(Driver, "Song.VORNA", 2048);
        ASSERT_NE(st, nullptr);
        SDR_set_stream_loop_count(st, 0);
        SDR_start_stream(st);
        std::this_thread::yield();
        SDR_pause_stream(st, 1);
        SDR_set_stream_position(st, round % 7 * 50);
        SDR_pause_stream(st, 0);
        SDR_set_sample_playback_rate_factor(SDR_stream_sample_handle(st), 1.5f);
        s32 payload[2] = {round, 0};
        SonderStartSoundInstance(Bank, "#", 0, 0, "#", payload, sizeof payload, 0);
        SonderBeginEventQueueProcessingInternal();
        SonderCompleteEventQueueProcessingInternal();
        std::this_thread::yield();
        (void)SDR_sample_status(s);
        (void)SDR_stream_position(st);
        (void)SDR_sample_output_level(s);
        SDR_set_digital_master_volume_level(Driver, round % 2 ? 1.0f : 0.5f);
        SDR_close_stream(st);
        SDR_release_sample_handle(s);
    }
    stop.store(true, std::memory_order_release);
    mixer.join();
    EXPECT_GT(passes.load(), 0u);
}

}  // namespace
