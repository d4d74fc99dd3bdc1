/*
 * Shows the USB camera's frame as a textured quad on black, drawn with a shader of its own. Init
 * makes the shader, material and vertex layout and switches the camera on; Update flips the camera
 * on a button press and moves the developer cameras; Render lets the camera do its own drawing
 * first and then passes its frame and mask to DrawFrame. The vertex layout and the calls in
 * DrawFrame's loop describe the same data and must change together.
 */
#include "game/states/UsbCameraTestState.h"

#include <numbers>

#include "base/core/VortaneAutoRegister.h"
#include "base/input/InputController.h"
#include "base/math/ColorRGBA.h"
#include "base/math/Quaternion.h"
#include "engine/camera/FreeFlyController.h"
#include "engine/device/AttributeDescription.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShaderMaterial.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureImpl.h"
#include "game/states/DeveloperCameraUpdate.h"
#include "platform/gx/GX.h"
#include "workout/camera/UsbCamera.h"

namespace {

// Position, then texture coordinates 0 (the texel), 1 and 2 (its left and
// right neighbours), as the camera's own drawing lays them out.
VertexDescription UsbCameraTestVertex() {
    using Usage = AttributeDescription::Usage;
    // One vertex is nine floats: three for the position and two for each of the three coordinate
    // sets. DrawFrame must send them in this order.
    VertexDescription d;
    d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    for (unsigned i = 0; i < 3; ++i) {
        d.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, i, 0));
    }
    return d;
}

}  // namespace

// Exit clears each pointer it releases, so running it again here after an earlier Exit does
// nothing.
UsbCameraTestState::~UsbCameraTestState() { Exit(); }

void UsbCameraTestState::Init(GameStateParameters*) {
    freeFlyController = new FreeFlyController();
    freeFlyController->SetPosition(Vector3(0.0f, 100.0f, 250.0f));
    freeFlyController->SetRotation(Quaternion(Vector3::Y_AXIS, std::numbers::pi_v<float>));
    cameraController = freeFlyController;
    if (camera3d != nullptr) camera3d->farZ = 10000.0f;
    // Shader and material are counted references: Exit gives them back with RemoveReference, while
    // the vertex declaration and the fly controller are plainly deleted.
    shader = ShaderManager::Instance()->CreateShader(String("UsbCameraTestShader"));
    material = new TextureShaderMaterial();
    vertexDeclaration = new VertexDeclaration(UsbCameraTestVertex());
    // An unknown input name leaves the id at 0, which Update takes as no button, so the screen
    // still works without the toggle.
    if (!InputController::Instance()->FindInputId("gamepad/event down 1", toggleInput)) toggleInput = 0;
    // Ignored while no camera has been found.
    UsbCamera::Instance()->SetEnabled(true);
}

void UsbCameraTestState::Exit() {
    delete vertexDeclaration;
    vertexDeclaration = nullptr;
    if (material != nullptr) material->RemoveReference();
    material = nullptr;
    if (shader != nullptr) shader->RemoveReference();
    shader = nullptr;
    cameraController = nullptr;
    delete freeFlyController;
    freeFlyController = nullptr;
}

void UsbCameraTestState::Update(float dt) {
    // The press event: holding the button does not flip it again.
    if (toggleInput != 0 && InputController::Instance()->ReadInput(toggleInput, 0, 0) != 0.0f) {
        UsbCamera* camera = UsbCamera::Instance();
        camera->SetEnabled(!camera->IsEnabled());
    }
    UpdateDeveloperCameras(cameraController, camera3d, camera2d, dt);
}

void UsbCameraTestState::Render() const {
    UsbCamera* camera = UsbCamera::Instance();
    // Done before the back buffer is begun, so the camera's own drawing stays out of this screen's
    // pass; the textures are fetched only afterwards.
    camera->Render(nullptr);
    RenderDevice* device = RenderDevice::Instance();
    const BackBuffer* back = device->GetBackBuffer();
    // Straight into the back buffer: these screens are not letterboxed.
    if (back != nullptr) back->BeginRender();
    device->BeginRender();
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 255), 1.0f, 0);
    // Shown as the camera sees it (not mirrored): the frame's current content,
    // whether or not a camera was found.
    DrawFrame(camera->GetFrameTexture(), camera->GetMaskTexture());
    device->EndRender();
    if (back != nullptr) back->EndRender();
}

// Draws a quad at the frame's own size, one unit of camera2d for each texel. It draws nothing
// before Init or after Exit, when the shader, material and layout are null, or without a 2D
// camera.
void UsbCameraTestState::DrawFrame(const TextureBase<TextureImpl>* frame,
                                   const TextureBase<TextureImpl>* mask) const {
    if (shader == nullptr || material == nullptr || vertexDeclaration == nullptr || camera2d == nullptr) return;
    RenderEngine* engine = RenderEngine::Instance();
    // Blending is off, so the picture replaces the background and the two blend factors have no
    // effect. Without culling the winding of the corners does not matter, and without depth the
    // quad neither tests nor changes the depth buffer.
    RenderStatesBuffer states;
    states.Set(RenderState::DepthWrite, s32(0));
    states.Set(RenderState::BlendMode, s32(GX_BM_NONE));
    states.Set(RenderState::BlendSrc, s32(GX_BL_SRCALPHA));
    states.Set(RenderState::BlendDst, s32(GX_BL_INVSRCALPHA));
    states.Set(RenderState::CullMode, s32(GX_CULL_NONE));
    states.Set(RenderState::DepthTest, s32(0));
    engine->PushCamera(camera2d);
    const TextureImpl* frameImpl = frame != nullptr ? frame->GetImpl() : nullptr;
    const TextureImpl* maskImpl = mask != nullptr ? mask->GetImpl() : nullptr;
    material->SetTexture(const_cast<TextureBase<TextureImpl>*>(frame), 0);
    // The mask goes to its texture map directly, not through the material, so it needs its own
    // Unbind below; ReleaseTexture covers slot 0 only.
    if (maskImpl != nullptr) TextureUnit::Bind(1, maskImpl->GetTexObj(), maskImpl);
    const float w = frameImpl != nullptr ? float(frameImpl->GetWidth()) : 320.0f;
    const float h = frameImpl != nullptr ? float(frameImpl->GetHeight()) : 240.0f;
    // Half a texel, by which the whole coordinate range is shifted, not shrunk. For 320 x 240, du
    // is 0.0015625, so u runs from 0.0015625 to 1.0015625 while x runs from 50 to 370.
    const float du = 0.5f / w;
    const float dv = 0.5f / h;
    const float corners[4][4] = {
        {50.0f, 10.0f, du, dv},
        {50.0f + w, 10.0f, 1.0f + du, dv},
        {50.0f + w, 10.0f + h, 1.0f + du, 1.0f + dv},
        {50.0f, 10.0f + h, du, 1.0f + dv},
    };
    // The count of 4 must match the corners sent by the loop.
    RenderImmediate::Begin(shader, material, vertexDeclaration, PRIMITIVE_QUADS, 4, 1);
    for (const auto& c : corners) {
        GXPosition3f32(c[0], c[1], 0.0f);
        GXTexCoord2f32(c[2], c[3]);
        // One texel to the left, then one to the right. At the left edge of a 320 wide frame, u is
        // 0.0015625 and the neighbours are -0.0015625 and 0.0046875.
        GXTexCoord2f32(c[2] - 1.0f / w, c[3]);
        GXTexCoord2f32(c[2] + 1.0f / w, c[3]);
    }
    RenderImmediate::End();
    // The material outlives this call, so it must not go on holding the camera's frame.
    material->ReleaseTexture(0);
    if (maskImpl != nullptr) TextureUnit::Unbind(1, maskImpl->GetTexObj());
    engine->PopCamera();
    states.Reset();
}

VORTANE_AUTO_REGISTER(GameState, UsbCameraTestState)
