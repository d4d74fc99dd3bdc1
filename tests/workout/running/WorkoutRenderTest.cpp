// The white fade drawn over the whole picture, blended over the scene.
#include <gtest/gtest.h>

#include "base/files/FileSystem.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/shaders/TextureUnit.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSTime.h"
#include "platform/usbcam/CAM.h"
#include "platform/sonder/SonderTime.h"
#include "sound/Main.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/workout/running/WorkoutTestSupport.h"
#include "workout/camera/UsbCamera.h"
#include "workout/running/Workout.h"

namespace {

class WorkoutRenderTest : public devicetest::OrthoScreenTest {
protected:
    void Configure() override {
        VIHostSetTvFormat(s32(VI_NTSC));
        SCHostSetProgressiveMode(1);
        VIHostSetDTVStatus(1);
    }
    void SetUp() override {
        OrthoScreenTest::SetUp();
        // The library was reset: nothing the engine sent before is still set.
        for (auto& entry : RenderStatesCacheBase::states) entry.appliedValue = -1;
        VertexDeclaration::InvalidateCache();
        TextureUnit::InvalidateCache();
        DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
        FileSystem::Instance()->Init();
        ScriptManager::Instance()->Init();
        SDR_set_ms_count(kStart);
        workouttest::StartSound(std::string(HALC_BINARY_DIR) + "/disc");
    }
    void TearDown() override {
        workouttest::StopSound();
        ScriptManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        OrthoScreenTest::TearDown();
    }
    // Black cleared, the workout's 2D layer drawn: the centre's red channel.
    int CentreAfterRender2d(const Workout& w) {
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
        w.Render2d();
        GXDrawDone();
        return GXHostReadEfbColor(320, 240).r;
    }
    static constexpr unsigned kStart = 1000;
};

TEST_F(WorkoutRenderTest, WhiteFadeCoversThePictureBlendedAndRestoresTheStates) {
    auto info = workouttest::MakeDefinition(120.0f, {{"a", {{"x", 2, 4}, {"y", 2, 4}}},
                                                     {"WhiteBlendTransition", {{"whiteblend", 4, 1}}},
                                                     {"b", {{"z", 2, 4}, {"w", 2, 4}}}});
    Workout w(false);
    w.BindWorkoutInfo(info.get());
    ASSERT_TRUE(w.Init(0.0f));
    CData::ClassInfo classInfo;
    workouttest::PrepareSound(*info, classInfo);
    w.Start();
    auto frame = [&](unsigned ms) {
        SDR_set_ms_count(kStart + ms);
        w.Update(0.0f);
    };
    const s32 depth = RenderStatesStack::GetDepth();
    frame(7000);
    EXPECT_EQ(0, CentreAfterRender2d(w));  // no fade: nothing drawn
    for (unsigned ms = 7375; ms <= 9000; ms += 125) frame(ms);
    EXPECT_EQ(255, CentreAfterRender2d(w));  // inside the transition: white
    for (unsigned ms = 9875; ms <= 10250; ms += 125) frame(ms);
    ASSERT_EQ(132u, w.GetWhiteBlendColor().value & 0xFF);
    EXPECT_NEAR(132, CentreAfterRender2d(w), 2);  // white at 132/255 over black
    EXPECT_EQ(depth, RenderStatesStack::GetDepth());
    EXPECT_EQ(0, RenderStatesCacheBase::states[s32(RenderState::BlendMode)].value);
    w.Exit();
}

// The camera offset follows the camera search: on (fading in) once a USB
// camera is found, whether or not its picture is on; fading out once the
// camera is lost.
TEST_F(WorkoutRenderTest, TheCameraOffsetFollowsTheFoundUsbCamera) {
    auto info = workouttest::MakeDefinition(120.0f, {{"a", {{"x", 2, 4}}}});
    Workout w(false);
    w.BindWorkoutInfo(info.get());
    ASSERT_TRUE(w.Init(0.0f));
    CAMHostReset();
    UsbCamera* camera = UsbCamera::Instance();
    camera->Init();
    w.Update(0.0f);
    EXPECT_FALSE(w.IsCameraOffsetActive()) << "no camera yet";
    CAMHostAttach(0);
    OSAdvanceVirtualTime(OSMillisecondsToTicks(20));  // the search's next pass
    ASSERT_TRUE(camera->IsFound());
    EXPECT_FALSE(camera->IsEnabled());
    w.Update(0.0f);
    EXPECT_TRUE(w.IsCameraOffsetActive());
    EXPECT_EQ(2, w.GetCameraOffsetState());
    EXPECT_TRUE(w.IsCameraOffsetWanted());
    CAMHostUnplug(0);
    camera->Update(0.0f);  // notices the removal
    ASSERT_FALSE(camera->IsFound());
    w.Update(0.0f);
    EXPECT_EQ(3, w.GetCameraOffsetState());
    EXPECT_FALSE(w.IsCameraOffsetWanted());
    camera->Exit();
    CAMHostReset();
    w.Exit();
}

}  // namespace
