/*
 * Turns the camera inputs into a new pose at each Update. Angles and distances are taken first, at
 * the speed as it stood, so a speed change counts from the next frame. The forward step follows
 * the old rotation, the strafes the newly turned one.
 */
#include "engine/camera/FreeFlyController.h"

#include "engine/camera/CameraInputs.h"

void FreeFlyController::Update(float dt) {
    using namespace CameraInputs;
    const float yaw = dt * 2.0f * Read(InputMapperHalcyrumBase::CAMERA_ROTATE_X);
    const float pitch = dt * 2.0f * Read(InputMapperHalcyrumBase::CAMERA_ROTATE_Y);
    const float forward = dt * speed * Read(InputMapperHalcyrumBase::CAMERA_MOVE_Y);
    const float strafeX = dt * speed * Read(InputMapperHalcyrumBase::CAMERA_STRAFE_X);
    const float strafeY = dt * speed * Read(InputMapperHalcyrumBase::CAMERA_STRAFE_Y);
    // Per frame, not scaled by dt.
    speed += 2.0f * Read(InputMapperHalcyrumBase::CAMERA_MOVE_SPEED);
    if (speed < 0.0f) {
        speed = MIN_SPEED;
    }

    position -= (rotation * Vector3::Z_AXIS) * forward;
    // The world's up axis seen from the camera, so yaw never rolls it.
    const Vector3 up = rotation.Inverse() * Vector3::Y_AXIS;
    // Multiplying on the right applies both turns in the camera's own frame, which is why the up
    // axis had to be brought into it.
    rotation = rotation * (Quaternion(up, yaw) * Quaternion(Vector3::X_AXIS, pitch));
    position -= (rotation * Vector3::Y_AXIS) * strafeY;
    position += (rotation * Vector3::X_AXIS) * strafeX;

    transformation.SetRotation(rotation);
    transformation.SetTranslation(position);
}
