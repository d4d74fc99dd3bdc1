/*
 * Checks the free-flight, orbiting and look-at cameras by feeding scripted stick values, stepping
 * a chosen time and comparing position and axes. Inputs stay set from one Update to the next, so
 * tests clear them where the following move must not include the last one. With no rotation the
 * cameras face +z, with +x to the right and +y up, and at the starting speed of 200 a step of 0.1
 * s moves them 20.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/FreeFlyController.h"
#include "engine/camera/LookAtCameraController.h"
#include "engine/camera/OrbitingCameraController.h"
#include "tests/engine/camera/CameraTestSupport.h"

namespace {

constexpr float kPi = 3.14159265f;

void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance, const char* what) {
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

class CameraControllerTest : public ::testing::Test {
protected:
    void SetUp() override { inputs = ScriptedCameraInputs::Install(); }
    void TearDown() override { ScriptedCameraInputs::Uninstall(); }
    ScriptedCameraInputs* inputs = nullptr;
};

TEST_F(CameraControllerTest, FreeFlightMovesAlongItsOwnAxes) {
    FreeFlyController camera;
    EXPECT_EQ(200.0f, camera.GetSpeed());
    inputs->Set(ScriptedCameraInputs::MOVE_Y, -1.0f);  // "up" on the pad
    camera.Update(0.1f);
    ExpectNear(Vector3(0, 0, 20), camera.GetPosition(), 1e-4f, "forward along +z at 200 per second");
    ExpectNear(Vector3(0, 0, 20), camera.GetTransformation().GetTranslation(), 1e-4f, "transformation");

    // Without this the forward stick would act as well and z would reach 40.
    inputs->Clear();
    inputs->Set(ScriptedCameraInputs::STRAFE_X, 1.0f);
    inputs->Set(ScriptedCameraInputs::STRAFE_Y, -1.0f);
    camera.Update(0.1f);
    ExpectNear(Vector3(20, 20, 20), camera.GetPosition(), 1e-4f, "strafe right and up");
}

// Yaw a quarter turn, then move forward: the camera now flies along +x.
TEST_F(CameraControllerTest, FreeFlightYawTurnsTheForwardAxis) {
    FreeFlyController camera;
    inputs->Set(ScriptedCameraInputs::ROTATE_X, 1.0f);
    camera.Update(kPi / 4);  // yaw = dt * 2 = a quarter turn
    inputs->Clear();
    ExpectNear(Vector3(1, 0, 0), camera.GetRotation() * Vector3::Z_AXIS, 1e-5f, "forward after yaw");
    inputs->Set(ScriptedCameraInputs::MOVE_Y, -1.0f);
    // 200 * 0.05 = 10, along the turned forward axis rather than the world's +z.
    camera.Update(0.05f);
    ExpectNear(Vector3(10, 0, 0), camera.GetPosition(), 1e-3f, "moved along +x");
    const Quaternion& q = camera.GetTransformation().GetRotation();
    EXPECT_EQ(camera.GetRotation(), q);
}

// After pitching, yaw still turns about the world's up axis: the camera's x
// axis stays level (no roll creeps in).
TEST_F(CameraControllerTest, FreeFlightYawAfterPitchKeepsTheHorizonLevel) {
    FreeFlyController camera;
    inputs->Set(ScriptedCameraInputs::ROTATE_Y, 1.0f);
    // pi / 8 at 2 radians per second is pi / 4. A positive value tips the view down, hence the
    // negative forward.y below.
    camera.Update(kPi / 8);  // pitch 45 degrees
    inputs->Clear();
    inputs->Set(ScriptedCameraInputs::ROTATE_X, 1.0f);
    camera.Update(kPi / 4);  // yaw 90 degrees
    const Vector3 right = camera.GetRotation() * Vector3::X_AXIS;
    EXPECT_NEAR(0.0f, right.y, 1e-5f);
    ExpectNear(Vector3(0, 0, -1), right, 1e-5f, "right axis after a quarter yaw");
    const Vector3 forward = camera.GetRotation() * Vector3::Z_AXIS;
    EXPECT_NEAR(-std::sqrt(0.5f), forward.y, 1e-5f) << "the pitch is kept";
}

TEST_F(CameraControllerTest, SpeedDropsTwoPerFrameAndIsClampedAt0_01) {
    FreeFlyController flying;
    OrbitingCameraController orbiting;
    // Off the pivot, so that the orbiting camera has a direction to face while only its speed is
    // of interest.
    orbiting.SetPosition(Vector3(0, 0, -10));
    inputs->Set(ScriptedCameraInputs::MOVE_SPEED, -1.0f);
    // 200 - 99 * 2 = 2 for both cameras.
    for (int frame = 0; frame < 99; ++frame) {
        flying.Update(1.0f / 60);
        orbiting.Update(1.0f / 60);
    }
    EXPECT_FLOAT_EQ(2.0f, flying.GetSpeed()) << "not scaled by dt";
    EXPECT_FLOAT_EQ(2.0f, orbiting.GetSpeed());
    // Only the flying camera steps here, so it runs one frame ahead: it goes from 2 to 0, then 0 -
    // 2 is clamped to 0.01, and so is 0.01 - 2 in the frames after. The orbiting one reaches 0 in
    // the loop's first pass, which is why it is checked after the loop.
    flying.Update(1.0f / 60);
    EXPECT_EQ(0.0f, flying.GetSpeed()) << "0 is not below 0";
    for (int frame = 0; frame < 3; ++frame) {
        flying.Update(1.0f / 60);
        orbiting.Update(1.0f / 60);
        EXPECT_EQ(0.01f, flying.GetSpeed());
    }
    EXPECT_EQ(0.01f, orbiting.GetSpeed());
    inputs->Set(ScriptedCameraInputs::MOVE_SPEED, 1.0f);
    // The clamped speed is what the stick adds to: 0.01 + 2.
    flying.Update(1.0f / 60);
    EXPECT_FLOAT_EQ(2.01f, flying.GetSpeed());
}

TEST_F(CameraControllerTest, OrbitFacesThePivotAndZoomsTowardsIt) {
    OrbitingCameraController camera;
    camera.SetPivotPoint(Vector3(0, 0, 0));
    camera.SetPosition(Vector3(0, 0, -100));
    camera.Update(0.1f);
    ExpectNear(Vector3(0, 0, 1), camera.GetRotation() * Vector3::Z_AXIS, 1e-5f, "facing the pivot");

    inputs->Set(ScriptedCameraInputs::MOVE_Y, -1.0f);  // "up" on the pad: zoom in
    camera.Update(0.1f);
    ExpectNear(Vector3(0, 0, -80), camera.GetPosition(), 1e-3f, "20 closer");
    inputs->Clear();

    // Moving across, the camera turns back to the pivot.
    inputs->Set(ScriptedCameraInputs::ROTATE_X, 1.0f);
    // 200 * 0.4 = 80 in a straight line along +x, not on a circle, so the distance to the pivot
    // grows from 80 to about 113. The new direction is (-80,0,80) scaled to length 1.
    camera.Update(0.4f);  // 80 across
    ExpectNear(Vector3(80, 0, -80), camera.GetPosition(), 1e-3f, "moved along its right axis");
    const float h = std::sqrt(0.5f);
    ExpectNear(Vector3(-h, 0, h), camera.GetRotation() * Vector3::Z_AXIS, 1e-5f, "facing the pivot again");
    ExpectNear(Vector3(0, 1, 0), camera.GetRotation() * Vector3::Y_AXIS, 1e-5f, "upright");
    EXPECT_EQ(camera.GetPosition(), camera.GetTransformation().GetTranslation());

    inputs->Clear();
    inputs->Set(ScriptedCameraInputs::ROTATE_Y, -1.0f);
    camera.Update(0.1f);  // 20 up
    EXPECT_NEAR(20.0f, camera.GetPosition().y, 1e-3f);
}

// An orbiting camera left at its pivot (both at the origin by default) has
// no direction to face: it keeps its rotation rather than taking NaNs.
TEST_F(CameraControllerTest, OrbitAtItsPivotKeepsAFiniteRotation) {
    OrbitingCameraController camera;
    camera.Update(1.0f / 60);
    const Quaternion q = camera.GetRotation();
    EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    // Identity is the starting rotation, so this shows it was left alone, which finite values by
    // themselves would not.
    EXPECT_EQ(Quaternion::IDENTITY, q);
    camera.SetPosition(Vector3(10, 0, 0));
    camera.Update(1.0f / 60);
    ExpectNear(Vector3(-1, 0, 0), camera.GetRotation() * Vector3::Z_AXIS, 1e-5f, "recovers once moved off");
}

TEST_F(CameraControllerTest, LookAtPlacesTheEyeAndFacesTheTarget) {
    LookAtCameraController camera;
    // A step of 0 is enough, as this camera's placement follows from eye and target and not from
    // time.
    camera.Update(0.0f);
    EXPECT_EQ(Vector3(0, 0, 0), camera.GetTransformation().GetTranslation());
    ExpectNear(Vector3(0, 0, 1), camera.GetTransformation().GetRotation() * Vector3::Z_AXIS, 1e-6f, "default");

    camera.SetEye(Vector3(1, 2, 3));
    // Target minus eye is (0,0,-10), so forward is -z, and (0,1,0) x (0,0,-1) gives (-1,0,0) for
    // the right axis.
    camera.SetTarget(Vector3(1, 2, -7));
    camera.Update(0.0f);
    EXPECT_EQ(Vector3(1, 2, 3), camera.GetTransformation().GetTranslation());
    const Quaternion& q = camera.GetTransformation().GetRotation();
    ExpectNear(Vector3(0, 0, -1), q * Vector3::Z_AXIS, 1e-5f, "forward");
    ExpectNear(Vector3(-1, 0, 0), q * Vector3::X_AXIS, 1e-5f, "right = up x forward");
    ExpectNear(Vector3(0, 1, 0), q * Vector3::Y_AXIS, 1e-5f, "up");
}

}  // namespace
