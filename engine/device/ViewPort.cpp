/*
 * Hands one rectangle to the graphics processor as both viewport and scissor, then copies it to
 * the class-wide current values.
 */
#include "engine/device/ViewPort.h"

#include <cassert>

#include "engine/device/RenderDevice.h"
#include "platform/gx/GX.h"
#include "platform/vi/VI.h"

ViewPort::ViewPort(unsigned x_, unsigned y_, unsigned width_, unsigned height_, float nearZ_, float farZ_)
    : x(x_), y(y_), width(width_), height(height_), nearZ(nearZ_), farZ(farZ_) {}

void ViewPort::Bind() const {
    RenderDevice* device = RenderDevice::Instance();
    assert(device->GetCriticalSection().IsHeldByCurrentThread() && "ViewPort::Bind needs the device lock");
    if (device->GetRenderMode()->field_rendering) {
        GXSetViewportJitter(float(x), float(y), float(width), float(height), nearZ, farZ, VIGetNextField());
    } else {
        GXSetViewport(float(x), float(y), float(width), float(height), nearZ, farZ);
    }
    GXSetScissor(x, y, width, height);
    // Copied by value, so the record stays usable after this object is gone. The lock asserted
    // above also covers these shared statics.
    currentX = x;
    currentY = y;
    currentWidth = width;
    currentHeight = height;
}
