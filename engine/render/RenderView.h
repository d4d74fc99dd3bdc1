#pragma once
// One render pass of the frame loop: its cameras and viewport (none owned).
class Camera;
class ViewPort;

class RenderView {
public:
    Camera* camera3D = nullptr;  // may be null
    Camera* camera2D = nullptr;
    ViewPort* viewPort = nullptr;
};
