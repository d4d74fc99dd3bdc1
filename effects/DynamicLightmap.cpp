#include "effects/DynamicLightmap.h"

#include "base/math/ColorRGBA.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderTarget.h"

DynamicLightmap::~DynamicLightmap() { Exit(); }

void DynamicLightmap::Init() {
    if (renderTarget == nullptr) {
        renderTarget = new RenderTarget(kSize, kSize, 6, 0, false, "DynamicLightmap");
    }
}

void DynamicLightmap::Exit() {
    delete renderTarget;
    renderTarget = nullptr;
}

void DynamicLightmap::Update(float) {}

void DynamicLightmap::Render(const Matrix4& view) {
    lastView = view;
    ++renderCount;
    RenderDevice* device = RenderDevice::Instance();
    if (renderTarget == nullptr || device == nullptr) {
        return;
    }
    renderTarget->BeginRender(0);
    device->BeginRender();
    const Color clear = clearWithAmbient ? ambientColor : Color(0.0f, 0.0f, 0.0f, 1.0f);
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(clear), 1.0f, 0);
    device->EndRender();
    renderTarget->EndRender();
}
