/*
 * Developer screen that draws one set of models three times: mirrored into a reflection target,
 * clipped into a refraction target, and plainly into the back buffer. Init registers path
 * shortcuts, loads a cast and the models, then makes the targets, normal map and light; it may
 * stop halfway. Exit therefore works from the initialised flag and the null pointers to undo
 * whatever was reached. Update only moves the developer cameras, and RenderExceptWater supplies
 * the models for all three passes.
 */
#include "game/states/ShaderTestState.h"

#include "base/core/VortaneAutoRegister.h"
#include "base/files/FileSystem.h"
#include "base/math/ColorRGBA.h"
#include "base/math/Matrix4.h"
#include "base/math/Plane.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "effects/AmbientCube.h"
#include "effects/DirectionalLight.h"
#include "effects/MaterialLoader.h"
#include "effects/ReflectionShader.h"
#include "effects/ShaderUtil.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/ModelData.h"
#include "engine/camera/FreeFlyController.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderTarget.h"
#include "engine/models/Model.h"
#include "engine/render/RenderEngine.h"
#include "engine/textures/TextureManager.h"
#include "game/states/DeveloperCameraUpdate.h"
#include "platform/gx/GXEnum.h"

namespace {

// Static models of every model of the file that has a mesh; false when the
// file does not load.
bool ShaderTestLoadModels(const char* path, std::list<Model*>& out) {
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    MarrowFile* file = manager->LoadFile(String(path));
    if (file == nullptr) return false;
    // Read before RemoveReference, after which the file may no longer be touched.
    const bool loaded = file->IsLoaded();
    if (loaded) {
        for (u32 i = 0; i < file->GetModelDataCount(); ++i) {
            const ModelData data = file->GetModelData(i);
            // Entries without a mesh are passed over, so a file that loads can still leave the
            // list empty and return true.
            if (data.GetMeshDataCount() == 0) continue;
            if (Model* model = data.CreateModel()) out.push_back(model);
        }
    }
    file->RemoveReference();
    return loaded;
}

void ShaderTestDeleteModels(std::list<Model*>& list) {
    while (!list.empty()) {
        delete list.front();
        list.pop_front();
    }
}

}  // namespace

// Exit returns at once if Init never ran or Exit has already been called.
ShaderTestState::~ShaderTestState() { Exit(); }

void ShaderTestState::Init(GameStateParameters*) {
    // Set before anything can fail, so that Exit also cleans up after the early returns below.
    initialised = true;
    FileSystem* files = FileSystem::Instance();
    // The shortcuts come first because the cast's filename and the model paths below are written
    // with them.
    files->SetShortcut("[CASTP]", "[PP]/Common/TestData");
    files->SetShortcut("[SMP]", "[PP]/Common/TestData/ShaderAssets");
    CastTree* tree = CastManager::Instance()->GetCastTree();
    Cast* cast = tree->CreateCast(String("ShaderTestState"), CAST_TYPE_EXTERNAL);
    if (cast != nullptr) {
        cast->SetFilename(String("[CASTP]/ShaderTestState"));
        tree->Load(String("ShaderTestState"));
    }
    cameraController = new FreeFlyController();
    cameraController->SetPosition(Vector3(0.0f, 0.0f, -0.5f));
    cameraController->SetSpeed(0.5f);
    if (camera3d != nullptr) camera3d->nearZ = 0.02f;
    {
        // The loader lives only for this block, which spans both model loads; its destructor runs
        // at the closing brace and on either early return.
        MaterialLoader loader(cast, String("[SMP]"), false);
        // Returning here leaves the targets, normal map and light null, while the cast, the
        // controller and the shortcuts already exist for Exit to remove.
        if (!ShaderTestLoadModels("[SMP]/SimpleSh3.mrw", models)) return;
        if (!ShaderTestLoadModels("[SMP]/WaterGround.mrw", groundModels)) return;
    }
    reflectionRT = new RenderTarget(512, 512, RENDER_TARGET_FORMAT_RGBA8, RENDER_TARGET_FLAG_NONE, true,
                                    "ReflectionRT");
    refractionRT = new RenderTarget(512, 512, RENDER_TARGET_FORMAT_RGBA8, RENDER_TARGET_FLAG_NONE, true,
                                    "RefractionRT");
    normalTex = TextureManager::Instance()->LoadTexture(String("[SMP]/Water_Normal.tga"), TextureManager::MIPMAP_BUILD);
    AmbientCube::CreateAmbientCubes();
    light = new DirectionalLight();
    light->color = Color::RED;
    light->ambientColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
    light->direction = Vector3(0.5f, 0.2f, 0.4f);
    DirectionalLight::NormalizeDirection(light->direction, light->normalizedDirection);
    light->userDirection = Vector3(0.5f, 0.2f, 0.4f);
    // The normalized copies are separate fields, so changing either direction means calling
    // NormalizeDirection again.
    DirectionalLight::NormalizeDirection(light->userDirection, light->normalizedUserDirection);
    // The cast is given a light that this state owns, which is why Exit takes it out before
    // deleting it.
    if (Cast* level = tree->CreateCast(String("Level"), CAST_TYPE_EXTERNAL)) level->AddMember(light, CAST_TYPE_EXTERNAL);
}

void ShaderTestState::Exit() {
    if (!initialised) return;
    initialised = false;
    CastTree* tree = CastManager::Instance()->GetCastTree();
    if (light != nullptr) {
        // Must precede the delete, or the cast would keep a pointer to a dead light.
        if (Cast* level = tree->GetCast(String("Level"))) level->RemoveMember(light);
        delete light;
        light = nullptr;
        // Inside the light test because Init asks for this cast only after making the light; an
        // Init that stopped early has no "Level" of its own to destroy.
        tree->DestroyCast(String("Level"));
    }
    // The texture is reference counted, so it is released and not deleted like the targets.
    if (normalTex != nullptr) normalTex->RemoveReference();
    normalTex = nullptr;
    delete refractionRT;
    refractionRT = nullptr;
    delete reflectionRT;
    reflectionRT = nullptr;
    ShaderTestDeleteModels(models);
    ShaderTestDeleteModels(groundModels);
    delete cameraController;
    cameraController = nullptr;
    tree->DestroyCast(String("ShaderTestState"));
    FileSystem* files = FileSystem::Instance();
    // Removed last, after the cast whose filename goes through them has been destroyed.
    files->RemoveShortcut("[CASTP]");
    files->RemoveShortcut("[SMP]");
}

void ShaderTestState::Update(float dt) { UpdateDeveloperCameras(cameraController, camera3d, camera2d, dt); }

void ShaderTestState::RenderExceptWater() const {
    for (Model* model : models) model->Queue();
    // Only the first ground model is queued; the others in the list are left out of every pass.
    // The empty test is needed because front() on an empty list is undefined.
    if (!groundModels.empty()) groundModels.front()->Queue();
}

void ShaderTestState::Render() const {
    if (camera3d == nullptr) return;
    RenderDevice* device = RenderDevice::Instance();
    RenderEngine* engine = RenderEngine::Instance();
    const ColorRGBA grey(128, 128, 128, 255);
    const u32 both = RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH;
    ReflectionShader::SetEnvironmentCube(nullptr);
    // One camera serves all three passes and is popped at the very end, so each pass must pop just
    // the matrices it pushed.
    engine->PushCamera(camera3d);
    if (reflectionRT != nullptr) {
        reflectionRT->BeginRender(0);
        // Depth is cleared to 0 to suit the GX_GREATER test below: a pixel passes if its depth is
        // above the stored one. Cleared to 1, the buffer would reject everything.
        device->Clear(both, grey, 0.0f, 0);
        RenderStatesBuffer states;
        // Mirroring one axis reverses the winding of the triangles, so front faces are culled here
        // where the other passes cull back faces.
        states.Set(RenderState::CullMode, s32(GX_CULL_FRONT));
        states.Set(RenderState::DepthFunc, s32(GX_GREATER));
        // The scene mirrored in the plane y = 0.
        const Matrix4 mirror(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        // The mirror negates y alone: the point (1, 2, 3) becomes (1, -2, 3). It is combined with
        // the current world matrix, so that transform is kept.
        engine->PushWorldMatrix(mirror * engine->GetWorldMatrix());
        // Pushed after the mirrored world matrix because the arguments read the engine's current
        // matrices; in the other order the clipping would be computed for the unmirrored scene.
        engine->PushProjectionMatrix(ShaderUtil::CreateObliqueClippingMatrix(
            Plane(Vector3(0.0f, -1.0f, 0.0f), 0.0f), engine->GetWorldMatrix(), engine->GetViewMatrix(),
            engine->GetProjectionMatrix()));
        RenderExceptWater();
        engine->PopProjectionMatrix();
        engine->PopWorldMatrix();
        states.Reset();
        reflectionRT->EndRender();
    }
    if (refractionRT != nullptr) {
        refractionRT->BeginRender(0);
        device->Clear(both, grey, 0.0f, 0);
        RenderStatesBuffer states;
        states.Set(RenderState::CullMode, s32(GX_CULL_BACK));
        states.Set(RenderState::DepthFunc, s32(GX_GREATER));
        // Uses the same plane y = 0 as the reflection pass but with the opposite normal, and the
        // world matrix is the ordinary one again.
        engine->PushProjectionMatrix(ShaderUtil::CreateObliqueClippingMatrix(
            Plane(Vector3(0.0f, 1.0f, 0.0f), 0.0f), engine->GetWorldMatrix(), engine->GetViewMatrix(),
            engine->GetProjectionMatrix()));
        RenderExceptWater();
        engine->PopProjectionMatrix();
        states.Reset();
        refractionRT->EndRender();
    }
    const BackBuffer* back = device->GetBackBuffer();
    // Straight into the back buffer: these screens are not letterboxed.
    if (back != nullptr) back->BeginRender();
    device->BeginRender();
    // Depth is cleared to 1 here, unlike in the target passes, and this pass sets no depth
    // function of its own. GX_GREATER must therefore have been reset before this point.
    device->Clear(both, ColorRGBA(128, 128, 0, 255), 1.0f, 0);
    RenderStatesBuffer states;
    states.Set(RenderState::CullMode, s32(GX_CULL_BACK));
    states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
    states.Set(RenderState::BlendSrc, s32(GX_BL_SRCALPHA));
    states.Set(RenderState::BlendDst, s32(GX_BL_INVSRCALPHA));
    RenderExceptWater();
    states.Reset();
    device->EndRender();
    if (back != nullptr) back->EndRender();
    engine->PopCamera();
}

VORTANE_AUTO_REGISTER(GameState, ShaderTestState)
