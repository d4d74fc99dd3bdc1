#pragma once
// Debug camera circling a pivot: "move y" zooms along the view axis, the
// stick moves across and up; every frame the camera turns back towards the
// pivot. The speed changes as the free-fly camera's does.
#include "engine/camera/CameraController.h"

class OrbitingCameraController : public CameraController {
public:
    static constexpr float DEFAULT_SPEED = 200.0f;
    static constexpr float MIN_SPEED = 0.01f;

    OrbitingCameraController() = default;
    // At the pivot itself there is no direction to face: the rotation stays.
    void Update(float dt) override;

    const Vector3& GetPivotPoint() const { return pivot; }
    void SetPivotPoint(const Vector3& p) { pivot = p; }
    const Vector3& GetPosition() const { return position; }
    void SetPosition(const Vector3& p) { position = p; }
    const Quaternion& GetRotation() const { return rotation; }
    float GetSpeed() const { return speed; }
    void SetSpeed(float s) { speed = s; }

private:
    Vector3 pivot;
    Vector3 position;
    Quaternion rotation;
    float speed = DEFAULT_SPEED;
};
