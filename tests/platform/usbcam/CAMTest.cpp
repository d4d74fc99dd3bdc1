// The synthetic USB camera: the colour bars worked by hand, frames due on the
// virtual clock, the three buffers, the library's refusals and removal.
#include "platform/usbcam/CAM.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/os/OSTime.h"

namespace {

// aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to 32:
// 33 bytes become 64. The second argument is ignored, and blocks go back through plain free.
void* CamTestAlloc(u32 size, u32) { return std::aligned_alloc(32, (size + 31) / 32 * 32); }
void CamTestFree(void* p) { std::free(p); }

// Each test starts with the library initialised, both ports empty and the clock standing still
// until the test advances it.
class CAMTest : public ::testing::Test {
protected:
    void SetUp() override {
        OSSetVirtualTime(true);
        // The reset has to come before CAMInit, which refuses a library that is already
        // initialised.
        CAMHostReset();
        ASSERT_EQ(CAM_ERR_NONE, CAMInit(&CamTestAlloc, &CamTestFree));
    }
    void TearDown() override {
        CAMHostReset();
        OSSetVirtualTime(false);
    }
    // Builds the one format the library takes. The buffering value is one less than the number of
    // buffers, so the default 2 means three. Returns a handle from 0 up, or a negative error.
    static s32 Open(s32 port, u8 buffering = 2) {
        CAMFormat format{1, 2, 1, 0, buffering, {}, 0};
        return CAMOpen(port, &format);
    }
    // Reads one frame; returns the status, size in *size.
    s32 Read(s32 handle, u32* size) {
        *size = CAM_FRAME_BYTES;
        // The size works both ways: it passes the buffer's capacity in and brings the frame's
        // bytes out, 0 with CAM_ERR_NONE when no frame is due.
        return CAMRead(handle, frame.data(), size);
    }
    std::vector<u8> frame = std::vector<u8>(CAM_FRAME_BYTES);
};

TEST(CAMColourBarsTest, PixelsWorkedByHand) {
    std::vector<u8> f(CAM_FRAME_BYTES);
    struct Row {
        u32 k, x, y;
        u8 bytes[4];  // the pixel pair's Y0 U Y1 V
    };
    // Bars are 40 pixels wide and move right two pixels a frame, so pixel x of frame k lies in bar
    // ((x - 2k) mod 320) / 40.
    const Row rows[] = {
        {0, 0, 0, {255, 128, 255, 128}},   // bar 0 white
        {0, 40, 5, {64, 128, 64, 128}},    // bar 1 grey 64
        {0, 80, 239, {76, 85, 76, 255}},   // bar 2 red
        {0, 120, 0, {128, 128, 128, 128}}, // bar 3 grey 128
        {0, 160, 0, {149, 43, 149, 21}},   // bar 4 green
        {0, 200, 0, {192, 128, 192, 128}}, // bar 5 grey 192
        {0, 240, 0, {0, 128, 0, 128}},     // bar 6 black
        {0, 318, 0, {29, 255, 29, 107}},   // bar 7 blue
        {1, 0, 0, {29, 255, 29, 107}},     // (0 - 2) mod 320 = 318: blue
        {1, 2, 0, {255, 128, 255, 128}},   // 0: white
        {20, 38, 0, {29, 255, 29, 107}},   // (38 - 40) mod 320 = 318
        {160, 0, 0, {255, 128, 255, 128}}, // a whole turn
    };
    for (const Row& r : rows) {
        CAMHostColourBars(r.k, f.data());
        // A row is 320 pixels of two bytes. Four bytes are shared by two pixels, so x must be even
        // for p to start on a Y0.
        const u8* p = f.data() + r.y * 640 + r.x * 2;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r.bytes[i], p[i]) << "frame " << r.k << " x " << r.x << " byte " << i;
    }
}

TEST_F(CAMTest, ProbeReportsTheAttachedIds) {
    CAMDeviceDescription d{};
    EXPECT_EQ(CAM_ERR_NO_DEVICE, CAMProbe(0, &d));
    CAMHostAttach(1, 0x1234, 0x5678);
    ASSERT_EQ(CAM_ERR_NONE, CAMProbe(1, &d));
    EXPECT_EQ(0x1234, d.vendorId);
    EXPECT_EQ(0x5678, d.productId);
    // Ports are 0 and 1; port 2 is a bad parameter, not an empty port.
    EXPECT_EQ(CAM_ERR_INVALID_PARAM, CAMProbe(2, &d));
    CAMHostUnplug(1);
    EXPECT_EQ(CAM_ERR_NO_DEVICE, CAMProbe(1, &d));
}

TEST_F(CAMTest, OpensOnlyTheOneFormat) {
    CAMHostAttach(0);
    struct Row {
        u8 kind, resolution, rate, buffering;
        bool opens;
    };
    // Each refused row differs from {1, 2, 1, 2} in a single field, so that field alone causes the
    // refusal.
    const Row rows[] = {
        {1, 2, 1, 2, true},  {1, 2, 1, 1, true},  {1, 2, 1, 0, false}, {1, 2, 1, 3, false},
        {2, 2, 1, 2, false}, {1, 1, 1, 2, false}, {1, 3, 1, 2, false}, {1, 2, 2, 2, false},
    };
    for (const Row& r : rows) {
        CAMFormat format{r.kind, r.resolution, r.rate, 0, r.buffering, {}, 0};
        const s32 handle = CAMOpen(0, &format);
        if (r.opens) {
            ASSERT_GE(handle, 0);
            EXPECT_EQ(CAM_FRAME_BYTES, format.frameSize);
            EXPECT_EQ(CAM_ERR_ALREADY_OPENED, Open(0));
            // Without this close the next row that should open would get CAM_ERR_ALREADY_OPENED.
            EXPECT_EQ(CAM_ERR_NONE, CAMClose(handle));
        } else {
            EXPECT_EQ(CAM_ERR_NOT_SUPPORTED, handle);
        }
    }
    EXPECT_EQ(CAM_ERR_NO_DEVICE, Open(1));
}

TEST_F(CAMTest, FramesAreDueThirtyASecondFirstAtOnce) {
    CAMHostAttach(0);
    const s32 h = Open(0);
    ASSERT_GE(h, 0);
    u32 size = 0;
    ASSERT_EQ(CAM_ERR_NONE, Read(h, &size));
    EXPECT_EQ(CAM_FRAME_BYTES, size);
    EXPECT_EQ(255, frame[0]) << "frame 0 starts white";
    ASSERT_EQ(CAM_ERR_NONE, Read(h, &size));
    EXPECT_EQ(0u, size);
    // Stops one tick short of frame 1, so the single tick added below must make it due.
    OSAdvanceVirtualTime(OS_TIMER_CLOCK / 30 - 1);
    ASSERT_EQ(CAM_ERR_NONE, Read(h, &size));
    EXPECT_EQ(0u, size) << "frame 1 is due at 1/30 s, not a tick earlier";
    OSAdvanceVirtualTime(1);
    ASSERT_EQ(CAM_ERR_NONE, Read(h, &size));
    EXPECT_EQ(CAM_FRAME_BYTES, size);
    EXPECT_EQ(29, frame[0]) << "frame 1 starts blue";
}

TEST_F(CAMTest, OnlyTheNewestBuffersAreKept) {
    struct Row {
        u8 buffering;
        u8 firstLuma;  // pixel 14 of the oldest kept frame after frames 0-9 came due
    };
    // Pixel 14 of frame k lies in bar ((14 - 2k) mod 320) / 40: frame 7 white
    // (bar 0), frame 8 blue (bar 7). Three buffers keep 7-9, two keep 8-9.
    const Row rows[] = {{2, 255}, {1, 29}};
    for (const Row& r : rows) {
        CAMHostAttach(0);
        const s32 h = Open(0, r.buffering);
        ASSERT_GE(h, 0);
        // Frame 0 needs no wait, so nine periods make ten frames due. None is read meanwhile, and
        // the older ones give way to the newer.
        OSAdvanceVirtualTime(9 * (OS_TIMER_CLOCK / 30));
        u32 reads = 0, size = 0;
        u8 first = 0;
        while (Read(h, &size) == CAM_ERR_NONE && size != 0) {
            // Two bytes a pixel put the luma of pixel 14 at byte 28. Only the first read is
            // sampled, as later reads overwrite the frame.
            if (reads++ == 0) first = frame[28];
        }
        EXPECT_EQ(r.firstLuma, first);
        EXPECT_EQ(r.buffering == 2 ? 3u : 2u, reads);
        CAMClose(h);
    }
}

TEST_F(CAMTest, SmallBufferIsRefusedUntouched) {
    CAMHostAttach(0);
    const s32 h = Open(0);
    // One byte too few, filled with 0x11 so that even a partial copy would show.
    std::vector<u8> small(CAM_FRAME_BYTES - 1, 0x11);
    u32 size = u32(small.size());
    EXPECT_EQ(CAM_ERR_BUFFER_TOO_SMALL, CAMRead(h, small.data(), &size));
    for (u8 b : small) ASSERT_EQ(0x11, b);
    // The clock has not moved, so this can only be frame 0, which the refused read did not use up.
    ASSERT_EQ(CAM_ERR_NONE, Read(h, &size)) << "the frame is still there";
    EXPECT_EQ(CAM_FRAME_BYTES, size);
}

TEST_F(CAMTest, UnpluggedDeviceReadsNoDevice) {
    CAMHostAttach(0);
    const s32 h = Open(0);
    CAMHostUnplug(0);
    u32 size = 0;
    EXPECT_EQ(CAM_ERR_NO_DEVICE, Read(h, &size));
    CAMHostAttach(0);
    EXPECT_EQ(CAM_ERR_NO_DEVICE, Read(h, &size)) << "a new device does not revive the stream";
    // The dead handle can still be closed, and after that the port opens again with the new
    // device.
    EXPECT_EQ(CAM_ERR_NONE, CAMClose(h));
    EXPECT_GE(Open(0), 0);
}

TEST_F(CAMTest, InitHookAndShutdown) {
    EXPECT_EQ(CAM_ERR_ALREADY_INITIALIZED, CAMInit(&CamTestAlloc, &CamTestFree));
    CAMHostAttach(0);
    EXPECT_GE(Open(0), 0);
    EXPECT_EQ(CAM_ERR_NONE, CAMShutdown());
    CAMDeviceDescription d{};
    EXPECT_EQ(CAM_ERR_NOT_YET_INITIALIZED, CAMProbe(0, &d));
    CAMHostFailInit(CAM_VEN_ERROR_FIRMWARE_VERSION);
    // A failed init must leave the library uninitialised, or the retry below would return
    // CAM_ERR_ALREADY_INITIALIZED.
    EXPECT_EQ(CAM_VEN_ERROR_FIRMWARE_VERSION, CAMInit(&CamTestAlloc, &CamTestFree));
    CAMHostFailInit(0);
    EXPECT_EQ(CAM_ERR_NONE, CAMInit(&CamTestAlloc, &CamTestFree));
    // There is no second attach: the camera stays plugged in across the shutdown, while its stream
    // does not survive it.
    EXPECT_GE(Open(0), 0) << "shutdown closed the earlier stream";
}

}  // namespace
