// Video playback over the player on a disc of our own: the clock (50 frames
// in 2 s at 25 fps), read errors (closed at once, reopened at the key frame
// before the failed one, or without seeking at frame 0), volumes and muting
// heard at the audio output, files that do not open, and the picture drawn
// as one quad.
#include "game/video/VornVideo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "game/console/DvdStatusMonitor.h"
#include "game/video/VornTextures.h"
#include "platform/audio/AudioHost.h"
#include "platform/audio/AudioWav.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GXHost.h"
#include "platform/os/OSTime.h"
#include "platform/vorn/VornContainer.h"
#include "platform/vorn/VornJpeg.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/support/TestFolder.h"

namespace {

constexpr OSTime kVideoTestFrame = OS_TIMER_CLOCK / 60;

// The disc-error screen a failed reopen enters: the disc comes back at its
// first frame, so the screen's probe read completes and it returns.
void VornTestDiscBackAtOnce(unsigned, unsigned frame) {
    if (frame == 0) DVDInjectError(DVD_STATE_END);
}
constexpr s16 kVideoTestSample = 16000;

// The player's memory through the game's hooks, counted; blocks of
// gVornRefuseBytes are refused (0: none).
u32 gVornRefuseBytes = 0;
int gVornLiveBlocks = 0;
void* VornCountingAlloc(u32 bytes) {
    if (gVornRefuseBytes != 0 && bytes == gVornRefuseBytes) return nullptr;
    void* block = VornAlloc(bytes);
    if (block != nullptr) ++gVornLiveBlocks;
    return block;
}
void VornCountingFree(void* block) {
    if (block != nullptr) --gVornLiveBlocks;
    VornFree(block);
}

// frames flat pictures of side x side (frame i's red is 255 - 4i), a key
// every 10, and a constant sound of kVideoTestSample when sound is asked.
std::vector<u8> MakeVideo(u32 frames, u32 side, bool sound) {
    std::vector<std::vector<u8>> pictures;
    std::vector<u8> rgb(size_t(side) * side * 3);
    for (u32 f = 0; f < frames; ++f) {
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = u8(255 - 4 * (f % 60));
            rgb[i + 1] = 0;
            rgb[i + 2] = 0;
        }
        pictures.emplace_back();
        EXPECT_TRUE(VornJpegEncode(rgb.data(), side, side, 85, pictures.back()));
    }
    std::vector<s16> stereo;
    if (sound) stereo.assign(size_t(frames) * VORN_AUDIO_RATE / 25 * 2, kVideoTestSample);
    std::vector<u8> out;
    std::string why;
    EXPECT_TRUE(VornWrite(side, side, 25, 1, 10, pictures, stereo, out, why)) << why;
    return out;
}

class VornVideoTest : public devicetest::OrthoScreenTest {
protected:
    void SetUp() override {
        OrthoScreenTest::SetUp();
        previousRoot = DVDGetRoot();
        const std::filesystem::path probe = folder.Path(DvdStatusMonitor::DUMMY_FILE);
        std::filesystem::create_directories(probe.parent_path());
        std::ofstream(probe, std::ios::binary) << std::string(64, 'p');
        DVDSetRoot(folder.Root().c_str());
        previousAlloc = VornGetAlloc();
        previousFree = VornGetFree();
        gVornRefuseBytes = 0;
        gVornLiveBlocks = 0;
        VornVideo::Initialize();
        ASSERT_EQ(1, VornVideo::UseDefaultSound(0));
        AudioHostReset();
    }
    void TearDown() override {
        DvdStatusMonitor::HostSetFrameHook(nullptr);
        DVDInjectError(DVD_STATE_END);
        DVDInjectSpinUp(0);
        AudioHostReset();
        VornSetMemory(previousAlloc, previousFree);
        gVornRefuseBytes = 0;
        DVDSetRoot(previousRoot.c_str());
        OrthoScreenTest::TearDown();
    }
    void Write(const std::string& name, const std::vector<u8>& bytes) {
        std::ofstream(folder.Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 std::streamsize(bytes.size()));
    }
    // One game frame: the update, every read it queued landed, then 1/60 s.
    static void Step(VornVideo& video) {
        video.Update(1.0f / 60.0f);
        DVDWaitIdle();
        OSAdvanceVirtualTime(kVideoTestFrame);
    }
    // The next ms milliseconds of the audio output (left channel).
    std::vector<s16> Listen(u32 ms) {
        const std::string path = folder.Path("out.wav");
        EXPECT_TRUE(AudioHostStart(path.c_str()));
        AudioHostStep(ms);
        AudioHostFinish();
        std::ifstream in(path, std::ios::binary);
        std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SDR_WAV_INFO info{};
        EXPECT_EQ(1, SDR_wav_parse(bytes.data(), u32(bytes.size()), &info));
        std::vector<s16> left;
        for (u32 i = 0; i < info.frames; ++i) left.push_back(s16(info.samples[4 * i] | info.samples[4 * i + 1] << 8));
        return left;
    }

    TestFolder folder{"vornvideo"};
    std::string previousRoot;
    VornMemAlloc previousAlloc = nullptr;
    VornMemFree previousFree = nullptr;
};

TEST_F(VornVideoTest, PlaysFiftyFramesInTwoSecondsAtTwentyFive) {
    Write("v.vrn", MakeVideo(50, 16, false));
    VornVideo video;
    ASSERT_TRUE(video.Open("v.vrn", false));
    EXPECT_EQ(16, video.GetVideoSize().x);
    EXPECT_EQ(16, video.GetVideoSize().y);
    EXPECT_EQ(25, video.GetFps());
    // Frame n is due at n x 2.4 frames of 1/60 s: the last (49) at the 118th after the first.
    int updates = 0;
    while (!video.IsFinished() && updates < 200) {
        Step(video);
        ++updates;
        if (updates == 3 || updates == 4) {
            // Frame 0 at the first update, frame 1 due 2.4 updates later: at the fourth.
            EXPECT_EQ(u32(updates - 2), video.GetHandle()->LastFrameNum);
        }
    }
    EXPECT_EQ(119, updates);
    EXPECT_EQ(50u, video.GetHandle()->LastFrameNum);
    // Finished stays finished; a restart plays from frame 0 again.
    Step(video);
    EXPECT_TRUE(video.IsFinished());
    video.Restart();
    EXPECT_FALSE(video.IsFinished());
    Step(video);
    EXPECT_EQ(1u, video.GetHandle()->LastFrameNum);
}

TEST_F(VornVideoTest, AReadErrorAtFrame25WithKeysEvery10ResumesAt20) {
    Write("v.vrn", MakeVideo(50, 16, true));
    VornVideo video;
    ASSERT_TRUE(video.Open("v.vrn", true));
    while (video.GetHandle()->LastFrameNum < 24) Step(video);  // frame 23 shown, 24 read ahead
    DVDInjectError(DVD_STATE_NO_DISK);
    for (int i = 0; i < 3 && !video.IsInErrorState(); ++i) Step(video);
    ASSERT_TRUE(video.IsInErrorState());
    EXPECT_EQ(nullptr, video.GetHandle());
    EXPECT_FALSE(video.IsFinished());
    EXPECT_EQ(0.0f, video.GetVolume());
    // Still no disc: every update tries again and stays broken. The failed
    // reopen enters the disc-error screen (its probe file is on the test's disc).
    DvdStatusMonitor::HostSetFrameHook(&VornTestDiscBackAtOnce);
    testing::internal::CaptureStdout();
    Step(video);
    DvdStatusMonitor::HostSetFrameHook(nullptr);
    EXPECT_TRUE(video.IsInErrorState());
    DVDInjectError(DVD_STATE_END);
    VornVideo::MuteAllAudio(true);  // the reopened video comes back at full volume all the same
    Step(video);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ("Reopening Vorn File 'v.vrn' after error\nReopening Vorn File 'v.vrn' after error\n", said);
    ASSERT_FALSE(video.IsInErrorState());
    ASSERT_NE(nullptr, video.GetHandle());
    // Frame 20 was the first decoded after the reopen.
    EXPECT_EQ(21u, video.GetHandle()->LastFrameNum);
    EXPECT_EQ(1.0f, video.GetVolume());
    const std::vector<s16> heard = Listen(2);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(kVideoTestSample, heard.back());
}

TEST_F(VornVideoTest, AReadErrorAtFrame0ReopensWithoutSeeking) {
    Write("v.vrn", MakeVideo(50, 16, false));
    VornVideo video;
    ASSERT_TRUE(video.Open("v.vrn", false));
    for (int i = 0; i < 10; ++i) Step(video);
    // Frame 0's read held by a spinning drive, then failing.
    DVDInjectSpinUp(1);
    video.Restart();
    DVDInjectError(DVD_STATE_WRONG_DISK);
    DVDInjectSpinUp(0);
    Step(video);
    ASSERT_TRUE(video.IsInErrorState());
    DVDInjectError(DVD_STATE_END);
    testing::internal::CaptureStdout();
    Step(video);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(video.IsInErrorState());
    // Seeking to the key before frame "-1" would have landed on 40.
    EXPECT_EQ(1u, video.GetHandle()->LastFrameNum);
}

// The disc comes back at the first frame of the disc-error screen that a
// failed reopen enters; from then on the schedule's later steps are gone.
bool gVornDiscBack = false;
void VornTestDiscBackForGood(unsigned, unsigned frame) {
    if (frame != 0) return;
    DVDInjectError(DVD_STATE_END);
    DVDInjectSpinUp(0);
    gVornDiscBack = true;
}

// As the logos and the credits play a video: restarted at the first update
// and whenever it has finished. A disc error of each kind begins before any
// update of two laps, lasts one or three updates and is followed by none or
// two updates of the disc spinning up: each time the video goes on (from
// where the error met it, or from its start) and finishes both laps.
TEST_F(VornVideoTest, ADiscErrorAtAnyUpdateEndsWithTheVideoGoingOn) {
    Write("v.vrn", MakeVideo(20, 16, true));  // 48 updates a lap
    DvdStatusMonitor::HostSetFrameHook(&VornTestDiscBackForGood);
    // Each case's laps, and the updates they took (at most 400).
    auto play = [](s32 state, int begin, int errorUpdates, int spinUpdates, int& updates) {
        gVornDiscBack = false;
        VornVideo video;
        if (!video.Open("v.vrn", true)) return -1;
        testing::internal::CaptureStdout();  // each reopen says so
        int laps = 0;
        for (updates = 0; updates < 400; ++updates) {
            if (!gVornDiscBack) {
                if (updates == begin) {
                    DVDInjectSpinUp(0);
                    DVDInjectError(state);
                }
                if (updates == begin + errorUpdates) {
                    DVDInjectSpinUp(1);
                    DVDInjectError(DVD_STATE_END);
                }
                if (updates == begin + errorUpdates + spinUpdates) DVDInjectSpinUp(0);
            }
            if (updates == 0 || video.IsFinished()) {
                if (laps == 2) break;
                video.Restart();
                ++laps;
            }
            Step(video);
        }
        testing::internal::GetCapturedStdout();
        DVDInjectError(DVD_STATE_END);
        DVDInjectSpinUp(0);
        return laps;
    };
    for (s32 state : {DVD_STATE_NO_DISK, DVD_STATE_RETRY}) {
        for (int errorUpdates : {1, 3}) {
            for (int spinUpdates : {0, 2}) {
                for (int begin = 0; begin < 100 && !HasFailure(); ++begin) {
                    int updates = 0;
                    const int laps = play(state, begin, errorUpdates, spinUpdates, updates);
                    EXPECT_TRUE(laps == 2 && updates < 400)
                        << "state " << state << " from update " << begin << ", " << errorUpdates
                        << " updates, spinning up " << spinUpdates << ": " << laps << " laps begun, the video stood still";
                }
            }
        }
    }
}

TEST_F(VornVideoTest, VolumesAreLimitedAndHeard) {
    Write("v.vrn", MakeVideo(20, 16, true));
    VornVideo video;
    ASSERT_TRUE(video.Open("v.vrn", true));
    Step(video);  // playing from here
    struct Row {
        float set, stored;
        s16 heard;
    };
    const Row rows[] = {
        {1.5f, 1.0f, kVideoTestSample},
        {-0.2f, 0.0f, 0},
        {0.5f, 0.5f, kVideoTestSample / 2},
        {0.25f, 0.25f, kVideoTestSample / 4},
        {std::nanf(""), 0.0f, 0},
    };
    for (const Row& row : rows) {
        video.SetVolume(row.set);
        EXPECT_EQ(row.stored, video.GetVolume()) << row.set;
        const std::vector<s16> heard = Listen(1);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(row.heard, heard.back()) << row.set;
    }
    // Muting every open video, and back; sound switched off is silent too.
    video.SetVolume(1.0f);
    VornVideo::MuteAllAudio(true);
    EXPECT_EQ(0.0f, video.GetVolume());
    EXPECT_EQ(0, Listen(1).back());
    VornVideo::MuteAllAudio(false);
    EXPECT_EQ(kVideoTestSample, Listen(1).back());
    video.SetSoundEnabled(false);
    EXPECT_EQ(0, Listen(1).back());
    video.Close();
    EXPECT_EQ(0, Listen(1).back());
}

TEST_F(VornVideoTest, VolumeIsKeptOnlyForAVideoWithSound) {
    Write("v.vrn", MakeVideo(5, 16, true));
    VornVideo video;
    ASSERT_TRUE(video.Open("v.vrn", false));
    video.SetVolume(0.5f);
    EXPECT_EQ(1.0f, video.GetVolume());
    video.SetSoundEnabled(true);  // opened without: stays silent
    Step(video);
    EXPECT_EQ(0, Listen(1).back());
}

TEST_F(VornVideoTest, FilesThatDoNotOpen) {
    std::vector<u8> bad = MakeVideo(2, 16, false);
    bad[0] = 'X';
    Write("bad.vrn", bad);
    std::vector<u8> cut = MakeVideo(2, 16, false);
    cut.resize(cut.size() - 10);
    Write("cut.vrn", cut);
    for (const char* path : {"missing.vrn", "bad.vrn", "cut.vrn"}) {
        VornVideo video;
        EXPECT_FALSE(video.Open(path, true)) << path;
        EXPECT_EQ(0, video.GetVideoSize().x) << path;
        EXPECT_EQ(0, video.GetVideoSize().y) << path;
        EXPECT_EQ(0, video.GetFps()) << path;
        EXPECT_FALSE(video.IsInErrorState()) << path;
        // Without a video there is nothing left to play: waiting callers go on.
        EXPECT_TRUE(video.IsFinished()) << path;
        Step(video);
        video.Render(0.0f, 0.0f, 1.0f, 1.0f);
    }
}

// The file holds a frame that reaches its 200 MB end (a sparse tail): the
// player's two read slots of that size are more than the heaps can give, so
// the video is refused as one that cannot be opened, and nothing is kept.
TEST_F(VornVideoTest, AFrameTheHeapsCannotHoldRefusesTheVideo) {
    std::vector<u8> file = MakeVideo(2, 16, false);
    constexpr u32 kEnd = 200u << 20;
    // Frame 1's entry (offset, size) is at 40.
    const u32 offset = u32(file[40]) | u32(file[41]) << 8 | u32(file[42]) << 16 | u32(file[43]) << 24;
    const u32 size = kEnd - offset;
    for (int i = 0; i < 4; ++i) file[44 + i] = u8(size >> (8 * i));
    Write("huge.vrn", file);
    std::filesystem::resize_file(folder.Path("huge.vrn"), kEnd);
    VornSetMemory(&VornCountingAlloc, &VornCountingFree);
    VornVideo video;
    EXPECT_FALSE(video.Open("huge.vrn", false));
    EXPECT_EQ(nullptr, video.GetHandle());
    EXPECT_EQ(0, gVornLiveBlocks);
    EXPECT_TRUE(video.IsFinished());
}

// The planes of a 37 x 37 video are 1369 bytes, a size the player's own
// blocks (multiples of 32) never have: refusing it fails only the textures.
TEST_F(VornVideoTest, FrameTexturesThatCannotBeMadeCloseTheVideoAgain) {
    Write("v.vrn", MakeVideo(3, 37, false));
    VornSetMemory(&VornCountingAlloc, &VornCountingFree);
    gVornRefuseBytes = 37 * 37;
    VornVideo video;
    EXPECT_FALSE(video.Open("v.vrn", false));
    EXPECT_EQ(nullptr, video.GetHandle());
    EXPECT_EQ(0, gVornLiveBlocks) << "the player's handle was left open";
    EXPECT_EQ(0, video.GetVideoSize().x);
    EXPECT_FALSE(video.IsInErrorState());
    gVornRefuseBytes = 0;
    ASSERT_TRUE(video.Open("v.vrn", false));
    EXPECT_GT(gVornLiveBlocks, 0);
    video.Close();
    EXPECT_EQ(0, gVornLiveBlocks);
}

TEST_F(VornVideoTest, OpeningAnOpenVideoReplacesIt) {
    Write("a.vrn", MakeVideo(5, 16, false));
    Write("b.vrn", MakeVideo(5, 32, false));
    VornSetMemory(&VornCountingAlloc, &VornCountingFree);
    VornVideo video;
    ASSERT_TRUE(video.Open("a.vrn", false));
    Step(video);
    ASSERT_TRUE(video.Open("b.vrn", false));
    EXPECT_EQ(32, video.GetVideoSize().x);
    Step(video);
    EXPECT_EQ(1u, video.GetHandle()->LastFrameNum);
    video.Render(0.0f, 0.0f, 1.0f, 1.0f);
    video.Close();
    EXPECT_EQ(0, gVornLiveBlocks) << "the first video's handle or planes were lost";
}

TEST_F(VornVideoTest, DrawsTheDecodedFrameAsOneScaledQuad) {
    Write("v.vrn", MakeVideo(3, 16, false));
    VornVideo video;
    ASSERT_TRUE(video.Open("v.vrn", false));
    Step(video);
    RenderStatesCacheBase::states[0].appliedValue = 7;
    video.Render(32.0f, 16.0f, 4.0f, 2.0f);  // 64 x 32 at (32, 16)
    EXPECT_EQ(-1, RenderStatesCacheBase::states[0].appliedValue);  // every cached state goes out again
    const GXColor inside = GXHostReadEfbColor(60, 30);
    EXPECT_NEAR(254, inside.r, 3);
    EXPECT_NEAR(0, inside.g, 3);
    EXPECT_NEAR(0, inside.b, 3);
    for (const auto& outside : {std::pair<u32, u32>{31, 30}, {96, 30}, {60, 15}, {60, 48}}) {
        const GXColor c = GXHostReadEfbColor(outside.first, outside.second);
        EXPECT_EQ(0, c.r) << outside.first << "," << outside.second;
    }
}

TEST(VornTexturesTest, PlanesBecomeTiledRGBA8) {
    // 5 x 2 planes with pitch 8: pixel (4, 1) lands in the second tile, row 1, column 0.
    u8 y[16] = {}, cb[16], cr[16];
    std::fill(std::begin(cb), std::end(cb), 128);
    std::fill(std::begin(cr), std::end(cr), 128);
    y[8 + 4] = 76;
    cb[8 + 4] = 85;
    cr[8 + 4] = 255;
    y[0] = 200;
    VORNFRAMEBUFFERS b{5, 2, 8, y, cb, cr, 0};
    std::vector<u8> texels(2 * 64, 0xEE);
    ConvertVornPlanes(b, texels.data());
    // Tile 1, texel 4 (row 1, column 0): alpha-red at 64 + 8, green-blue at 64 + 32 + 8.
    EXPECT_EQ(255, texels[64 + 8]);
    EXPECT_EQ(254, texels[64 + 9]);
    EXPECT_EQ(0, texels[64 + 40]);
    EXPECT_EQ(0, texels[64 + 41]);
    // Tile 0, texel 0: grey 200.
    EXPECT_EQ((std::vector<u8>{255, 200}), std::vector<u8>(texels.begin(), texels.begin() + 2));
    EXPECT_EQ((std::vector<u8>{200, 200}), std::vector<u8>(texels.begin() + 32, texels.begin() + 34));
    // Texels past the picture's edge are left alone.
    EXPECT_EQ(0xEE, texels[64 + 2]);

    // The same tiles with each row's texels beside them (r | g << 8 | b << 16 | a << 24).
    std::vector<u8> again(2 * 64, 0xEE);
    std::vector<u32> rows(10, 0);
    ConvertVornPlanes(b, again.data(), rows.data());
    EXPECT_EQ(texels, again);
    EXPECT_EQ(0xFFC8C8C8u, rows[0]);
    EXPECT_EQ(0xFF0000FEu, rows[5 + 4]);
}

}  // namespace
