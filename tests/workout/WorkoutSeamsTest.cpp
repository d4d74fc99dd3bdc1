// The workout side's stand-ins: no camera, the render targets noted, the
// precached camera shader.
#include <gtest/gtest.h>

#include "base/core/GenericFactory.h"
#include "base/core/String.h"
#include "engine/shaders/Shader.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "workout/camera/UsbCamera.h"
#include "workout/level/TestLevel.h"
#include "workout/trainer/Trainer.h"

TEST(UsbCameraTest, NeverFoundSoEnablingIsNotRemembered) {
    UsbCamera* camera = UsbCamera::Instance();
    camera->Init();
    camera->SetEnabled(true);
    camera->Update(1.0f / 60.0f);
    EXPECT_FALSE(camera->IsFound());
    EXPECT_FALSE(camera->IsEnabled());
    EXPECT_FALSE(camera->IsAttached());
    EXPECT_EQ(nullptr, camera->GetRenderTarget());
    camera->Exit();
}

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
