// The player's calls on files of our own on the disc: refusals with their
// reason, the clock (due, waiting, late frames), the key frame search, a
// drive error setting the read-error flag, and frame buffers of another size
// left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dvd/DVD.h"
#include "platform/os/OSTime.h"
#include "platform/vorn/Vorn.h"
#include "platform/vorn/VornContainer.h"
#include "platform/vorn/VornJpeg.h"
#include "tests/support/TestFolder.h"

namespace {

constexpr OSTime kVornTestMs = OS_TIMER_CLOCK / 1000;

class VornPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        OSSetVirtualTime(true);
        previousRoot = DVDGetRoot();
        DVDSetRoot(folder.Root().c_str());
        std::vector<u8> rgb(8 * 8 * 3, 100);
        std::vector<std::vector<u8>> pictures(frames);
        for (auto& picture : pictures) ASSERT_TRUE(VornJpegEncode(rgb.data(), 8, 8, 85, picture));
        ASSERT_TRUE(VornWrite(8, 8, 25, 1, 10, pictures, {}, file, why)) << why;
        Write("v.vrn", file);
    }
    void TearDown() override {
        DVDInjectError(DVD_STATE_END);
        DVDSetRoot(previousRoot.c_str());
        OSSetVirtualTime(false);
    }
    void Write(const std::string& name, const std::vector<u8>& bytes) {
        std::ofstream(folder.Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 std::streamsize(bytes.size()));
    }
    // Full-size planes registered with the handle.
    void Register(HVORN h) {
        VornGetFrameBuffersInfo(h, &buffers);
        buffers.Y = y;
        buffers.Cb = cb;
        buffers.Cr = cr;
        VornRegisterFrameBuffers(h, &buffers);
    }

    const u32 frames = 25;
    TestFolder folder{"vornplayer"};
    std::string previousRoot, why;
    std::vector<u8> file;
    VORNFRAMEBUFFERS buffers{};
    u8 y[64] = {}, cb[64] = {}, cr[64] = {};
};

TEST_F(VornPlayerTest, RefusalsSayWhy) {
    EXPECT_EQ(nullptr, VornOpen("missing.vrn", 0));
    EXPECT_NE(std::string::npos, std::string(VornGetError()).find("missing.vrn")) << VornGetError();
    std::vector<u8> zero = file;
    zero[16] = 0;  // divisor
    Write("zero.vrn", zero);
    EXPECT_EQ(nullptr, VornOpen("zero.vrn", 0));
    EXPECT_NE(std::string::npos, std::string(VornGetError()).find("zero field")) << VornGetError();
    std::vector<u8> cut(file.begin(), file.begin() + 40);
    Write("cut.vrn", cut);
    EXPECT_EQ(nullptr, VornOpen("cut.vrn", 0));
    // Sizes within 31 bytes of 4 GB, in a sparse file of 0xFFFFFFFF bytes
    // that holds them: tables of 32 + 0x1FFFFFF8 x 8 + 4 = 0xFFFFFFE4 bytes,
    // or a frame of 0xFFFFFFE0 bytes from offset 31, would round up to a
    // block of nothing.
    struct Huge {
        const char* name;
        u32 frames, frameOffset, frameSize;
    };
    const Huge huge[] = {{"tables.vrn", 0x1FFFFFF8, 0, 0}, {"frame.vrn", 1, 31, 0xFFFFFFE0}};
    for (const Huge& row : huge) {
        std::vector<u8> big(file.begin(), file.begin() + 44);
        auto put = [&](size_t at, u32 v) {
            for (int i = 0; i < 4; ++i) big[at + i] = u8(v >> (8 * i));
        };
        put(8, row.frames);
        put(20, 1);  // keys
        if (row.frameSize != 0) {
            put(32, row.frameOffset);
            put(36, row.frameSize);
            put(40, 0);  // the key
        }
        Write(row.name, big);
        std::filesystem::resize_file(folder.Path(row.name), 0xFFFFFFFFu);
        EXPECT_EQ(nullptr, VornOpen(row.name, 0)) << row.name;
        EXPECT_NE(std::string::npos, std::string(VornGetError()).find("too large")) << VornGetError();
        std::filesystem::remove(folder.Path(row.name));
    }
    HVORN h = VornOpen("v.vrn", 0);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(8u, h->Width);
    EXPECT_EQ(frames, h->Frames);
    EXPECT_EQ(0u, h->FrameNum);
    EXPECT_EQ(0u, h->LastFrameNum);
    VornClose(h);
}

TEST_F(VornPlayerTest, FramesComeDueOnTheClockAndLateOnesMayBeSkipped) {
    HVORN h = VornOpen("v.vrn", VORN_NOFRAMEBUFFERS);
    ASSERT_NE(nullptr, h);
    Register(h);
    EXPECT_EQ(0, VornWait(h));  // the clock starts with the first frame
    EXPECT_EQ(0, VornDoFrame(h));
    EXPECT_EQ(1u, buffers.Decoded);
    EXPECT_NEAR(100, y[9], 2);
    VornNextFrame(h);
    EXPECT_EQ(1, VornWait(h));  // frame 1 at 40 ms
    OSAdvanceVirtualTime(39 * kVornTestMs);
    EXPECT_EQ(1, VornWait(h));
    OSAdvanceVirtualTime(1 * kVornTestMs);
    EXPECT_EQ(0, VornWait(h));
    EXPECT_EQ(0, VornShouldSkip(h));
    OSAdvanceVirtualTime(40 * kVornTestMs);  // 80 ms: frame 2 is due as well
    EXPECT_EQ(1, VornShouldSkip(h));
    VornNextFrame(h);
    EXPECT_EQ(0, VornDoFrame(h));
    EXPECT_EQ(3u, h->LastFrameNum);
    // A jump starts the clock again there.
    VornGoto(h, 20, 0);
    EXPECT_EQ(20u, h->LastFrameNum);
    EXPECT_EQ(0, VornWait(h));
    EXPECT_EQ(0, VornDoFrame(h));
    VornNextFrame(h);
    EXPECT_EQ(1, VornWait(h));
    VornClose(h);
}

TEST_F(VornPlayerTest, TheLastKeyAtOrBeforeAFrame) {
    HVORN h = VornOpen("v.vrn", 0);
    ASSERT_NE(nullptr, h);
    const u32 rows[][2] = {{0, 0}, {9, 0}, {10, 10}, {19, 10}, {24, 20}, {500, 20}};
    for (const auto& row : rows) EXPECT_EQ(row[1], VornGetKeyFrame(h, row[0], VORN_KEY_AT_OR_BEFORE)) << row[0];
    VornClose(h);
}

TEST_F(VornPlayerTest, ADriveErrorSetsTheReadErrorAndStopsTheHandle) {
    HVORN h = VornOpen("v.vrn", VORN_NOFRAMEBUFFERS);
    ASSERT_NE(nullptr, h);
    Register(h);
    DVDWaitIdle();  // frame 0 is in
    DVDInjectError(DVD_STATE_NO_DISK);
    VornWait(h);
    EXPECT_EQ(0, VornDoFrame(h));  // frame 0 was read before the error
    EXPECT_EQ(0, h->ReadError);
    VornNextFrame(h);  // frame 1's read is out and failing
    EXPECT_EQ(1, h->ReadError);
    EXPECT_EQ(1u, h->FrameNum);
    EXPECT_EQ(1, VornDoFrame(h));
    VornNextFrame(h);
    EXPECT_EQ(1u, h->FrameNum);
    EXPECT_EQ(1u, buffers.Decoded);
    VornClose(h);  // the failing read is cancelled with the file
    DVDInjectError(DVD_STATE_END);
    // While the error lasts nothing opens; afterwards the file does again.
    DVDInjectError(DVD_STATE_RETRY);
    EXPECT_EQ(nullptr, VornOpen("v.vrn", 0));
    DVDInjectError(DVD_STATE_END);
    h = VornOpen("v.vrn", 0);
    EXPECT_NE(nullptr, h);
    VornClose(h);
}

TEST_F(VornPlayerTest, BuffersOfAnotherSizeAreNotWritten) {
    HVORN h = VornOpen("v.vrn", VORN_NOFRAMEBUFFERS);
    ASSERT_NE(nullptr, h);
    VORNFRAMEBUFFERS small{4, 4, 4, y, cb, cr, 0};
    VornRegisterFrameBuffers(h, &small);
    VornWait(h);
    EXPECT_EQ(0, VornDoFrame(h));
    EXPECT_EQ(0u, small.Decoded);
    EXPECT_EQ(0, y[0]);
    VornClose(h);
}

}  // namespace
