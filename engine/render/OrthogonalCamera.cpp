/*
 * Takes its right and bottom edges from the back buffer once, at construction. Update rebuilds the
 * projection from the current edges, so a changed edge has no effect on the projection until the
 * next Update.
 */
#include "engine/render/OrthogonalCamera.h"

#include "base/core/FatalError.h"
#include "base/math/Matrix4Util.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"

OrthogonalCamera::OrthogonalCamera() {
    RenderDevice* device = RenderDevice::instance.load();
    const BackBuffer* backBuffer = device ? device->GetBackBuffer() : nullptr;
    if (backBuffer == nullptr) {
        FatalError("OrthogonalCamera: created before RenderDevice::Init");
        return;
    }
    right = float(backBuffer->GetWidth());
    bottom = float(backBuffer->GetHeight());
}

void OrthogonalCamera::Update(float) {
    projection = Matrix4Util::CreateOrthogonalProjection(left, right, top, bottom, nearZ, farZ);
    changed = true;
}
