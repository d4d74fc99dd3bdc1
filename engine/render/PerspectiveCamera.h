#pragma once
// Camera for scenes: vertical field of view, aspect (by default the TV's).
#include "engine/render/Camera.h"

class PerspectiveCamera : public Camera {
public:
    void Update(float dt) override;

    float fieldOfView = 0.7853982f;  // pi / 4
    float aspectRatio = 1.3333334f;
    float nearZ = 0.2f;
    float farZ = 1000.0f;
    bool automaticAspect = true;
};
