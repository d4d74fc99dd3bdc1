/*
 * Rebuilds the camera's pose from eye and target at each Update.
 */
#include "engine/camera/LookAtCameraController.h"

void LookAtCameraController::Update(float) {
    transformation.SetRotation(LookRotation(eye, target));
    transformation.SetTranslation(eye);
}
