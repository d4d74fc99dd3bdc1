// Streams in the mixer, the DSP gain ramp and SDR_file_read. A provider of
// the test's own streams raw 16-bit stereo PCM at 32,028 Hz ("*.TPCM"), so
// every output value is the file's, worked out by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dvd/DVD.h"
#include "platform/sonder/SonderDsp.h"
#include "platform/sonder/SonderFile.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderMixer.h"
#include "platform/sonder/SonderStartup.h"
#include "platform/sonder/SonderText.h"

namespace fs = std::filesystem;

namespace {

struct raw_stream {
    uintptr_t user;
    SCI_FETCH fetch;
};
s32 RawProperty(u32 token, void* out, const void*, void*) {
    if (token != 0) return 0;
    *static_cast<const char**>(out) = "Raw test PCM\0*.TPCM\0";
    return 1;
}
void* RawOpen(uintptr_t user, SCI_FETCH fetch, u32) { return new raw_stream{user, fetch}; }
s32 RawProcess(void* s, void* out, s32 bytes) {
    auto* r = static_cast<raw_stream*>(s);
    return r->fetch(r->user, out, bytes, -1);
}
s32 RawStreamProperty(void*, u32 token, void* out, const void*, void*) {
    if (token != 4 && token != 6) return 0;
    *static_cast<u32*>(out) = token == 4 ? 32028 : 2;
    return 1;
}
s32 RawSeek(void*, s32) { return 0; }
s32 RawClose(void* s) {
    delete static_cast<raw_stream*>(s);
    return 0;
}
s32 RawMain(HPROVIDER p, s32 up) {
    if (!up) return 1;
    const PRB_INTERFACE_ENTRY codec[] = {
        {PRB_FUNCTION, "PROVIDER_property", reinterpret_cast<uintptr_t>(&RawProperty), 0},
        {PRB_ATTRIBUTE, "Input file types", 0, 0x80000007}};
    const PRB_INTERFACE_ENTRY stream[] = {
        {PRB_FUNCTION, "SCI_stream_open", reinterpret_cast<uintptr_t>(&RawOpen), 0},
        {PRB_FUNCTION, "SCI_stream_process", reinterpret_cast<uintptr_t>(&RawProcess), 0},
        {PRB_FUNCTION, "SCI_stream_property", reinterpret_cast<uintptr_t>(&RawStreamProperty), 0},
        {PRB_FUNCTION, "SCI_stream_seek", reinterpret_cast<uintptr_t>(&RawSeek), 0},
        {PRB_FUNCTION, "SCI_stream_close", reinterpret_cast<uintptr_t>(&RawClose), 0}};
    PRB_register_interface(p, "SCI codec", 2, codec);
    PRB_register_interface(p, "SCI stream", 5, stream);
    return 1;
}

// A decoder that never ends and never gives a whole frame: one byte a call.
s32 DribbleProperty(u32 token, void* out, const void*, void*) {
    if (token != 0) return 0;
    *static_cast<const char**>(out) = "Dribble\0*.DRIB\0";
    return 1;
}
s32 DribbleProcess(void*, void* out, s32 bytes) {
    if (bytes > 0) *static_cast<u8*>(out) = 1;
    return bytes > 0 ? 1 : 0;
}
s32 DribbleMain(HPROVIDER p, s32 up) {
    if (!up) return 1;
    const PRB_INTERFACE_ENTRY codec[] = {
        {PRB_FUNCTION, "PROVIDER_property", reinterpret_cast<uintptr_t>(&DribbleProperty), 0},
        {PRB_ATTRIBUTE, "Input file types", 0, 0x80000007}};
    const PRB_INTERFACE_ENTRY stream[] = {
        {PRB_FUNCTION, "SCI_stream_open", reinterpret_cast<uintptr_t>(&RawOpen), 0},
        {PRB_FUNCTION, "SCI_stream_process", reinterpret_cast<uintptr_t>(&DribbleProcess), 0},
        {PRB_FUNCTION, "SCI_stream_property", reinterpret_cast<uintptr_t>(&RawStreamProperty), 0},
        {PRB_FUNCTION, "SCI_stream_seek", reinterpret_cast<uintptr_t>(&RawSeek), 0},
        {PRB_FUNCTION, "SCI_stream_close", reinterpret_cast<uintptr_t>(&RawClose), 0}};
    PRB_register_interface(p, "SCI codec", 2, codec);
    PRB_register_interface(p, "SCI stream", 5, stream);
    return 1;
}

// Frame i of the test files holds the value Value(i) on both channels.
s16 Value(u32 i) { return s16(3 * s32(i) - 1500); }

class SonderStreamTest : public testing::Test {
protected:
    void SetUp() override {
        Root = fs::temp_directory_path() / ("sonder-stream-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Root);
        fs::create_directories(Root);
        DVDSetRoot(Root.c_str());
        PRB_load_static_provider_library(RawMain, "RawTest");
        Driver = SDR_open_digital_driver(32028, 16, 2, 0);
        std::vector<u8> bytes;
        for (u32 i = 0; i < 1000; ++i) {
            for (int c = 0; c < 2; ++c) {
                bytes.push_back(u8(u16(Value(i)) & 0xFF));
                bytes.push_back(u8(u16(Value(i)) >> 8));
            }
        }
        Write("Music/a.tpcm", bytes);
    }
    void TearDown() override {
        DVDInjectError(DVD_STATE_END);
        SDR_close_digital_driver(Driver);
        fs::remove_all(Root);
    }
    void Write(const std::string& path, const std::vector<u8>& bytes) {
        fs::create_directories((Root / path).parent_path());
        std::ofstream(Root / path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The left channel of frames mixed in passes of at most pass frames.
    std::vector<s16> Left(u32 frames, u32 pass = 100) {
        std::vector<s16> left;
        for (u32 done = 0; done < frames;) {
            const u32 n = std::min(pass, frames - done);
            std::vector<s16> out(size_t(n) * 2);
            SDR_mix(Driver, out.data(), n);
            for (u32 i = 0; i < n; ++i) {
                EXPECT_EQ(out[2 * i], out[2 * i + 1]);
                left.push_back(out[2 * i]);
            }
            done += n;
        }
        return left;
    }
    static std::vector<s16> Values(u32 from, u32 to) {
        std::vector<s16> v;
        for (u32 i = from; i < to; ++i) v.push_back(Value(i));
        return v;
    }
    static std::vector<s16> Cat(std::vector<std::vector<s16>> parts) {
        std::vector<s16> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    fs::path Root;
    HDIGDRIVER Driver = nullptr;
};

TEST_F(SonderStreamTest, PlaysTheFileThroughASmallBufferThenIsDone) {
    // 1,024 bytes: 256 frames at a time, so the window refills in mid-pass.
    HSTREAM s = SDR_open_stream(Driver, "Music/a.TPCM", 1024);
    ASSERT_NE(s, nullptr) << SDR_last_error();
    EXPECT_EQ(s->capacityFrames, 256u);
    EXPECT_EQ(SDR_stream_status(s), 2);
    SDR_start_stream(s);
    EXPECT_EQ(SDR_stream_status(s), 4);
    EXPECT_EQ(Left(1010, 300), Cat({Values(0, 1000), std::vector<s16>(10, 0)}));
    EXPECT_EQ(SDR_stream_status(s), 2);
    EXPECT_EQ(SDR_stream_error(s), 0);
    SDR_close_stream(s);
}

TEST_F(SonderStreamTest, BufferSizeZeroTakesPreference50) {
    const s32 before = SDR_set_preference(SDR_STREAM_BUFFER_PREFERENCE, 4000);
    HSTREAM s = SDR_open_stream(Driver, "Music/a.TPCM", 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->capacityFrames, 1000u);
    SDR_close_stream(s);
    SDR_set_preference(SDR_STREAM_BUFFER_PREFERENCE, before);
}

TEST_F(SonderStreamTest, VolumeAndPauseActOnTheStreamsSample) {
    HSTREAM s = SDR_open_stream(Driver, "Music/a.TPCM", 4096);
    ASSERT_NE(s, nullptr);
    SDR_set_sample_volume_levels(SDR_stream_sample_handle(s), 0.5f, 0.5f);
    SDR_start_stream(s);
    EXPECT_EQ(Left(2), (std::vector<s16>{-750, -749}));  // -1500/2, -1497/2 rounded down
    SDR_pause_stream(s, 1);
    EXPECT_EQ(SDR_stream_status(s), 8);
    // The pause's fade: 160 frames falling to silence, the stream read on.
    const auto fade = Left(161);
    EXPECT_EQ(fade[0], -742);  // -1494/2 x 159/160
    EXPECT_EQ(fade[159], 0);
    EXPECT_EQ(fade[160], 0);
    SDR_pause_stream(s, 0);
    EXPECT_EQ(SDR_stream_status(s), 4);
    EXPECT_EQ(Left(1), (std::vector<s16>{-3}));  // frame 162: -1014/2 x 1/160
    SDR_close_stream(s);
}

TEST_F(SonderStreamTest, LoopBlocksInMillisecondsAndPositions) {
    struct Case {
        s32 position, loopStart, loopEnd, count;
        u32 frames;
        std::vector<s16> expected;
    } cases[] = {
        // 1 ms is frame 32, 2 ms frame 64: the block plays twice, then the stream ends.
        {0, 1, 2, 2, 100, Cat({Values(0, 64), Values(32, 64), std::vector<s16>(4, 0)})},
        // The whole file for ever: it decodes again from the top.
        {0, 0, -1, 0, 2100, Cat({Values(0, 1000), Values(0, 1000), Values(0, 100)})},
        // Starting 30 ms in (frame 960).
        {30, 0, -1, 1, 45, Cat({Values(960, 1000), std::vector<s16>(5, 0)})},
    };
    for (const Case& c : cases) {
        HSTREAM s = SDR_open_stream(Driver, "Music/a.TPCM", 1024);
        ASSERT_NE(s, nullptr);
        SDR_set_stream_loop_block(s, c.loopStart, c.loopEnd);
        SDR_set_stream_loop_count(s, c.count);
        SDR_set_stream_position(s, c.position);
        SDR_start_stream(s);
        EXPECT_EQ(Left(c.frames, 64), c.expected) << c.position << " " << c.loopStart << " " << c.count;
        SDR_close_stream(s);
    }
}

TEST_F(SonderStreamTest, PositionMovesAPlayingStreamBothWays) {
    HSTREAM s = SDR_open_stream(Driver, "Music/a.TPCM", 1024);
    ASSERT_NE(s, nullptr);
    SDR_start_stream(s);
    EXPECT_EQ(Left(400), Values(0, 400));
    EXPECT_EQ(SDR_stream_position(s), 12);  // frame 400: 12.49 ms
    SDR_set_stream_position(s, 3);          // frame 96, behind the window
    EXPECT_EQ(Left(4), Values(96, 100));
    SDR_set_stream_position(s, 28);  // frame 896, ahead
    EXPECT_EQ(Left(4), Values(896, 900));
    EXPECT_EQ(SDR_stream_position(s), 28);
    SDR_close_stream(s);
}

TEST_F(SonderStreamTest, AFailedReadSetsTheErrorAndEndsTheStream) {
    HSTREAM s = SDR_open_stream(Driver, "Music/a.TPCM", 1024);
    ASSERT_NE(s, nullptr);
    SDR_start_stream(s);
    EXPECT_EQ(Left(200), Values(0, 200));
    DVDInjectError(DVD_STATE_FATAL_ERROR);
    // The window held frames 0-255; reading past frame 255 fails, and the
    // stream ends on the last frame it could pair with a next one.
    EXPECT_EQ(Left(200), Cat({Values(200, 255), std::vector<s16>(145, 0)}));
    EXPECT_EQ(SDR_stream_status(s), 2);
    EXPECT_EQ(SDR_stream_error(s), 1);
    SDR_start_stream(s);  // an errored stream stays ended
    EXPECT_EQ(SDR_stream_status(s), 2);
    SDR_close_stream(s);
}

TEST_F(SonderStreamTest, OpenFailuresLeaveTheReason) {
    EXPECT_EQ(SDR_open_stream(Driver, "Music/a.unknown", 0), nullptr);
    EXPECT_STREQ(SDR_last_error(), "No decoder for the stream's file type");
    EXPECT_EQ(SDR_open_stream(Driver, "Music/missing.TPCM", 0), nullptr);
    EXPECT_STREQ(SDR_last_error(), "Stream file could not be opened");
    // A sub-file name opens its byte range: frames 10 to 19.
    HSTREAM s = SDR_open_stream(Driver, "*Music/a.tpcm*40*40.TPCM", 0);
    ASSERT_NE(s, nullptr);
    SDR_start_stream(s);
    EXPECT_EQ(Left(12), Cat({Values(10, 20), {0, 0}}));
    SDR_close_stream(s);
}

TEST_F(SonderStreamTest, ADecoderGivingNoWholeFrameEndsTheStream) {
    PRB_load_static_provider_library(DribbleMain, "Dribble");
    Write("d.drib", {0, 0, 0, 0});
    HSTREAM s = SDR_open_stream(Driver, "d.drib", 0);
    ASSERT_NE(s, nullptr);
    SDR_start_stream(s);
    EXPECT_EQ(Left(2), (std::vector<s16>{0, 0}));
    EXPECT_EQ(SDR_stream_status(s), 2);
    SDR_close_stream(s);
}

TEST_F(SonderStreamTest, FileReadGivesTheSizeWordThenTheBytes) {
    Write("f.bin", {1, 2, 3, 4, 5});
    struct Case {
        s32 max;
        std::vector<u8> expected;
    } cases[] = {{-1, {5, 0, 0, 0, 1, 2, 3, 4, 5}}, {3, {3, 0, 0, 0, 1, 2, 3}}, {0, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        auto* block = static_cast<u8*>(SDR_file_read("f.bin", c.max));
        ASSERT_NE(block, nullptr) << c.max;
        EXPECT_EQ(std::vector<u8>(block, block + c.expected.size()), c.expected) << c.max;
        SDR_mem_free_lock(block);
    }
    EXPECT_EQ(SDR_file_read("none.bin", -1), nullptr);
    DVDInjectError(DVD_STATE_FATAL_ERROR);
    EXPECT_EQ(SDR_file_read("f.bin", -1), nullptr);
}

// The DSP library's gain ramp, on a sample of constant 1000.
class SonderRampTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(PRB_load_static_provider_library(DSP_PRB_Main, "DSP"), PRB_NO_PROVIDER);
        Driver = SDR_open_digital_driver(32028, 16, 2, 0);
        for (int i = 0; i < 200 * 2; ++i) {
            Bytes.push_back(0xE8);  // 1000
            Bytes.push_back(0x03);
        }
        Sample = SDR_allocate_sample_handle(Driver);
        SDR_init_sample(Sample, 3);
        SDR_set_sample_address(Sample, Bytes.data(), u32(Bytes.size()));
        ASSERT_EQ(SDR_find_filter("DSP", &Dsp), 1);
        SDR_set_sample_processor(Sample, 1, Dsp);
    }
    void TearDown() override {
        SDR_release_sample_handle(Sample);
        SDR_close_digital_driver(Driver);
    }
    void Set(const char* name, f32 value) { SDR_sample_stage_property(Sample, 1, name, -1, nullptr, &value, nullptr); }
    std::vector<s16> Left(u32 frames) {
        std::vector<s16> out(size_t(frames) * 2);
        SDR_mix(Driver, out.data(), frames);
        std::vector<s16> left;
        for (u32 i = 0; i < frames; ++i) left.push_back(out[2 * i]);
        return left;
    }
    HDIGDRIVER Driver = nullptr;
    HSAMPLE Sample = nullptr;
    HPROVIDER Dsp = PRB_NO_PROVIDER;
    std::vector<u8> Bytes;
};

// A preset names what it likes: a stage keeps the values of its first names
// only (a bank's preset of 1,000 names made 1,000 kept values a sample), while
// its filter hears every value, a name past the first ones included.
TEST_F(SonderRampTest, AStageKeepsItsFirstNamesAndItsFilterHearsEveryValue) {
    for (int i = 0; i < 1000; ++i) Set(("Unknown " + std::to_string(i)).c_str(), 1.0f);
    Set("Target", 0.0f);
    Set("Ms", 1.0f);
    Set("End at silence", 1.0f);
    EXPECT_EQ(Sample->stageProperties[1].size(), size_t(SDR_STAGE_NAMES_KEPT));
    f32 kept = -1.0f, past = -1.0f;
    SDR_sample_stage_property(Sample, 1, "Unknown 3", -1, nullptr, nullptr, &kept);
    SDR_sample_stage_property(Sample, 1, "Unknown 999", -1, nullptr, nullptr, &past);
    EXPECT_EQ(kept, 1.0f);
    EXPECT_EQ(past, 0.0f);
    SDR_start_sample(Sample);
    const auto left = Left(40);
    EXPECT_EQ(left[1], 968);
    EXPECT_EQ(left[39], 0);
}

TEST_F(SonderRampTest, FadeOutOverOneMillisecondEndsAtSilence) {
    Set("Target", 0.0f);
    Set("Ms", 1.0f);  // 32 frames, the level falling by 1/32 each
    Set("End at silence", 1.0f);
    SDR_start_sample(Sample);
    const auto left = Left(40);
    for (u32 i = 0; i < 40; ++i) {
        const s16 expected = i < 32 ? s16(1000 * (32 - i) / 32) : 0;
        ASSERT_EQ(left[i], expected) << i;
    }
    EXPECT_EQ(left[1], 968);
    EXPECT_EQ(left[31], 31);
    EXPECT_EQ(SDR_sample_status(Sample), 2);
    EXPECT_FLOAT_EQ(SDR_sample_output_level(Sample), 1000.0f / 32768.0f);
}

TEST_F(SonderRampTest, WithoutEndAtSilenceTheSampleGoesOnSilentAndCanFadeBackIn) {
    Set("Ms", 0.0f);
    Set("Target", 0.0f);  // at once
    SDR_start_sample(Sample);
    EXPECT_EQ(Left(3), (std::vector<s16>{0, 0, 0}));
    EXPECT_EQ(SDR_sample_status(Sample), 4);
    EXPECT_FLOAT_EQ(SDR_sample_output_level(Sample), 0.0f);
    Set("Ms", 0.5f);  // 16 frames back to half level
    Set("Target", 0.5f);
    const auto left = Left(20);
    for (u32 i = 0; i < 20; ++i) {
        const s16 expected = i < 16 ? s16(1000 * i / 32) : 500;
        ASSERT_EQ(left[i], expected) << i;
    }
    // Another stage filter taken out leaves the sound whole again.
    SDR_set_sample_processor(Sample, 1, PRB_NO_PROVIDER);
    EXPECT_EQ(Left(1), (std::vector<s16>{1000}));
}

// A song's pending sample gets "down at once", then "up in 1 ms" before it is
// ever mixed: the second preset ramps from the first one's silence, so the
// song fades in from 0 (it used to start at full level, the first preset
// lost). Each name given twice begins the waiting ramp: either order works.
TEST_F(SonderRampTest, TwoPresetsBeforeTheFirstFrameActInTurn) {
    const std::vector<std::vector<std::pair<const char*, f32>>> orders = {
        {{"Target", 0.0f}, {"Ms", 0.0f}, {"Target", 1.0f}, {"Ms", 1.0f}},
        {{"Ms", 0.0f}, {"Target", 0.0f}, {"Ms", 1.0f}, {"Target", 1.0f}},
    };
    for (const auto& order : orders) {
        SDR_set_sample_processor(Sample, 1, PRB_NO_PROVIDER);
        SDR_set_sample_processor(Sample, 1, Dsp);
        for (const auto& [name, value] : order) Set(name, value);
        SDR_start_sample(Sample);
        const auto left = Left(34);
        for (u32 i = 0; i < 34; ++i) {
            const s16 expected = i < 32 ? s16(1000 * i / 32) : 1000;  // 1 ms: 32 frames up
            ASSERT_EQ(left[i], expected) << order[0].first << " first, frame " << i;
        }
    }
}

}  // namespace
