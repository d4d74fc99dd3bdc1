#include "ui/CBackBufferDuplicator.h"

#include "base/math/Matrix4Util.h"
#include "base/math/Vector2.h"
#include "base/math/Vector3.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/IRenderTarget.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderTarget.h"
#include "engine/device/ViewPort.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/textures/TextureBase.h"

namespace CVesk {

CBackBufferDuplicator::CBackBufferDuplicator() { deletionList.reserve(10); }

CBackBufferDuplicator::~CBackBufferDuplicator() {
    insideFrame = false;
    DeleteRenderTarget();
    DeleteQueuedRenderTargets();
}

void CBackBufferDuplicator::DeleteRenderTarget() {
    if (copyTarget == nullptr) return;
    if (insideFrame) {
        deletionList.push_back(copyTarget);
    } else {
        delete copyTarget;
    }
    copyTarget = nullptr;
}

void CBackBufferDuplicator::DeleteQueuedRenderTargets() {
    for (RenderTarget* target : deletionList) delete target;
    deletionList.clear();
}

TextureBase<TextureImpl>* CBackBufferDuplicator::CopyTextureObj(IRenderTarget* target, const ViewPort* viewport) {
    copyMadeThisFrame = true;
    if (target == nullptr) return nullptr;
    const unsigned width = target->GetWidth();
    const unsigned height = target->GetHeight();
    if (copyTarget == nullptr || copyTarget->GetWidth() != width || copyTarget->GetHeight() != height) {
        DeleteRenderTarget();
        copyTarget = new RenderTarget(width, height, 6, 0, false, "");
    }
    // The target's picture first: the copy target draws over the same frame buffer.
    TextureBase<TextureImpl>* picture = target->GetTexture();

    RenderDevice* device = RenderDevice::Instance();
    RenderEngine* engine = RenderEngine::Instance();
    RenderStatesBuffer states;
    states.Set(RenderState::DepthTest, 0);
    states.Set(RenderState::DepthWrite, 0);
    copyTarget->BeginRender(0);
    device->BeginRender();
    device->Clear(RenderDevice::CLEAR_COLOR, ColorRGBA(0, 0, 0, 0), 1.0f, 0);
    const float w = float(width), h = float(height);
    engine->PushProjectionMatrix(Matrix4Util::CreateOrthogonalProjection(0.0f, w, 0.0f, h, 0.0f, 1.001f));
    // The quad is in the copy's pixels whatever the caller's view and world.
    engine->PushViewMatrix(Matrix4());
    engine->PushWorldMatrix(Matrix4());
    states.Set(RenderState::BlendMode, 0);

    const BackBuffer* backBuffer = device->GetBackBuffer();
    const float bw = backBuffer != nullptr ? float(backBuffer->GetWidth()) : w;
    const float bh = backBuffer != nullptr ? float(backBuffer->GetHeight()) : h;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    if (viewport != nullptr) {
        u0 = float(viewport->x) / bw;
        u1 = float(viewport->x + viewport->width) / bw;
        v0 = float(viewport->y) / bh;
        v1 = float(viewport->y + viewport->height) / bh;
    }
    const Vector3 positions[4] = {Vector3(0.0f, 0.0f, 0.0f), Vector3(w, 0.0f, 0.0f), Vector3(w, h, 0.0f),
                                  Vector3(0.0f, h, 0.0f)};
    const unsigned white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const Vector2 coordinates[4] = {Vector2(u0, v0), Vector2(u1, v0), Vector2(u1, v1), Vector2(u0, v1)};
    if (picture != nullptr) Render3D::InternalRenderQuad(positions, white, coordinates, picture);

    engine->PopWorldMatrix();
    engine->PopViewMatrix();
    engine->PopProjectionMatrix();
    device->EndRender();
    copyTarget->EndRender();
    states.Reset();
    return copyTarget->GetTexture();
}

}  // namespace CVesk
