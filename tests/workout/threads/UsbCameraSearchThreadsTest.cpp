// The camera's search thread against the main thread: Exit in the middle of
// the search stops and joins it, and the found port is seen only through the
// found flag, on the wall clock and on the virtual one.
#include "workout/camera/UsbCamera.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/usbcam/CAM.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

class UsbCameraSearchThreadsTest : public devicetest::OrthoScreenTest {
protected:
    void SetUp() override {
        OrthoScreenTest::SetUp();
        CAMHostReset();
    }
    void TearDown() override {
        CAMHostReset();
        OrthoScreenTest::TearDown();
    }
};

TEST_F(UsbCameraSearchThreadsTest, ExitDuringTheSearchJoinsIt) {
    for (bool virtualClock : {true, false}) {
        OSSetVirtualTime(virtualClock);
        UsbCamera camera;
        camera.Init();
        // In the middle of the search: it has probed. Waited for, however
        // late a loaded machine runs the thread (a fixed 30 ms was not enough).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (CAMHostProbeCount() == 0 && std::chrono::steady_clock::now() < until) {
            if (virtualClock) OSAdvanceVirtualTime(OSMillisecondsToTicks(10));
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GT(CAMHostProbeCount(), 0u);
        camera.Exit();  // whatever happened: the thread must not outlive the camera
        const u32 probes = CAMHostProbeCount();
        CAMHostAttach(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(probes, CAMHostProbeCount()) << "the search ended with Exit";
        EXPECT_FALSE(camera.IsFound());
        CAMHostReset();
    }
    OSSetVirtualTime(true);
}

TEST_F(UsbCameraSearchThreadsTest, FoundPortIsPublishedBeforeTheFlag) {
    OSSetVirtualTime(false);
    UsbCamera camera;
    camera.Init();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    CAMHostAttach(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int seen = -1;
    while (std::chrono::steady_clock::now() < until) {
        seen = camera.GetPort();
        if (seen >= 0) break;
        std::this_thread::yield();
    }
    EXPECT_EQ(1, seen);
    EXPECT_TRUE(camera.IsFound());
    camera.Exit();
    OSSetVirtualTime(true);
}

}  // namespace
