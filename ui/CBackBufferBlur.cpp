/*
 * Draws a filtered, tinted copy of a render target's picture over that picture, with an alpha that
 * fades in and out. InitFadeIn or InitFadeOut sets the direction, Tick moves the alpha held in the
 * material, and PerformEffect draws: first into a half-size target, then back over the full-size
 * picture. The half-size target is shared by all objects of the class, while shaders, material,
 * vertex declaration and cameras belong to each object. Cameras and shared target need a back
 * buffer, so they are made on demand when it was not there earlier.
 */
#include "ui/CBackBufferBlur.h"

#include <algorithm>

#include "base/math/Vector2.h"
#include "base/math/Vector3.h"
#include "base/memory/MemoryHint.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/IRenderTarget.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderTarget.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/render/Constants.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"
#include "ui/CVeskFilterBlurMaterial.h"

namespace CVesk {

// One target serves every blur object, so the destructor leaves it alone; ExitRenderTargets frees
// it.
RenderTarget* renderTargetCopy = nullptr;

namespace {

const BackBuffer* BlurBackBuffer() {
    RenderDevice* device = RenderDevice::instance.load();
    return device != nullptr ? device->GetBackBuffer() : nullptr;
}

// Clamps both ways for one pass and puts the old modes back after it.
class BlurClampScope {
public:
    // A missing texture or implementation turns the whole scope into a no-op, so callers need not
    // check first.
    explicit BlurClampScope(TextureBase<TextureImpl>* texture)
        : impl(texture != nullptr ? texture->GetImpl() : nullptr) {
        if (impl == nullptr) return;
        s = impl->GetAddressMode(TEXTURE_ADDRESS_S);
        t = impl->GetAddressMode(TEXTURE_ADDRESS_T);
        impl->SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_CLAMP);
        impl->SetAddressMode(TEXTURE_ADDRESS_T, TEXTURE_ADDRESS_CLAMP);
    }
    ~BlurClampScope() {
        if (impl == nullptr) return;
        impl->SetAddressMode(TEXTURE_ADDRESS_S, s);
        impl->SetAddressMode(TEXTURE_ADDRESS_T, t);
    }
    // A copy would put the old modes back a second time, perhaps in the middle of another pass.
    BlurClampScope(const BlurClampScope&) = delete;
    BlurClampScope& operator=(const BlurClampScope&) = delete;

private:
    TextureImpl* impl;
    TextureAddressMode s = TEXTURE_ADDRESS_CLAMP;
    TextureAddressMode t = TEXTURE_ADDRESS_CLAMP;
};

}  // namespace

CBackBufferBlur::CBackBufferBlur() : tint(9, 59, 113, 64) {
    verticalShader = ShaderManager::Instance()->CreateShader("CVESK_VeskFilterBlurShaderVertical");
    horizontalShader = ShaderManager::Instance()->CreateShader("CVESK_VeskFilterBlurShaderHorizontal");
    material = new CVeskFilterBlurMaterial();
    VertexDescription description;
    description.Add(AttributeDescription(AttributeDescription::Usage::USAGE_POSITION,
                                         AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    description.Add(AttributeDescription(AttributeDescription::Usage::USAGE_TEXCOORD,
                                         AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
    declaration = new VertexDeclaration(description);
    // The result may be ignored: PerformEffect tries again if there is no back buffer yet.
    MakeCameras();
}

CBackBufferBlur::~CBackBufferBlur() {
    delete declaration;
    // The material and the shaders are reference-counted, so this object gives up its reference
    // instead of deleting them.
    if (material != nullptr) material->RemoveReference();
    if (verticalShader != nullptr) verticalShader->RemoveReference();
    if (horizontalShader != nullptr) horizontalShader->RemoveReference();
    delete halfCamera;
    delete fullCamera;
}

bool CBackBufferBlur::MakeCameras() {
    // Both cameras are made together, so testing this one answers for the pair; Tick relies on
    // that as well.
    if (halfCamera != nullptr) return true;
    if (BlurBackBuffer() == nullptr) return false;
    halfCamera = new OrthogonalCamera();
    fullCamera = new OrthogonalCamera();
    halfCamera->Update(0.0f);
    fullCamera->Update(0.0f);
    return true;
}

// Does nothing if the target exists or the back buffer does not, so it can be called repeatedly. A
// 640 x 480 back buffer gives a 320 x 240 copy.
void CBackBufferBlur::InitRenderTargets() {
    if (renderTargetCopy != nullptr) return;
    const BackBuffer* backBuffer = BlurBackBuffer();
    if (backBuffer == nullptr) return;
    MemoryHint hint(1, 0);
    renderTargetCopy = new RenderTarget(backBuffer->GetWidth() / 2, backBuffer->GetHeight() / 2,
                                        RENDER_TARGET_FORMAT_RGB565, RENDER_TARGET_FLAG_NONE, false, "");
}

void CBackBufferBlur::ExitRenderTargets() {
    delete renderTargetCopy;
    // Clearing the pointer lets InitRenderTargets, or the next PerformEffect, build a new target
    // instead of using the deleted one.
    renderTargetCopy = nullptr;
}

// Starts from nothing whatever the present alpha is, so a call during a fade-out makes the picture
// jump.
void CBackBufferBlur::InitFadeIn() {
    fadingIn = true;
    fadeTime = 0.0f;
    material->alpha = 0.0f;
}

// The mirror case: the time starts full and Tick counts it down to 0.
void CBackBufferBlur::InitFadeOut() {
    fadingIn = false;
    fadeTime = kFadeSeconds;
    material->alpha = 1.0f;
}

void CBackBufferBlur::Tick(float dt) {
    if (halfCamera != nullptr) {
        halfCamera->Update(dt);
        fullCamera->Update(dt);
    }
    // The time is held between 0 and kFadeSeconds, so a long frame cannot overshoot and a finished
    // fade stays at its end value. Half of kFadeSeconds gives an alpha of 0.5.
    if (fadingIn) {
        fadeTime = std::min(fadeTime + dt, kFadeSeconds);
    } else {
        fadeTime = std::max(fadeTime - dt, 0.0f);
    }
    material->alpha = std::clamp(fadeTime / kFadeSeconds, 0.0f, 1.0f);
}

float CBackBufferBlur::GetAlpha() const { return material->alpha; }

void CBackBufferBlur::DrawStrip(const Shader* shader, float width, float height) const {
    const float o = 0.5f + Constants::rasterizationOffset;
    // Each row is x, y, s, t. The corners go top left, top right, bottom left, bottom right, the
    // zigzag a strip needs for its two triangles to fill the rectangle.
    const float corners[4][4] = {
        {o, o, 0.0f, 0.0f}, {width + o, o, 1.0f, 0.0f}, {o, height + o, 0.0f, 1.0f}, {width + o, height + o, 1.0f, 1.0f}};
    RenderImmediate::Begin(shader, material, declaration, PRIMITIVE_TRIANGLE_STRIP, 4, 2);
    // Vertices may be sent only inside an open batch. Their order, position then texture
    // coordinate, follows the declaration made in the constructor.
    if (!RenderImmediate::IsOpen()) return;
    for (const auto& c : corners) {
        GXPosition3f32(c[0], c[1], 0.0f);
        GXTexCoord2f32(c[2], c[3]);
    }
    RenderImmediate::End();
}

// Expects the device and the target to be begun, and leaves both begun on every path, so the
// caller can go on drawing into the target.
void CBackBufferBlur::PerformEffect(IRenderTarget* target) {
    drawnThisFrame = true;
    // Nothing to blur: the device stays begun, as every path leaves it.
    if (target == nullptr) return;
    RenderDevice* device = RenderDevice::Instance();
    // Both are closed because the target's picture is about to be read as a texture while another
    // target is drawn to. The device closes before the target and opens after it; each pass keeps
    // this nesting.
    device->EndRender();
    target->EndRender();
    if (renderTargetCopy == nullptr) InitRenderTargets();
    if (renderTargetCopy == nullptr || !MakeCameras()) {
        target->BeginRender();
        device->BeginRender();
        return;
    }
    const unsigned width = target->GetWidth();
    const unsigned height = target->GetHeight();
    RenderEngine* engine = RenderEngine::Instance();

    RenderStatesBuffer base;
    base.Set(RenderState::DepthTest, 0);
    base.Set(RenderState::DepthWrite, 0);
    base.Set(RenderState::CullMode, 0);
    TextureBase<TextureImpl>* picture = target->GetTexture();
    RenderStatesBuffer pass;
    pass.Set(RenderState::AlphaTest, 0);
    pass.Set(RenderState::BlendMode, 0);
    // The cameras draw in pixels of their pass whatever the caller's world.
    engine->PushWorldMatrix(Matrix4());

    // Half-size pass: the picture into the shared copy target.
    halfCamera->right = float(width / 2);
    halfCamera->bottom = float(height / 2);
    // The extents are set on every call since the target's size may differ from the last one; the
    // zero time step applies them without advancing anything.
    halfCamera->Update(0.0f);
    {
        // Clamping keeps samples taken beyond an edge from wrapping to the opposite side. The
        // scope ends with this block, so the picture has its own modes back before the full-size
        // pass draws it.
        BlurClampScope clamp(picture);
        material->SetTexture(picture);
        renderTargetCopy->BeginRender(0);
        device->BeginRender();
        engine->PushCamera(halfCamera);
        DrawStrip(horizontalShader, float(width / 2), float(height / 2));
        engine->PopCamera();
        device->EndRender();
        renderTargetCopy->EndRender();
    }

    // Full-size pass: the plain picture again, then the stretched copy over it.
    fullCamera->right = float(width);
    fullCamera->bottom = float(height);
    fullCamera->Update(0.0f);
    TextureBase<TextureImpl>* copy = renderTargetCopy->GetTexture();
    copy->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_CLAMP);
    copy->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_T, TEXTURE_ADDRESS_CLAMP);
    material->SetTexture(copy);
    // Copied on each call, so a changed tint shows in the next full-size pass.
    material->tint = tint;
    target->BeginRender();
    device->BeginRender();
    engine->PushCamera(fullCamera);
    if (picture != nullptr) {
        const float r = Constants::rasterizationOffset;
        const float w = float(width), h = float(height);
        // These corners run round the rectangle, unlike the zigzag in DrawStrip.
        const Vector3 positions[4] = {Vector3(r, r, 0.0f), Vector3(w + r, r, 0.0f), Vector3(w + r, h + r, 0.0f),
                                      Vector3(r, h + r, 0.0f)};
        const unsigned white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        const Vector2 coordinates[4] = {Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f),
                                        Vector2(0.0f, 1.0f)};
        Render3D::InternalRenderQuad(positions, white, coordinates, picture);
    }
    // Set only after the plain quad, so that blending applies to the strip drawn over it.
    RenderStatesBuffer blend;
    blend.Set(RenderState::BlendMode, 1);
    blend.Set(RenderState::BlendSrc, 4);
    blend.Set(RenderState::BlendDst, 5);
    DrawStrip(verticalShader, float(width), float(height));
    engine->PopCamera();
    // The state buffers are reset in the reverse of the order they were set up: blend, pass, base.
    blend.Reset();
    engine->PopWorldMatrix();
    pass.Reset();
    base.Reset();
    // The material must not keep pointing at the shared copy, which ExitRenderTargets may delete
    // before the next draw.
    material->SetTexture(nullptr);
}

}  // namespace CVesk
