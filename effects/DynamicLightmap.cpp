/*
 * Draws the active lights into a square render target, one full-size quad per light, for surfaces
 * to look up as a lightmap. Init creates the target, camera, material, shader and vertex layout
 * that Render uses, and Exit gives them up. Render opens the target, optionally clears it to the
 * ambient colour, passes each light to the shared material in turn, and closes everything again.
 * Without Init, Render draws nothing.
 */
#include "effects/DynamicLightmap.h"

#include <cstdio>

#include "effects/DynamicLightmapShader.h"
#include "effects/DynamicLightmapShaderMaterial.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderTarget.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderManager.h"
#include "platform/gx/GX.h"

namespace {

// Render sends each vertex in this order and size: three floats of position, three of normal, two
// of texture coordinate. Change both together, or the hardware misreads the vertex stream.
VertexDescription LightmapVertex() {
    using Usage = AttributeDescription::Usage;
    VertexDescription d;
    d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    d.Add(AttributeDescription(Usage::USAGE_NORMAL, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    d.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
    return d;
}

}  // namespace

DynamicLightmap::~DynamicLightmap() { Exit(); }

void DynamicLightmap::Init() {
    // The render target doubles as the sign that Init has run, so a repeated call does not leak
    // the first set of objects.
    if (renderTarget != nullptr) return;
    camera = new OrthogonalCamera();
    // The bounds equal the target's size, so one camera unit is one pixel and a quad of kSize by
    // kSize fills the target.
    camera->right = float(kSize);
    camera->top = float(kSize);
    camera->bottom = 0.0f;
    camera->Update(0.0f);
    renderTarget = new RenderTarget(kSize, kSize, RENDER_TARGET_FORMAT_RGBA8, RENDER_TARGET_FLAG_NONE, false,
                                    "DynamicLightmap");
    material = new DynamicLightmapShaderMaterial();
    shader = ShaderManager::Instance()->CreateShader(String("DynamicLightmapShader"));
    vertexDeclaration = new VertexDeclaration(LightmapVertex());
}

// The material and shader are reference counted, so only this object's reference is dropped; the
// rest is owned outright and deleted. Nulling each pointer makes a second call harmless, as when
// the destructor follows an explicit Exit, and lets Init run again.
void DynamicLightmap::Exit() {
    if (material != nullptr) material->RemoveReference();
    material = nullptr;
    if (shader != nullptr) shader->RemoveReference();
    shader = nullptr;
    delete vertexDeclaration;
    vertexDeclaration = nullptr;
    delete renderTarget;
    renderTarget = nullptr;
    delete camera;
    camera = nullptr;
}

void DynamicLightmap::Update(float dt) {
    if (camera != nullptr) camera->Update(dt);
}

// Packs the colour as three 6-bit fields from the top bit down, leaving the low 14 bits zero.
// Dividing by 4 takes 8 bits to 6: bytes of 128 become 32 each and give 0x82080000, bytes of 255
// become 63 and give 0xFFFFC000.
u32 DynamicLightmap::AmbientClearWord(const Color& ambient) {
    const ColorRGBA bytes(ambient);
    const u32 r = (bytes.value >> 24) / 4, g = ((bytes.value >> 16) & 255) / 4, b = ((bytes.value >> 8) & 255) / 4;
    return r << 26 | g << 20 | b << 14;
}

void DynamicLightmap::Render(const Matrix4& view) {
    // The view and the count are recorded before the early return, so they change even when
    // nothing can be drawn.
    lastView = view;
    ++renderCount;
    lightsDrawn = 0;
    RenderDevice* device = RenderDevice::Instance();
    if (renderTarget == nullptr || device == nullptr) return;
    material->viewMatrix = view;
    // The quads all lie at z = 0 and cover one another, so depth must not reject the later lights;
    // with culling off, their winding does not matter.
    states.Set(RenderState::DepthTest, s32(0));
    states.Set(RenderState::DepthWrite, s32(0));
    states.Set(RenderState::CullMode, s32(GX_CULL_NONE));
    renderTarget->BeginRender(0);
    device->BeginRender();
    if (clearWithAmbient) {
        device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(AmbientClearWord(ambientColor)),
                      1.0f, 0);
    }
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushCamera(camera);
    material->color = color;
    material->clearWithAmbient = clearWithAmbient;
    static constexpr float kQuad[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (DynamicLightmapLight& light : lights) {
        if (!light.active) continue;
        // The material keeps the last ramp it was given, so a light without one reuses that of an
        // earlier light: if A has a ramp and B has none, B is drawn with A's. A light that comes
        // before any ramp is skipped.
        if (light.GetLightRamp() != nullptr) {
            material->SetLightRamp(light.GetLightRamp());
        } else if (material->GetLightRamp() == nullptr) {
            // Reported once per object, since this could otherwise print on every Render.
            if (!reportedMissingRamp) {
                std::fprintf(stderr, "DynamicLightmap: an active light without a light ramp comes before any ramp; "
                                     "skipped\n");
                reportedMissingRamp = true;
            }
            continue;
        }
        material->light = &light;
        // The number of lights handled before this one, not its index: if only lights 1 and 3 are
        // active and have ramps, they get 0 and 1.
        material->LightsUsed = lightsDrawn;
        RenderImmediate::Begin(shader, material, vertexDeclaration, PRIMITIVE_QUADS, 4, 1);
        // Vertices may be written only inside an open primitive, so they are left out when Begin
        // did not open one.
        if (RenderImmediate::IsOpen()) {
            for (const auto& corner : kQuad) {
                GXPosition3f32(corner[0] * float(kSize), corner[1] * float(kSize), 0.0f);
                GXNormal3f32(1.0f, 0.0f, 0.0f);
                GXTexCoord2f32(corner[0], corner[1]);
            }
            RenderImmediate::End();
        }
        ++lightsDrawn;
    }
    // The material outlives this pass, so it must not keep pointing at a light or hold on to a
    // ramp that may go away before the next Render.
    material->light = nullptr;
    material->ReleaseLightRamp();
    // Closes in the reverse order of opening: camera, device, then target.
    engine->PopCamera();
    device->EndRender();
    renderTarget->EndRender();
    // The cast yields null for a missing shader or one of another class, and the clean-up is then
    // skipped.
    if (auto* lightmapShader = dynamic_cast<DynamicLightmapShader*>(shader)) lightmapShader->CleanUp();
    states.Reset();
}
