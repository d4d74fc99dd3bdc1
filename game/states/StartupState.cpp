/*
 * Shows the strap reminder for the game's region and finishes when the reminder reports DONE.
 * InitAsync builds the StrapReminder, Update drives it and Render draws it between the camera and
 * device calls. The reminder pointer is owned by this state and can be null at any time, which
 * Update takes as the end of the screen.
 */
#include "game/states/StartupState.h"

#include "base/core/MessageServer.h"
#include "base/core/Variant.h"
#include "base/core/VortaneAutoRegister.h"
#include "base/files/Filename.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/textures/TextureManager.h"
#include "game/screen/StrapReminder.h"
#include "game/services/Global.h"

StartupState::~StartupState() { delete reminder; }

int StartupState::RegionForGame(int gameRegion) {
    if (gameRegion == 1) return StrapReminder::AMERICA;
    if (gameRegion == 2) return StrapReminder::JAPAN;
    // Every value other than 1 and 2, including 0, falls back to Europe.
    return StrapReminder::EUROPE;
}

void StartupState::InitAsync(GameStateParameters*) {
    Filename a;
    Filename b;
    StrapReminder::GetTexturePaths(StrapReminder::Region(RegionForGame(Global::GAME_REGION)),
                                   String("wii/Startup/StrapReminder"), a, b);
    // Page B is never shown: picture A serves as both pages.
    TextureBase<TextureImpl>* picture =
        TextureManager::Instance()->LoadTexture(a.GetString(), TextureManager::MIPMAP_NONE);
    StrapReminder* made = new StrapReminder(picture, picture);
    made->SetNunchuckEnabled(false);
    // Gives up the reference obtained from LoadTexture, and only once the reminder has been built
    // on the picture.
    if (picture != nullptr) picture->RemoveReference();
    // Replaces a reminder left by an earlier call, which would otherwise leak.
    delete reminder;
    reminder = made;
}

void StartupState::Exit() {
    delete reminder;
    reminder = nullptr;
}

void StartupState::Update(float timeStep) {
    if (finished) return;
    if (camera2d != nullptr) camera2d->Update(timeStep);
    // With no reminder the screen ends at once, and the HomeButton/Activate message below is not
    // sent.
    if (reminder == nullptr) {
        finished = true;
        return;
    }
    reminder->Update(timeStep);
    if (reminder->GetState() == StrapReminder::DONE) {
        finished = true;
        // Render may still be called after this, so the pointer is nulled and the screen then
        // draws no reminder.
        delete reminder;
        reminder = nullptr;
        MessageServer* messages = MessageServer::Instance();
        // Sent once per run of the screen, since the finished test at the top stops later updates.
        messages->SendMessage(nullptr, messages->GetMessageId("HomeButton/Activate"), Variant());
    }
}

void StartupState::Render() const {
    if (camera2d == nullptr) return;  // before PreInit or after PostExit: no screen
    const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
    if (back != nullptr) back->BeginRender();
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushCamera(camera2d);
    RenderDevice::Instance()->BeginRender();
    if (reminder != nullptr) reminder->Render();
    RenderDevice::Instance()->EndRender();
    engine->PopCamera();
    if (back != nullptr) back->EndRender();
}

VORTANE_AUTO_REGISTER(GameState, StartupState)
