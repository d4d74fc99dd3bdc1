/*
 * Draws casters as a flat silhouette into one static render target and derives the matrix that
 * projects it back onto the scene. InitRenderTargets has to run before the first BeginRender, and
 * each BeginRender needs its EndRender, which undoes the set-up in reverse order. The target and
 * the matrix are static, so the last caster to finish a pass decides what GetProjectiveMatrix
 * returns.
 */
#include "effects/ShadowCaster.h"

#include <cstdio>

#include "base/math/ColorRGBA.h"
#include "base/memory/MemoryHint.h"
#include "engine/device/ImmediateRenderer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderTarget.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"

namespace {

// GX copy format of one 4-bit channel.
constexpr RenderTargetFormat kShadowCopyFormat = RENDER_TARGET_FORMAT_R4;

}  // namespace

ShadowCaster::ShadowCaster() : shader(ShaderManager::Instance()->CreateShader(String("ShadowCasterShader"))) {}

ShadowCaster::~ShadowCaster() {
    // Gives back the reference held since construction; the shader is not deleted directly.
    if (shader != nullptr) shader->RemoveReference();
}

void ShadowCaster::InitRenderTargets() {
    // A repeated call keeps the existing target instead of leaking it.
    if (shadowRenderTarget != nullptr) return;
    MemoryHint hint(1, 0);
    shadowRenderTarget = new RenderTarget(kSize, kSize, kShadowCopyFormat, RENDER_TARGET_FLAG_NONE, false, "Shadows");
}

void ShadowCaster::ExitRenderTargets() {
    delete shadowRenderTarget;
    // Resetting the pointer lets InitRenderTargets create a new target later and makes a second
    // exit harmless, as deleting null does nothing.
    shadowRenderTarget = nullptr;
}

void ShadowCaster::Update(float) {}

// Without the shared target there is nothing to draw into: both halves of
// the pass do nothing, and the first such call says so.
bool ShadowCaster::HasTarget() {
    if (shadowRenderTarget != nullptr) return true;
    if (!reportedMissingTarget) {
        std::fprintf(stderr, "ShadowCaster: rendering without InitRenderTargets; no shadow drawn\n");
        // Static and not reset by ExitRenderTargets, so the message appears once per run, not once
        // per caster.
        reportedMissingTarget = true;
    }
    return false;
}

void ShadowCaster::BeginRender() {
    if (!HasTarget()) return;
    // The caster is drawn in a single colour, so overlapping triangles need no depth sorting.
    states.Set(RenderState::DepthTest, s32(0));
    states.Set(RenderState::DepthWrite, s32(0));
    RenderDevice* device = RenderDevice::Instance();
    shadowRenderTarget->BeginRender(0);
    device->BeginRender();
    // White: no shadow wherever the trainer is not drawn.
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(255, 255, 255, 255), 1.0f, 0);
    ImmediateRenderer::LockShader(shader);
}

void ShadowCaster::EndRender() {
    if (!HasTarget()) return;
    const RenderEngine* engine = RenderEngine::Instance();
    // Maps clip space from -1..1 to 0..1 and flips y: x = -1 gives 0, y = 1 gives 0 and y = -1
    // gives 1. The bias multiplies w, so the result still holds after the perspective divide.
    Matrix4 scale;
    scale.m[0] = 0.5f;
    scale.m[5] = -0.5f;
    scale.m[10] = 0.5f;
    Matrix4 bias;
    bias.SetTranslation(Vector3(0.5f, 0.5f, 0.5f));
    // Has to be computed while the light's camera is still the engine's current one; after it is
    // popped, these getters would describe another view.
    projectiveMatrix = bias * scale * engine->GetProjectionMatrix() * engine->GetViewMatrix();
    ImmediateRenderer::UnlockShader();
    RenderDevice::Instance()->EndRender();
    shadowRenderTarget->EndRender();
    states.Reset();
}

TextureBase<TextureImpl>* ShadowCaster::GetShadowTexture() const {
    return shadowRenderTarget != nullptr ? shadowRenderTarget->GetTexture() : nullptr;
}
