/*
 * Moves the camera by the inputs, then turns it to face the pivot. The three steps use the
 * rotation left by the previous frame, and a speed change counts from the next one.
 */
#include "engine/camera/OrbitingCameraController.h"

#include "base/math/Matrix4Util.h"
#include "engine/camera/CameraInputs.h"

void OrbitingCameraController::Update(float dt) {
    using namespace CameraInputs;
    const float zoom = dt * speed * Read(InputMapperHalcyrumBase::CAMERA_MOVE_Y);
    const float across = dt * speed * Read(InputMapperHalcyrumBase::CAMERA_ROTATE_X);
    const float up = dt * speed * Read(InputMapperHalcyrumBase::CAMERA_ROTATE_Y);
    speed += 2.0f * Read(InputMapperHalcyrumBase::CAMERA_MOVE_SPEED);
    if (speed < 0.0f) {
        speed = MIN_SPEED;
    }

    position -= (rotation * Vector3::Z_AXIS) * zoom;
    position -= (rotation * Vector3::Y_AXIS) * up;
    // This step is straight, not an arc: 4 across at distance 3 from a faced pivot ends at
    // distance 5.
    position += (rotation * Vector3::X_AXIS) * across;

    // A camera on the pivot would take a rotation of NaNs and never recover.
    if ((pivot - position).SquaredLength() > 0.0f) {
        rotation = Quaternion(Matrix4Util::CreateLookAt(position, pivot, Vector3::Y_AXIS).GetMatrix3());
    }

    transformation.SetRotation(rotation);
    transformation.SetTranslation(position);
}
