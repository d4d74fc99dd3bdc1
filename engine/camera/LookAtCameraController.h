#pragma once
// A camera at an eye point looking at a target, the world's y axis up.
#include "engine/camera/CameraController.h"

class LookAtCameraController : public CameraController {
public:
    LookAtCameraController() = default;
    void Update(float dt) override;

    const Vector3& GetEye() const { return eye; }
    void SetEye(const Vector3& p) { eye = p; }
    const Vector3& GetTarget() const { return target; }
    void SetTarget(const Vector3& p) { target = p; }

private:
    Vector3 eye;
    Vector3 target{0.0f, 0.0f, 1.0f};
};
