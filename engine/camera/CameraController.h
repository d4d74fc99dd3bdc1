#pragma once
// Computes a placement each frame; the game copies it into its camera.
#include "base/math/Quaternion.h"
#include "base/math/Vector3.h"
#include "engine/render/Transformation.h"

class CameraController {
public:
    CameraController() = default;
    virtual ~CameraController() = default;
    CameraController(const CameraController&) = delete;
    CameraController& operator=(const CameraController&) = delete;

    virtual void Update(float dt) = 0;

    Transformation& GetTransformation() { return transformation; }
    const Transformation& GetTransformation() const { return transformation; }

    // The rotation whose columns are right, up and forward for a camera at
    // eye looking at target, with the world's y axis as up.
    static Quaternion LookRotation(const Vector3& eye, const Vector3& target);

protected:
    Transformation transformation;
};
