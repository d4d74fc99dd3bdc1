#pragma once
// Camera for 2D drawing: by default the back buffer in pixels, y downwards.
#include "engine/render/Camera.h"

class OrthogonalCamera : public Camera {
public:
    // Reads the back buffer's size: made before RenderDevice::Init, a fatal error.
    OrthogonalCamera();
    void Update(float dt) override;

    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    float nearZ = 0.0f;
    float farZ = 1.0f;
};
