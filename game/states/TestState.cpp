/*
 * Runs a developer screen that shows one Kelvaro element on grey under a free-flying camera. Init
 * defines the path shortcuts, makes the cast and builds the element and the camera; Update moves
 * the cameras, then the element and the UI; Render draws the element in a 3D pass and then a 2D
 * pass. Exit undoes the set-up, and the initialised flag makes it run once for each Init.
 */
#include "game/states/TestState.h"

#include <numbers>

#include "base/core/VortaneAutoRegister.h"
#include "base/files/FileSystem.h"
#include "base/math/ColorRGBA.h"
#include "base/math/Quaternion.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "base/serialization/Cast.h"
#include "engine/camera/FreeFlyController.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/render/RenderEngine.h"
#include "game/states/DeveloperCameraUpdate.h"
#include "ui/CMain.h"
#include "workout/scene/Kelvaro.h"

namespace {

// Exit walks this list, so a shortcut added in Init outlives the state unless it is named here
// too.
const char* const kTestStateDroppedShortcuts[] = {"[CASTP]", "[SMP]", "[SMTP]", "[AMP]", "[AMTP]"};

}  // namespace

// Covers a state deleted without an Exit; after an Exit, or without an Init, the call returns at
// once.
TestState::~TestState() { Exit(); }

void TestState::Init(GameStateParameters*) {
    initialised = true;
    FileSystem* files = FileSystem::Instance();
    files->SetShortcut("[CASTP]", "[PP]/Common/TestData");
    files->SetShortcut("[SMP]", "[PP]/Common/TestData/StaticModels");
    files->SetShortcut("[SMTP]", "[PP]/Common/TestData/StaticModels/Textures");
    files->SetShortcut("[AMP]", "[PP]/Common/TestData/AnimatedModels");
    files->SetShortcut("[AMTP]", "[PP]/Common/TestData/AnimatedModels/Textures");
    files->SetShortcut("[AP]", "[PP]/Common/TestData/AnimatedModels");
    CastTree* tree = CastManager::Instance()->GetCastTree();
    // Without a cast only the filename is skipped; the rest of the screen is still built.
    if (Cast* cast = tree->CreateCast(String("TestState"), CAST_TYPE_EXTERNAL)) {
        cast->SetFilename(String("[CASTP]/TestState"));
    }
    // Without workout definitions the element has no workout and an empty level.
    sceneElement = new Kelvaro();
    sceneElement->Init(nullptr, 0.0f);
    sceneElement->transformation.SetTranslation(Vector3(0.0f, 0.0f, -500.0f));
    freeFlyController = new FreeFlyController();
    freeFlyController->SetPosition(Vector3(0.0f, 100.0f, 250.0f));
    freeFlyController->SetRotation(Quaternion(Vector3::Y_AXIS, std::numbers::pi_v<float>));
    // A second pointer to the same object, not a second owner: Exit clears this one and deletes
    // through freeFlyController.
    cameraController = freeFlyController;
    if (camera3d != nullptr) camera3d->farZ = 10000.0f;
}

void TestState::Exit() {
    // A second pass would remove shortcuts and a cast of the same names that another TestState may
    // have set up since.
    if (!initialised) return;
    initialised = false;
    cameraController = nullptr;
    if (sceneElement != nullptr) {
        // The element gets its own Exit before it is deleted, and both happen while the cast and
        // the shortcuts still exist.
        sceneElement->Exit();
        delete sceneElement;
        sceneElement = nullptr;
    }
    delete freeFlyController;
    freeFlyController = nullptr;
    CastManager::Instance()->GetCastTree()->DestroyCast(String("TestState"));
    FileSystem* files = FileSystem::Instance();
    for (const char* name : kTestStateDroppedShortcuts) files->RemoveShortcut(name);
}

void TestState::Update(float dt) {
    UpdateDeveloperCameras(cameraController, camera3d, camera2d, dt);
    if (sceneElement != nullptr) sceneElement->Update(dt);
    CVesk::CMain::Instance()->Update(dt);
}

void TestState::Render() const {
    RenderDevice* device = RenderDevice::Instance();
    RenderEngine* engine = RenderEngine::Instance();
    const BackBuffer* back = device->GetBackBuffer();
    // Straight into the back buffer: these screens are not letterboxed.
    if (back != nullptr) back->BeginRender();
    device->BeginRender();
    // Push and pop test the same pointer, so the engine's camera stack is balanced whether or not
    // there is a camera.
    if (camera3d != nullptr) engine->PushCamera(camera3d);
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(128, 128, 128, 255), 1.0f, 0);
    if (sceneElement != nullptr) sceneElement->Render3d();
    if (camera3d != nullptr) engine->PopCamera();
    if (camera2d != nullptr) engine->PushCamera(camera2d);
    // Drawn after the 3D pass, so the 2D part lands on top of it.
    if (sceneElement != nullptr) sceneElement->Render2d();
    if (camera2d != nullptr) engine->PopCamera();
    device->EndRender();
    if (back != nullptr) back->EndRender();
}

VORTANE_AUTO_REGISTER(GameState, TestState)
