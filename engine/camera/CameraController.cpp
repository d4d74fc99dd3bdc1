/*
 * Builds a camera rotation from an eye and a target point by two cross products.
 */
#include "engine/camera/CameraController.h"

#include "base/math/Matrix3.h"

// A target straight along +z gives right +x and up +y, the identity. The view direction must not
// be vertical, or right has no direction.
Quaternion CameraController::LookRotation(const Vector3& eye, const Vector3& target) {
    Vector3 forward = target - eye;
    forward.Normalize();
    Vector3 right = Vector3::Y_AXIS.Cross(forward);
    right.Normalize();
    const Vector3 up = forward.Cross(right);
    const Matrix3 columns(right.x, up.x, forward.x, right.y, up.y, forward.y, right.z, up.z, forward.z);
    return Quaternion(columns);
}
