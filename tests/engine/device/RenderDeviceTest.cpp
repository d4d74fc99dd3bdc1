/*
 * Checks how the console's settings decide the video mode and the output size, how many retraces
 * start-up and presenting wait for, and what clearing and copying leave in memory. The mode choice
 * and the vertex counts are tested as plain functions, without a device. The other tests start one
 * through DeviceTest, whose SetUp calls Configure before Init, so settings made there take part in
 * the start-up. The vertical sync tests replace the retrace source with counters kept in globals,
 * and set those counters before they use them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/device/BackBuffer.h"
#include "engine/device/Conversion.h"
#include "engine/device/OutputDevice.h"
#include "engine/device/RenderModes.h"
#include "engine/device/ViewPort.h"
#include "engine/textures/TextureBase.h"
#include "tests/engine/device/DeviceTestSupport.h"

using devicetest::DeviceTest;

// The last argument of ChooseRenderMode is an output: the additional retraces to wait. It is 100
// when a progressive mode is chosen while the scan is still interlaced, and 0 otherwise.
TEST(RenderModeTest, ChoiceBySettings) {
    struct Case {
        u32 tv, progressive, dtv, aspect, scan;
        const GXRenderModeObj* mode;
        u16 efb, xfb;
        u32 extra;
    };
    // A progressive mode needs both the setting and the DTV status. With either at 0 the
    // interlaced mode of the same format and aspect is expected.
    const Case cases[] = {
        {VI_NTSC, 0, 1, 0, VI_INTERLACE, &NtscModeObj, 456, 456, 0},
        {VI_NTSC, 0, 1, 1, VI_INTERLACE, &NtscMode169Obj, 456, 456, 0},
        {VI_NTSC, 1, 1, 0, VI_INTERLACE, &NtscProgressiveModeObj, 480, 480, 100},
        {VI_NTSC, 1, 1, 1, VI_PROGRESSIVE, &NtscProgressiveMode169Obj, 480, 480, 0},
        {VI_NTSC, 1, 0, 0, VI_INTERLACE, &NtscModeObj, 456, 456, 0},  // no progressive cable
        {VI_PAL, 0, 1, 0, VI_INTERLACE, &PalModeObj, 456, 542, 0},
        {VI_PAL, 0, 1, 1, VI_INTERLACE, &PalMode169Obj, 456, 542, 0},
        {VI_PAL, 1, 1, 0, VI_INTERLACE, &PalProgressiveModeObj, 480, 480, 100},
        {VI_PAL, 1, 0, 1, VI_INTERLACE, &PalMode169Obj, 456, 542, 0},
        {VI_EURGB60, 0, 1, 0, VI_INTERLACE, &EurgbModeObj, 456, 456, 0},
        {VI_EURGB60, 0, 0, 1, VI_INTERLACE, &EurgbMode169Obj, 456, 456, 0},
        {VI_EURGB60, 1, 1, 1, VI_PROGRESSIVE, &PalProgressiveMode169Obj, 480, 480, 0},
        {VI_MPAL, 0, 1, 0, VI_INTERLACE, &PalModeObj, 456, 542, 0},  // other formats take PAL's modes
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so the test fails if the function leaves it
        // unwritten.
        u32 extra = 7;
        const GXRenderModeObj& m = RenderDevice::ChooseRenderMode(c.tv, c.progressive, c.dtv, c.aspect, c.scan, extra);
        // Compares addresses: the function must return a reference to the global mode object
        // itself, not to a copy.
        EXPECT_EQ(c.mode, &m) << c.tv << " " << c.progressive << " " << c.dtv << " " << c.aspect;
        EXPECT_EQ(c.efb, m.efbHeight);
        EXPECT_EQ(c.xfb, m.xfbHeight);
        EXPECT_EQ(640, m.fbWidth);
        EXPECT_EQ(c.extra, extra);
    }
    // The PAL progressive modes run at 60 Hz: EURGB60 format, progressive scan.
    EXPECT_EQ(VI_TVMODE(VI_EURGB60, VI_PROGRESSIVE), PalProgressiveModeObj.viTVmode);
    EXPECT_EQ(VI_XFBMODE_SF, PalProgressiveModeObj.xFBmode);
    EXPECT_EQ(VI_XFBMODE_DF, PalMode169Obj.xFBmode);
    EXPECT_EQ(682, PalMode169Obj.viWidth);
    EXPECT_EQ(19, PalMode169Obj.viXOrigin);
    const u8 filter[7] = {8, 8, 10, 12, 10, 8, 8};
    // One interlaced and one progressive mode are checked. The two coordinates of each sample
    // point must add up to 12, as 6 + 6 - 6 = 6.
    for (const GXRenderModeObj* m : {&NtscModeObj, &PalProgressiveMode169Obj}) {
        for (int i = 0; i < 7; ++i) EXPECT_EQ(filter[i], m->vfilter[i]);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(6, m->sample_pattern[i][0] + m->sample_pattern[i][1] - 6);
    }
}

TEST(ConversionTest, PrimitiveToVertexCount) {
    struct Case {
        u32 type, count, vertices;
    };
    // Type 0x80 takes 4 vertices per primitive, 0x90 takes 3 and 0xA8 takes 2. Types 0x98 and 0xA0
    // share vertices and need the count plus 2, so 10 gives 12. Type 0xB8 needs one each. The
    // other values give 0, including 0x91, which differs from a known type by one bit.
    const Case cases[] = {{0x80, 3, 12}, {0x90, 4, 12}, {0x98, 10, 12}, {0xA0, 1, 3}, {0xA8, 5, 10},
                          {0xB8, 7, 7},  {0xB0, 4, 0},  {0x88, 4, 0},   {0x00, 9, 0}, {0x91, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.vertices, Conversion::PrimitiveToVertexCount(PrimitiveType(c.type), c.count)) << c.type;
    }
}

// Output device and the size written into the description, for whole start-ups.
class RenderDeviceStartTest : public DeviceTest {
protected:
    // These must be set before Init chooses the mode. The base TearDown puts both back to -1.
    void Configure() override {
        VIHostSetTvFormat(s32(VI_PAL));
        SCHostSetAspectRatio(SC_ASPECT_RATIO_16x9);
    }
};

TEST_F(RenderDeviceStartTest, PalWideInterlaced) {
    RenderDevice* device = RenderDevice::Instance();
    // Init writes the chosen size back into the description. The picture is rendered with 456
    // lines, while the output below has 542.
    EXPECT_EQ(640u, description.width);
    EXPECT_EQ(456u, description.height);
    EXPECT_EQ(0, std::memcmp(&PalMode169Obj, device->GetRenderMode(), sizeof(GXRenderModeObj)));
    const OutputDevice* out = device->GetOutputDevice();
    EXPECT_EQ(988u, out->GetWidth());  // 682 x 1.45, truncated
    EXPECT_EQ(542u, out->GetHeight());
    EXPECT_EQ(50u, out->GetRefreshRate());
    EXPECT_EQ(s32(VI_PAL), out->GetTvFormat());
    EXPECT_FLOAT_EQ(16.0f / 9.0f, out->GetAspectRatio());
    // The aspect follows the setting at once; the size stays as computed.
    SCHostSetAspectRatio(SC_ASPECT_RATIO_4x3);
    EXPECT_FLOAT_EQ(4.0f / 3.0f, out->GetAspectRatio());
    // The pixel ratio follows the setting as well, but the width is not worked out again: 682 x
    // 1.09 would give 743, not 988.
    EXPECT_FLOAT_EQ(1.09f, out->GetPixelRatio());
    EXPECT_EQ(988u, out->GetWidth());
}

class RenderDeviceProgressiveTest : public DeviceTest {
protected:
    void Configure() override {
        VIHostSetTvFormat(s32(VI_PAL));
        SCHostSetProgressiveMode(1);
        // Read before Init, so that the difference taken in the test covers the whole start-up
        // wait.
        before = VIGetRetraceCount();
    }
    u32 before = 0;
};

TEST_F(RenderDeviceProgressiveTest, SwitchingToProgressiveWaitsAHundredRetracesMore) {
    const u32 first = VIGetRetraceCount() - before;
    EXPECT_GE(first, 100u);
    EXPECT_EQ(60u, RenderDevice::Instance()->GetOutputDevice()->GetRefreshRate());
    EXPECT_EQ(480u, description.height);
    // Started again with the scan already progressive: no extra wait.
    RenderDevice::Instance()->GetCriticalSection().Unlock();
    // The lock is released before Exit and taken again after the second Init, because TearDown
    // expects a running device whose lock is held.
    RenderDevice::Instance()->Exit();
    const u32 again = VIGetRetraceCount();
    BackBufferDescription d;
    RenderDevice::Instance()->Init(d);
    RenderDevice::Instance()->GetCriticalSection().Lock();
    EXPECT_LT(VIGetRetraceCount() - again, 10u);
    // Both starts wait equally long apart from the extra 100: if the first took 102 retraces, the
    // second must take 2.
    EXPECT_EQ(first, VIGetRetraceCount() - again + 100);
}

namespace {

// A retrace counter that moves on after every third read.
u32 gRetrace = 0;
u32 gReads = 0;
// Time moves only by being read, on reads 3, 6, 9 and so on, so a loop that polls for the next
// retrace comes to an end without a real display.
u32 FakeRetraces() {
    if (++gReads % 3 == 0) ++gRetrace;
    return gRetrace;
}
// Counts reads but stands still, so a Present that waited for a change would hang here instead of
// passing.
u32 StillRetraces() {
    ++gReads;
    return gRetrace;
}

}  // namespace

class VSyncTest : public DeviceTest {
protected:
    void Configure() override { description.vSync = vSync; }
    bool vSync = true;
};

TEST_F(VSyncTest, TwoPresentsInOneRetraceMakeTheSecondWait) {
    BackBuffer* bb = RenderDevice::Instance()->GetBackBuffer();
    // Continues from the real count, so the fake source does not jump back behind the retraces
    // that start-up has already seen.
    gRetrace = VIGetRetraceCount();
    gReads = 0;
    VIHostSetRetraceSource(&FakeRetraces);
    bb->Present();  // the retraces of start-up have passed: no wait
    const u32 afterFirst = gRetrace;
    gReads = 0;
    bb->Present();
    // Reads 1 and 2 still return the count remembered by the first present. Read 3 moves it on by
    // one, which ends the wait.
    EXPECT_EQ(afterFirst + 1, gRetrace);  // waited for the next one
    EXPECT_GE(gReads, 3u);
    // A retrace that passed in between lets it go at once.
    VIHostSetRetraceSource(&StillRetraces);
    ++gRetrace;
    gReads = 0;
    bb->Present();
    // One read finds that the count has changed, and the other remembers the new count.
    EXPECT_EQ(2u, gReads);
}

class NoVSyncTest : public VSyncTest {
protected:
    void Configure() override { description.vSync = false; }
};

TEST_F(NoVSyncTest, PresentNeverWaits) {
    gRetrace = 5;
    gReads = 0;
    VIHostSetRetraceSource(&StillRetraces);
    for (int i = 0; i < 3; ++i) RenderDevice::Instance()->GetBackBuffer()->Present();
    EXPECT_EQ(3u, gReads);  // one read per present, to remember it
}

class ClearTest : public DeviceTest {};

TEST_F(ClearTest, FlagsInsideTheViewportOnly) {
    RenderDevice* device = RenderDevice::Instance();
    BackBuffer* bb = device->GetBackBuffer();
    struct Case {
        u32 flags;
        bool colorCleared, depthCleared;
    };
    // Each round first fills the whole picture with blue at depth 0.25, so whatever the second
    // clear leaves alone can be recognised by its old value.
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
        bb->BeginRender();  // whole picture
        device->Clear(3, ColorRGBA(0, 0, 255, 255), 0.25f, 0);
        // Depth is read back as 24 bits: 0.25 x 16,777,215 = 4,194,303.75, truncated to 4,194,303.
        const u32 quarter = u32(0.25f * 16777215.0f);
        // Covers x from 100 to 299 and y from 50 to 149. The point (150, 100) is therefore inside,
        // and (50, 20) is outside.
        ViewPort inner(100, 50, 200, 100, 0.0f, 1.0f);
        inner.Bind();
        device->Clear(c.flags, ColorRGBA::RED, 1.0f, 0x55);
        const GXColor in = GXHostReadEfbColor(150, 100);
        const GXColor out = GXHostReadEfbColor(50, 20);
        EXPECT_EQ(c.colorCleared ? 255 : 0, in.r) << c.flags;
        EXPECT_EQ(c.colorCleared ? 0 : 255, in.b) << c.flags;
        EXPECT_EQ(c.depthCleared ? 0xFFFFFFu : quarter, GXHostReadEfbDepth(150, 100)) << c.flags;
        EXPECT_EQ(255, out.b);
        EXPECT_EQ(0, out.r);
        EXPECT_EQ(quarter, GXHostReadEfbDepth(50, 20));
        // The right and bottom edges of the viewport are outside it.
        EXPECT_EQ(255, GXHostReadEfbColor(300, 100).b);
        EXPECT_EQ(255, GXHostReadEfbColor(150, 150).b);
    }
}

TEST_F(ClearTest, RedClearPresentsBt601Red) {
    RenderDevice* device = RenderDevice::Instance();
    BackBuffer* bb = device->GetBackBuffer();
    bb->BeginRender();
    device->Clear(3, ColorRGBA::RED, 1.0f, 0);
    // Must be fetched before Present, which moves on to the other frame buffer.
    const u8* shown = bb->GetCurrentFrameBuffer();
    bb->Present();
    // Y, Cb, Y, Cr of full red in studio range: 81.5, 90.2, 240 (the stand-in's
    // truncating fixed point gives 239 for Cr).
    EXPECT_EQ(81, shown[0]);
    EXPECT_EQ(90, shown[1]);
    EXPECT_EQ(81, shown[2]);
    EXPECT_GE(shown[3], 239);
    EXPECT_EQ(shown, VIGetCurrentFrameBuffer());
    EXPECT_NE(shown, bb->GetCurrentFrameBuffer());  // the next present copies into the other one
}

TEST_F(ClearTest, CopyBufferFlushCoversItsOwnSize) {
    BackBuffer* bb = RenderDevice::Instance()->GetBackBuffer();
    // RGBA8 takes 4 bytes per texel: 640 x 456 x 4 = 1,167,360 bytes.
    EXPECT_EQ(GXGetTexBufferSize(640, 456, GX_TF_RGBA8, GX_FALSE, 0), bb->GetCopyBufferBytes());
    bb->BeginRender();
    RenderDevice::Instance()->Clear(3, ColorRGBA::GREEN, 1.0f, 0);
    TextureBase<TextureImpl>* texture = bb->GetTexture();
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(texture, bb->GetTexture());
    // The texture uses the copy buffer's memory directly, so the two must have the same address.
    // The pitch is 640 x 4 = 2,560 bytes.
    EXPECT_EQ(bb->GetCopyBuffer(), texture->GetImpl()->GetStorage());
    EXPECT_EQ(2560u, texture->GetImpl()->GetPitch());
    // RGBA8 textures are stored in 4 x 4 tiles, so the texel has to be decoded and cannot be read
    // at a linear offset.
    const GXColor texel = GXHostDecodeTexel(bb->GetCopyBuffer(), 640, 456, GX_TF_RGBA8, 10, 10);
    EXPECT_EQ(255, texel.g);
    EXPECT_EQ(0, texel.r);
}
