/*
 * Loads the content index from two locations, then shows an empty grey screen while a free-fly
 * controller drives the 3D camera. Init sets the index name, locations and file mask before it
 * starts the load, waits for the end and then closes the manager. The destructor also calls Exit,
 * which can run twice because it nulls the pointer it deletes.
 */
#include "game/states/DlcTestState.h"

#include "base/core/HangGuard.h"
#include "base/core/VortaneAutoRegister.h"
#include "engine/camera/FreeFlyController.h"
#include "game/states/DeveloperGreyScreen.h"
#include "game/states/DeveloperCameraUpdate.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "profile/DlcManager.h"

DlcTestState::~DlcTestState() { Exit(); }

void DlcTestState::Init(GameStateParameters*) {
    cameraController = new FreeFlyController();
    if (camera3d != nullptr) camera3d->farZ = 10000.0f;
    DlcManager* dlc = DlcManager::Instance();
    dlc->Init();
    dlc->SetIndexName(String("DLCINDEX"));
    dlc->AddLocation(String("[GCP]"));
    dlc->AddLocation(String("[CP]/TestData/DLC"));
    dlc->AddFilemask(String("DLC.*.xml"));
    dlc->LoadDlcPackages(false, true, true);
    const HangGuard guard("the downloadable-content index");
    while (!dlc->IsLoadingDone()) {
        // Checked on every pass, so that a load that never ends is noticed; the 10 ms sleep leaves
        // processor time to other threads.
        guard.Check();
        OSSleepTicks(OSMillisecondsToTicks(10));
    }
    dlc->Exit();
}

void DlcTestState::Exit() {
    delete cameraController;
    cameraController = nullptr;
}

void DlcTestState::Update(float dt) { UpdateDeveloperCameras(cameraController, camera3d, camera2d, dt); }

void DlcTestState::Render() const { RenderDeveloperGreyScreen(*this, nullptr); }

VORTANE_AUTO_REGISTER(GameState, DlcTestState)
