/*
 * Rebuilds the projection from the current fields. With automatic aspect the output device's ratio
 * overwrites aspectRatio; with no device the last ratio stays.
 */
#include "engine/render/PerspectiveCamera.h"

#include "base/math/Matrix4Util.h"
#include "engine/device/OutputDevice.h"
#include "engine/device/RenderDevice.h"

void PerspectiveCamera::Update(float) {
    RenderDevice* device = RenderDevice::instance.load();
    if (automaticAspect && device && device->GetOutputDevice()) {
        aspectRatio = device->GetOutputDevice()->GetAspectRatio();
    }
    projection = Matrix4Util::CreatePerspectiveProjection(fieldOfView, aspectRatio, nearZ, farZ);
    changed = true;
}
