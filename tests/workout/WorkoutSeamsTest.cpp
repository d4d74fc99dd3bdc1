// The workout side's stand-ins: the render targets noted, the precached
// camera shader (the camera itself: camera/UsbCameraTest.cpp).
#include <gtest/gtest.h>

#include "base/core/GenericFactory.h"
#include "base/core/String.h"
#include "engine/shaders/Shader.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "workout/level/TestLevel.h"
#include "workout/trainer/Trainer.h"

// The trainer's lightmaps make cameras and targets: the device must be up.
class WorkoutRenderTargetsTest : public devicetest::DeviceTest {};

TEST_F(WorkoutRenderTargetsTest, InitAndExitAreNoted) {
    Trainer::InitRenderTargets();
    TestLevel::InitRenderTargets();
    EXPECT_TRUE(Trainer::AreRenderTargetsInitialised());
    EXPECT_TRUE(TestLevel::AreRenderTargetsInitialised());
    Trainer::ExitRenderTargets();
    TestLevel::ExitRenderTargets();
    EXPECT_FALSE(Trainer::AreRenderTargetsInitialised());
    EXPECT_FALSE(TestLevel::AreRenderTargetsInitialised());
}

TEST(WorkoutShadersTest, CameraShaderIsRegistered) {
    Shader* shader = GenericFactory<Shader, String>::Instance()->Create(String("UsbCameraTestShader"), true);
    ASSERT_NE(nullptr, shader);
    shader->RemoveReference();
}
