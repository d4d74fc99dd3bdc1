#pragma once
// The developer test states' shared update: the debug camera controller
// moves, the 3D camera takes its placement, then both cameras update.
#include "engine/camera/CameraController.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/PerspectiveCamera.h"

inline void UpdateDeveloperCameras(CameraController* controller, PerspectiveCamera* camera3d,
                                   OrthogonalCamera* camera2d, float dt) {
    if (controller != nullptr) {
        controller->Update(dt);
        if (camera3d != nullptr) {
            camera3d->GetTransformation() = controller->GetTransformation();
            camera3d->SetChanged(true);
        }
    }
    if (camera3d != nullptr) camera3d->Update(dt);
    if (camera2d != nullptr) camera2d->Update(dt);
}
