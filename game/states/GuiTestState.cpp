/*
 * Shows one picture over the whole screen. Init defines the path shortcuts before it loads the
 * texture, since the picture's path starts with one of them; Exit gives back that shortcut, the
 * texture reference and the controller. Render passes the picture on even when it is null, which
 * leaves plain grey.
 */
#include "game/states/GuiTestState.h"

#include "base/core/VortaneAutoRegister.h"
#include "base/files/FileSystem.h"
#include "engine/camera/FreeFlyController.h"
#include "engine/textures/TextureManager.h"
#include "game/states/DeveloperCameraUpdate.h"
#include "game/states/DeveloperGreyScreen.h"

GuiTestState::~GuiTestState() { Exit(); }

void GuiTestState::Init(GameStateParameters*) {
    FileSystem* files = FileSystem::Instance();
    files->SetShortcut("[GTP]", "[CP]/TestData/Gui");
    files->SetShortcut("[STP]", "[CP]/TestData/Scripts");
    mockupTexture =
        TextureManager::Instance()->LoadTexture(String("[GTP]/MenuMockup_WII.tga"), TextureManager::MIPMAP_NONE);
    cameraController = new FreeFlyController();
    if (camera3d != nullptr) camera3d->farZ = 10000.0f;
}

void GuiTestState::Exit() {
    // The destructor calls Exit too, so a repeated call must do nothing: it could otherwise remove
    // a "[GTP]" defined by someone else since.
    if (cameraController == nullptr && mockupTexture == nullptr) return;  // not initialised, or left already
    FileSystem::Instance()->RemoveShortcut("[GTP]");
    if (mockupTexture != nullptr) mockupTexture->RemoveReference();
    mockupTexture = nullptr;
    delete cameraController;
    cameraController = nullptr;
}

void GuiTestState::Update(float dt) { UpdateDeveloperCameras(cameraController, camera3d, camera2d, dt); }

void GuiTestState::Render() const { RenderDeveloperGreyScreen(*this, mockupTexture); }

VORTANE_AUTO_REGISTER(GameState, GuiTestState)
