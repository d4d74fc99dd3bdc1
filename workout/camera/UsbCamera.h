#pragma once
// The optional USB camera and its picture.
//
// Lacks, until the camera work lands: the camera library, the search thread,
// the frame texture, the render target and its drawing. No camera is ever
// found, so the picture can never be enabled.
#include "base/core/Singleton.h"

class OrthogonalCamera;
class RenderTarget;

class UsbCamera : public Singleton<UsbCamera, 4> {
public:
    void Init();
    void Exit();
    // Only while a camera is found; otherwise the request is not remembered.
    void SetEnabled(bool enabled);
    void Update(float dt);
    void Render(OrthogonalCamera* camera);  // the camera is not used
    void ClearTexture();
    bool IsFound() const { return isFound; }
    bool IsEnabled() const { return isEnabled; }
    bool IsOpen() const { return isOpen; }
    bool IsAttached() const { return isOpen && isEnabled && hasFrame; }
    RenderTarget* GetRenderTarget() const { return nullptr; }

private:
    bool isFound = false;
    bool isInitialized = false;
    bool isEnabled = false;
    bool isOpen = false;
    bool hasFrame = false;
};
