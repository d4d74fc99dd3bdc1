#pragma once
// Debug camera flown with the engine's camera inputs: yaw about the world's
// up axis, pitch about the camera's own x axis, moving along its z axis and
// strafing along its x and y axes. The move speed changes by 2 per frame
// with "move speed"; below 0 it becomes 0.01.
#include "engine/camera/CameraController.h"

class FreeFlyController : public CameraController {
public:
    static constexpr float DEFAULT_SPEED = 200.0f;
    static constexpr float MIN_SPEED = 0.01f;

    FreeFlyController() = default;
    void Update(float dt) override;

    const Vector3& GetPosition() const { return position; }
    void SetPosition(const Vector3& p) { position = p; }
    const Quaternion& GetRotation() const { return rotation; }
    void SetRotation(const Quaternion& q) { rotation = q; }
    float GetSpeed() const { return speed; }
    void SetSpeed(float s) { speed = s; }

private:
    Vector3 position;
    Quaternion rotation;
    float speed = DEFAULT_SPEED;
};
