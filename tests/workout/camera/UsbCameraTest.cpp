// The camera on the synthetic device: the search on the virtual clock with
// its real thread, opening, reading, closing, removal, the library's
// failures, the status names, and the picture's colours and mirror read
// back from the RGB565 target.
#include "workout/camera/UsbCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/device/RenderTarget.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureUtil.h"
#include "platform/gx/GX.h"
#include "platform/usbcam/CAM.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

// Drives UsbCamera against a simulated USB device whose plugging, failures and frames the tests
// control. Init starts a search that runs as virtual time is advanced; once a camera is found,
// SetEnabled states a wish and the next Update opens the stream and reads a frame, which Render
// draws into the target. The device's state is global, so it is reset around every fixture test
// and between table rows. CameraAdvance rounds seconds to the nearest timer tick, so fractions
// such as 1/30 s are not cut short.
void CameraAdvance(double seconds) { OSAdvanceVirtualTime(OSTime(std::llround(seconds * OS_TIMER_CLOCK))); }

class UsbCameraTest : public devicetest::OrthoScreenTest {
protected:
    void SetUp() override {
        OrthoScreenTest::SetUp();
        CAMHostReset();
    }
    // The reverse of SetUp: the camera gives up its stream and textures while the simulated device
    // and the graphics device still exist.
    void TearDown() override {
        camera.Exit();
        CAMHostReset();
        OrthoScreenTest::TearDown();
    }
    // Init, then the search's first pass.
    void StartAndSettle() {
        camera.Init();
        // No time passes, but the call still lets the search thread make the pass that is already
        // due.
        CameraAdvance(0.0);
    }
    bool FrameTextureAll(unsigned char value) const {
        TextureImpl* impl = camera.GetFrameTexture()->GetImpl();
        // Compares raw storage bytes, so the texture's tiled layout does not matter when one value
        // is expected throughout.
        for (u32 i = 0; i < kFrameBytes; ++i) {
            if (impl->GetStorage()[i] != value) return false;
        }
        return true;
    }
    // The target's pixel (x, y) as RGB565, after Render.
    std::vector<u16> TargetPixels() const {
        // Waits for the graphics processor to finish; before that the storage may not hold the
        // picture yet.
        GXDrawDone();
        TextureImpl* impl = camera.GetRenderTarget()->GetTexture()->GetImpl();
        // Works on a copy because the untiling below is done in place and would otherwise scramble
        // the live texture.
        std::vector<u8> bytes(impl->GetStorage(), impl->GetStorage() + 320 * 240 * 2);
        TextureUtil::UnswizzleTexture(bytes.data(), TEXTURE_FORMAT_RGB565, 320, 240);
        std::vector<u16> pixels(320 * 240);
        // The high byte comes first: bytes 0xF8, 0x00 give 0xF800.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = u16(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        return pixels;
    }

    static constexpr u32 kFrameBytes = 320 * 240 * 2;
    UsbCamera camera;
};

TEST_F(UsbCameraTest, SearchEndsAfterFiveSecondsOnTheVirtualClock) {
    struct Row {
        double attachAt;  // seconds after Init, between two passes
        bool found;
    };
    // A camera attached at 4.995 s is still caught by the pass at 5.0 s; one attached at 5.005 s
    // comes after the last pass and stays unseen.
    const Row rows[] = {{4.985, true}, {4.995, true}, {5.005, false}};
    for (const Row& row : rows) {
        CAMHostReset();
        // A camera of its own for each row, so that every search starts afresh; the fixture's
        // camera is never initialised here.
        UsbCamera c;
        c.Init();
        const OSTime start = OSGetTime();
        CameraAdvance(row.attachAt);
        EXPECT_FALSE(c.IsFound());
        CAMHostAttach(0);
        CameraAdvance(1.0);
        EXPECT_EQ(row.found, c.IsFound()) << "attached at " << row.attachAt;
        if (!row.found) {
            // The last probe was the pass at exactly 5.0 s.
            EXPECT_EQ(start + OSTime(5) * OS_TIMER_CLOCK, CAMHostLastProbeTime());
        }
        c.Exit();
    }
}

TEST_F(UsbCameraTest, PortZeroFirstAndOtherIdsIgnored) {
    struct Row {
        u16 vendor0, product0;
        bool attach1;
        int port;  // -1: not found
    };
    // Just the pair 0x057E, 0x030A counts as the camera. With it on both ports, port 0 wins; a
    // wrong product or a wrong vendor on port 0 moves the choice to port 1; with nothing on port 1
    // the port stays -1.
    const Row rows[] = {
        {0x057E, 0x030A, true, 0},
        {0x057E, 0x0306, true, 1},
        {0x046D, 0x030A, true, 1},
        {0x046D, 0x0825, false, -1},
    };
    for (const Row& row : rows) {
        CAMHostReset();
        CAMHostAttach(0, row.vendor0, row.product0);
        // Without ids the simulated device takes its default ones, which the search accepts.
        if (row.attach1) CAMHostAttach(1);
        UsbCamera c;
        c.Init();
        CameraAdvance(0.05);
        EXPECT_EQ(row.port >= 0, c.IsFound());
        EXPECT_EQ(row.port, c.GetPort());
        c.Exit();
    }
}

TEST_F(UsbCameraTest, EnablingBeforeTheCameraIsFoundIsLost) {
    StartAndSettle();
    // SetEnabled has no effect until a camera is found, and the wish is not remembered: a caller
    // has to enable again afterwards.
    camera.SetEnabled(true);
    CAMHostAttach(0);
    CameraAdvance(0.02);
    ASSERT_TRUE(camera.IsFound());
    EXPECT_FALSE(camera.IsEnabled());
    camera.Update(1.0f / 60.0f);
    EXPECT_FALSE(camera.IsOpen());
}

TEST_F(UsbCameraTest, EnableOpensReadsAndDisableClosesAndClears) {
    CAMHostAttach(0);
    StartAndSettle();
    ASSERT_TRUE(camera.IsFound());
    camera.SetEnabled(true);
    // Attach opens the stream without reading, which is why IsOpen and IsAttached differ until the
    // first Update.
    camera.Attach();
    EXPECT_TRUE(camera.IsOpen());
    EXPECT_FALSE(camera.IsAttached()) << "no frame read yet";
    camera.Update(1.0f / 60.0f);
    EXPECT_TRUE(camera.IsAttached());
    EXPECT_EQ(1u, CAMHostReadCount());
    // Frames fall due by the virtual clock, not by the time passed to Update. The clock has not
    // moved since the open, so this call reads nothing.
    camera.Update(1.0f / 60.0f);
    EXPECT_EQ(1u, CAMHostReadCount()) << "frame 1 is due 1/30 s after the open";
    CameraAdvance(1.0 / 30.0);
    camera.Update(1.0f / 60.0f);
    EXPECT_EQ(2u, CAMHostReadCount());

    camera.SetEnabled(false);
    // Disabling takes effect here, in Update: the stream is closed and the frame texture filled
    // with 0xFF bytes, so no old picture remains.
    camera.Update(1.0f / 60.0f);
    EXPECT_FALSE(camera.IsOpen());
    EXPECT_FALSE(camera.IsAttached());
    EXPECT_TRUE(FrameTextureAll(0xFF));
    camera.SetEnabled(true);
    camera.Update(1.0f / 60.0f);
    EXPECT_TRUE(camera.IsAttached());
}

TEST_F(UsbCameraTest, UnplugWhileOnLosesTheCameraForGood) {
    CAMHostAttach(0);
    StartAndSettle();
    camera.SetEnabled(true);
    camera.Update(1.0f / 60.0f);
    ASSERT_TRUE(camera.IsAttached());
    CAMHostUnplug(0);
    // One Update is enough to notice the loss, close the stream and forget the camera.
    camera.Update(1.0f / 60.0f);
    EXPECT_FALSE(camera.IsFound());
    EXPECT_FALSE(camera.IsOpen());
    EXPECT_FALSE(camera.IsAttached());
    EXPECT_TRUE(camera.IsEnabled()) << "the wish stays, without effect";
    EXPECT_TRUE(FrameTextureAll(0xFF)) << "cleared while still found";
    // Back on the same port and given half a second, the device is still not picked up: no new
    // search runs after a loss.
    CAMHostAttach(0);
    CameraAdvance(0.5);
    camera.Update(1.0f / 60.0f);
    EXPECT_FALSE(camera.IsFound());
    EXPECT_FALSE(camera.IsOpen());
}

TEST_F(UsbCameraTest, NoDeviceFromReadIsTreatedAsUnplugging) {
    CAMHostAttach(0);
    StartAndSettle();
    camera.SetEnabled(true);
    camera.Update(1.0f / 60.0f);
    ASSERT_TRUE(camera.IsAttached());
    // Out and in between two updates: the probe succeeds, the stream is gone.
    CAMHostUnplug(0);
    CAMHostAttach(0);
    // Longer than the 1/30 s between frames, so a new frame is due and the Update below has reason
    // to read from the dead stream.
    CameraAdvance(0.1);
    camera.Update(1.0f / 60.0f);
    EXPECT_FALSE(camera.IsFound());
    EXPECT_FALSE(camera.IsOpen());
    EXPECT_TRUE(FrameTextureAll(0xFF));
}

TEST_F(UsbCameraTest, FailedOpenIsRetriedWhileEnabled) {
    CAMHostAttach(0);
    StartAndSettle();
    // Someone else holds the device: the camera's open fails.
    CAMFormat format{1, 2, 1, 0, 2, {}, 0};
    // A handle is zero or more, an error negative; the ASSERT makes sure the device really is
    // taken before the camera tries.
    const s32 other = CAMOpen(0, &format);
    ASSERT_GE(other, 0);
    camera.SetEnabled(true);
    camera.Update(1.0f / 60.0f);
    EXPECT_FALSE(camera.IsOpen());
    // A failed open leaves the camera found and enabled, so each further Update tries again, and
    // fails as long as the other handle is held.
    camera.Update(1.0f / 60.0f);
    EXPECT_FALSE(camera.IsOpen());
    CAMClose(other);
    // The first try after the release opens the stream and reads its first frame in the same call.
    camera.Update(1.0f / 60.0f);
    EXPECT_TRUE(camera.IsOpen());
    EXPECT_TRUE(camera.IsAttached());
}

TEST_F(UsbCameraTest, FailedLibraryInitMeansNoSearch) {
    // Has to be set before StartAndSettle, as the library is initialised within the camera's Init.
    CAMHostFailInit(CAM_ERR_NOMEM);
    CAMHostAttach(0);
    StartAndSettle();
    CameraAdvance(1.0);
    EXPECT_FALSE(camera.IsFound());
    // Zero probes show that the search never ran, rather than that it ran and missed the attached
    // camera.
    EXPECT_EQ(0u, CAMHostProbeCount());
    ASSERT_NE(nullptr, camera.GetRenderTarget()) << "the other resources exist";
    camera.SetEnabled(true);
    camera.Update(1.0f / 60.0f);
    camera.Render(nullptr);
    EXPECT_FALSE(camera.IsOpen());
}

TEST_F(UsbCameraTest, OutsideInitAndExitNothingHappens) {
    CAMHostAttach(0);
    // Never initialised, although a device is plugged in: the calls below must do nothing and
    // create nothing.
    UsbCamera fresh;
    fresh.Update(1.0f / 60.0f);
    fresh.Render(nullptr);
    fresh.ClearTexture();
    fresh.Attach();
    EXPECT_EQ(nullptr, fresh.GetRenderTarget());
    EXPECT_FALSE(fresh.IsOpen());
    StartAndSettle();
    camera.SetEnabled(true);
    camera.Update(1.0f / 60.0f);
    // Exit comes while the camera is enabled and streaming. The same calls are then repeated, and
    // the wish to be on must not reopen the stream.
    camera.Exit();
    EXPECT_EQ(nullptr, camera.GetFrameTexture());
    camera.Update(1.0f / 60.0f);
    camera.Render(nullptr);
    camera.ClearTexture();
    EXPECT_FALSE(camera.IsOpen());
}

TEST(UsbCameraMessageTest, StatusNames) {
    struct Row {
        int status;
        const char* name;
    };
    const Row rows[] = {
        {0, "CAM_ERR_NONE"}, {-2, "CAM_VEN_ERROR_FIRMWARE_VERSION"}, {-4, "CAM_VEN_ERROR_BUSY"},
        {-6, "CAM_ERR_NO_DEVICE"}, {-7, "CAM_ERR_INVALID_PARAM"}, {-8, "CAM_ERR_NOMEM"},
        {-9, "CAM_ERR_ALREADY_INITIALIZED"}, {-10, "CAM_ERR_NOT_YET_INITIALIZED"}, {-11, "CAM_ERR_ALREADY_OPENED"},
        {-12, "CAM_ERR_BUFFER_TOO_SMALL"}, {-13, "CAM_ERR_NOT_SUPPORTED"}, {-14, "CAM_ERR_NO_BUFFER"},
        {-15, "CAM_ERR_ALREADY_CLOSING"}, {-1, "UNKNOWN"}, {-3, "UNKNOWN"}, {-5, "UNKNOWN"}, {-16, "UNKNOWN"},
        {1, "UNKNOWN"},
    };
    // Numbers without a status of their own, such as the gaps at -1, -3 and -5, answer a readable
    // "UNKNOWN" and not a null pointer.
    for (const Row& r : rows) EXPECT_STREQ(r.name, UsbCamera::GetErrorMessage(r.status)) << r.status;
}

// Uniform frames of one colour, and a half-red, half-blue frame.
struct CameraYuv {
    u8 y, u, v;
};
// The frame source is a plain function without a context argument, so the colours reach it through
// these globals. They must be set before the frame is read.
CameraYuv gCameraLeft{}, gCameraRight{};

// Writes packed YUV 4:2:2: two neighbouring pixels share four bytes, Y U Y V, hence the step of 2
// and 640 bytes a row. For row 1, x = 160 the offset is 640 + 320 = 960, the first pair in the
// right-hand colour.
void CameraSplitFrame(u32, u8* out) {
    for (u32 row = 0; row < 240; ++row) {
        for (u32 x = 0; x < 320; x += 2) {
            const CameraYuv& c = x < 160 ? gCameraLeft : gCameraRight;
            u8* p = out + row * 640 + x * 2;
            p[0] = c.y;
            p[1] = c.u;
            p[2] = c.y;
            p[3] = c.v;
        }
    }
}

class UsbCameraPictureTest : public UsbCameraTest {
protected:
    // Colours and source are set before the camera is enabled, because the first Update already
    // reads the frame that Render draws. To take another picture in the same test, call
    // camera.Exit and CAMHostReset first.
    std::vector<u16> Picture(CameraYuv left, CameraYuv right) {
        gCameraLeft = left;
        gCameraRight = right;
        CAMHostSetFrameSource(&CameraSplitFrame);
        CAMHostAttach(0);
        StartAndSettle();
        camera.SetEnabled(true);
        camera.Update(1.0f / 60.0f);
        EXPECT_TRUE(camera.IsAttached());
        camera.Render(nullptr);
        return TargetPixels();
    }
};

TEST_F(UsbCameraPictureTest, UniformColoursConvertToRgb565) {
    struct Row {
        const char* name;
        CameraYuv yuv;
        u16 rgb565;
    };
    // By the usual full-range conversion, red's 76, 85, 255 gives R = 76 + 1.402 * 127 = 254, with
    // G and B about 0; 254 keeps its top five bits, 31, which makes 0xF800.
    const Row rows[] = {
        {"white", {255, 128, 128}, 0xFFFF}, {"black", {0, 128, 128}, 0x0000}, {"red", {76, 85, 255}, 0xF800},
        {"green", {149, 43, 21}, 0x07E0},   {"blue", {29, 255, 107}, 0x001F},
    };
    for (const Row& r : rows) {
        const std::vector<u16> pixels = Picture(r.yuv, r.yuv);
        // The points stay off the outermost rows and columns but include the middle, so the
        // picture's edges are not judged.
        for (int y : {1, 120, 238}) {
            for (int x : {1, 2, 3, 160, 161, 318}) {
                EXPECT_EQ(r.rgb565, pixels[size_t(y) * 320 + size_t(x)]) << r.name << " at " << x << ", " << y;
            }
        }
        // Ends the stream and clears the device, so the next colour starts with a new search and a
        // new first frame.
        camera.Exit();
        CAMHostReset();
    }
}

TEST_F(UsbCameraPictureTest, PictureIsMirrored) {
    // Red is sent on the left and blue on the right, so a mirrored target shows blue on the left.
    const std::vector<u16> pixels = Picture({76, 85, 255}, {29, 255, 107});
    for (int y : {1, 120, 238}) {
        // Columns 158 to 161 around the seam are left out, as the two colours may blend there; so
        // are the two at each outer edge.
        for (int x = 2; x <= 157; ++x) EXPECT_EQ(0x001F, pixels[size_t(y) * 320 + size_t(x)]) << x << ", " << y;
        for (int x = 162; x <= 317; ++x) EXPECT_EQ(0xF800, pixels[size_t(y) * 320 + size_t(x)]) << x << ", " << y;
    }
}

TEST_F(UsbCameraPictureTest, NothingIsDrawnBeforeACameraIsFound) {
    StartAndSettle();
    RenderTarget* target = camera.GetRenderTarget();
    ASSERT_NE(nullptr, target);
    TextureImpl* impl = target->GetTexture()->GetImpl();
    // A pattern written straight into the storage: a clear to black or white would show up just as
    // a drawn picture would.
    std::memset(impl->GetStorage(), 0x5A, 320 * 240 * 2);
    camera.Render(nullptr);
    // Without this wait, drawing still under way could reach the target after the comparison and
    // go unnoticed.
    GXDrawDone();
    // ASSERT stops at the first changed byte, where EXPECT could report up to 153600 of them.
    for (u32 i = 0; i < 320 * 240 * 2; ++i) ASSERT_EQ(0x5A, impl->GetStorage()[i]) << i;
}

}  // namespace
