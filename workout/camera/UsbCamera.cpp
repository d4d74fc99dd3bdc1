#include "workout/camera/UsbCamera.h"

void UsbCamera::Init() { isInitialized = true; }

void UsbCamera::Exit() {
    isInitialized = false;
    isEnabled = isOpen = hasFrame = false;
}

void UsbCamera::SetEnabled(bool enabled) {
    if (isFound) isEnabled = enabled;
}

void UsbCamera::Update(float) {}

void UsbCamera::Render(OrthogonalCamera*) {}

void UsbCamera::ClearTexture() {}
