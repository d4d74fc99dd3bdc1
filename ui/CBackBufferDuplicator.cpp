/*
 * Draws a render target's current picture into a second target of the same size and returns that
 * target's texture. CopyTextureObj makes or reuses the copy target and sets up a projection in
 * pixels, then DrawQuad stretches the picture over it. A copy target that no longer fits goes
 * through DeleteRenderTarget, and DeleteQueuedRenderTargets later frees what was listed inside a
 * frame. The host sets insideFrame and clears copyMadeThisFrame around each frame, and both steer
 * how long the copy target lives.
 */
#include "ui/CBackBufferDuplicator.h"

#include "base/math/Matrix4Util.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/IRenderTarget.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderTarget.h"
#include "engine/device/ViewPort.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureColorShaderMaterial.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"

namespace CVesk {

CBackBufferDuplicator::CBackBufferDuplicator() { deletionList.reserve(10); }

CBackBufferDuplicator::~CBackBufferDuplicator() {
    // With the flag cleared, the current target is deleted at once instead of being listed.
    insideFrame = false;
    DeleteRenderTarget();
    DeleteQueuedRenderTargets();
}

// The shader, material and layout are taken for one copy only: copies are
// rare (menus avoid the copy-based modes) and nothing outlives the engine.
void CBackBufferDuplicator::DrawQuad(TextureBase<TextureImpl>* picture, float w, float h, float u0, float v0,
                                     float u1, float v1) {
    Shader* shader = ShaderManager::Instance()->CreateShader("TextureColorShader");
    auto* material = new TextureColorShaderMaterial();
    // The layout follows the order of the GX calls below: position, colour, texture coordinate.
    VertexDescription description;
    description.Add(AttributeDescription(AttributeDescription::Usage::USAGE_POSITION,
                                         AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    description.Add(
        AttributeDescription(AttributeDescription::Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
    description.Add(AttributeDescription(AttributeDescription::Usage::USAGE_TEXCOORD,
                                         AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
    const VertexDeclaration declaration(description);
    // Each row is x, y, u, v. The rows walk round the rectangle, since a quad with two corners
    // swapped would fold over itself.
    const float corners[4][4] = {{0.0f, 0.0f, u0, v0}, {w, 0.0f, u1, v0}, {w, h, u1, v1}, {0.0f, h, u0, v1}};
    material->SetTexture(picture, 0);
    RenderImmediate::Begin(shader, material, &declaration, PRIMITIVE_QUADS, 4, 1);
    // When no batch was opened no vertex may be sent, but the references below are still given
    // back.
    if (RenderImmediate::IsOpen()) {
        for (const auto& c : corners) {
            GXPosition3f32(c[0], c[1], 0.0f);
            GXColor1u32(0xFFFFFFFFu);
            GXTexCoord2f32(c[2], c[3]);
        }
        RenderImmediate::End();
    }
    material->ReleaseTexture(0);
    material->RemoveReference();
    if (shader != nullptr) shader->RemoveReference();
}

void CBackBufferDuplicator::DeleteRenderTarget() {
    if (copyTarget == nullptr) return;
    if (insideFrame) {
        deletionList.push_back(copyTarget);
    } else {
        delete copyTarget;
    }
    // Cleared on both paths, so the next copy makes a new target and a second call does nothing.
    copyTarget = nullptr;
}

void CBackBufferDuplicator::DeleteQueuedRenderTargets() {
    for (RenderTarget* target : deletionList) delete target;
    deletionList.clear();
}

TextureBase<TextureImpl>* CBackBufferDuplicator::CopyTextureObj(IRenderTarget* target, const ViewPort* viewport) {
    // Set before the null check, so even a request that yields nothing counts as a copy and keeps
    // the target for this frame.
    copyMadeThisFrame = true;
    if (target == nullptr) return nullptr;
    const unsigned width = target->GetWidth();
    const unsigned height = target->GetHeight();
    if (copyTarget == nullptr || copyTarget->GetWidth() != width || copyTarget->GetHeight() != height) {
        DeleteRenderTarget();
        copyTarget = new RenderTarget(width, height, RENDER_TARGET_FORMAT_RGBA8, RENDER_TARGET_FLAG_NONE, false, "");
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
    // Without a picture to draw, the copy stays this transparent black.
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
    // The rectangle is taken as a share of the back buffer: x 320 and width 640 on a 1280 wide
    // buffer give u0 0.25 and u1 0.75. That part then fills the whole copy; no viewport means the
    // whole picture.
    if (viewport != nullptr) {
        u0 = float(viewport->x) / bw;
        u1 = float(viewport->x + viewport->width) / bw;
        v0 = float(viewport->y) / bh;
        v1 = float(viewport->y + viewport->height) / bh;
    }
    if (picture != nullptr) DrawQuad(picture, w, h, u0, v0, u1, v1);

    // One pop for each push above, in reverse order, so the caller gets its own matrices back.
    engine->PopWorldMatrix();
    engine->PopViewMatrix();
    engine->PopProjectionMatrix();
    device->EndRender();
    copyTarget->EndRender();
    states.Reset();
    // The same target serves the next copy of this size, so the picture holds only until then.
    return copyTarget->GetTexture();
}

}  // namespace CVesk
