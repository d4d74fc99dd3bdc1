/*
 * Start-up screen whose loading and presentation run side by side. InitAsync prepares the
 * pictures, creates the worker and opens the video. Update then steps through fade-in, hold and
 * fade-out for each splash, with ChangeSplashScreen moving to the next one. The worker and the
 * main thread meet in the atomic loadingDone flag, and IsFinished needs both that flag and the
 * DONE phase. Exit has to join the worker before the state goes away, because the thread body runs
 * on this object.
 */
#include "game/states/LogoAndStartupState.h"

#include "base/core/VortaneAutoRegister.h"
#include "base/threads/Thread.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/textures/TextureManager.h"
#include "game/GameApplication.h"
#include "game/GameEnvironment.h"
#include "game/services/Global.h"
#include "game/states/LogoState.h"
#include "game/video/VornVideo.h"

LogoAndStartupState::~LogoAndStartupState() { Exit(); }

String LogoAndStartupState::GetDisclaimerPath(int gameRegion) {
    return String::Create("[PFP]/Startup/Disclaimer_%s.tga", gameRegion == 1 ? "RAVO_EN" : "DAZO_EN");
}

void LogoAndStartupState::InitAsync(GameStateParameters*) {
    InitializeLocaDb();
    PrecacheShaders();
    TextureManager* textures = TextureManager::Instance();
    splash[0] = textures->LoadTexture(GetDisclaimerPath(Global::GAME_REGION), TextureManager::MIPMAP_NONE);
    holdTimes[0] = 6.0f;
    splash[1] = textures->LoadTexture(String("[PFP]/Startup/ondravel_logo.tga"), TextureManager::MIPMAP_NONE);
    holdTimes[1] = 4.0f;
    worker = new Thread(Thread::Body(this, &LogoAndStartupState::ThreadProc), nullptr, 24, 64 * 1024, 1,
                        "InitializeStartupData");
    // Deleting null is harmless, so this covers a first call as well as a repeated one.
    // OpenLogoVideo may return null; Update then passes over the video.
    delete videos[0];
    videos[0] = LogoState::OpenLogoVideo();
    videoIndex = -1;
}

void LogoAndStartupState::LoadStartupData() { InitializeStartupData(String("MainMenuState"), String("")); }

unsigned LogoAndStartupState::ThreadProc(const ThreadArgument&) {
    LoadStartupData();
    // Set only after the load has returned, so a main thread that reads true also sees the data
    // the worker wrote.
    loadingDone.store(true);
    return 0;
}

void LogoAndStartupState::Exit() {
    // Taking each entry by reference lets the loop null the array itself, so a second Exit, such
    // as the destructor's, releases nothing twice.
    for (TextureBase<TextureImpl>*& picture : splash) {
        if (picture != nullptr) picture->RemoveReference();
        picture = nullptr;
    }
    if (worker != nullptr) {
        worker->running = false;
        Thread::Join(worker->osThread);
        delete worker;
        worker = nullptr;
    }
    if (videos[0] != nullptr) {
        videos[0]->Close();
        delete videos[0];
        videos[0] = nullptr;
    }
}

void LogoAndStartupState::Update(float timeStep) {
    GameState::Update(timeStep);
    if (camera2d != nullptr) camera2d->Update(timeStep);

    if (videoIndex == 0) {
        VornVideo* video = videos[0];
        if (video == nullptr || video->IsFinished()) {
            videoIndex = 1;
        } else {
            video->Update(timeStep);
        }
    }
    if (videoIndex == 0) return;  // the video cannot be skipped

    // Time spent in the video never reaches this line, so the second picture starts with its full
    // hold time.
    splashTime += timeStep;
    if (phase == FADING_IN) {
        alpha += fadeSpeed * timeStep;
        if (alpha >= 1.0f) {
            alpha = 1.0f;
            phase = HOLDING;
        }
    } else if (phase == HOLDING) {
        // splashTime has run since the fade-in began: the disclaimer holds until 6 s, then needs
        // 0.5 s to fade at speed 2, about 6.5 s in all.
        if (splashTime > holdTimes[splashIndex]) phase = FADING_OUT;
    } else if (phase == FADING_OUT) {
        alpha -= fadeSpeed * timeStep;
        if (alpha <= 0.0f) {
            alpha = 0.0f;
            ChangeSplashScreen();
        }
    }
    if (phase != DONE && LogoState::IsSkipPressed() && splashTime > minimumTime) phase = FADING_OUT;
}

void LogoAndStartupState::ChangeSplashScreen() {
    ++splashIndex;
    if (splashIndex == 1) {
        // The publisher's video plays between the disclaimer and the studio's picture.
        videoIndex = 0;
        if (videos[0] != nullptr) videos[0]->Restart();
    }
    splashTime = 0.0f;
    alpha = 0.0f;
    phase = FADING_IN;
    if (splashIndex >= 2) {
        phase = DONE;
        // Render still indexes splash with this after the end, so it stays at the last valid
        // entry; alpha 0 keeps that picture invisible.
        splashIndex = 1;
        if (!loadingDone.load() && g_pGameApp != nullptr) g_pGameApp->GetLoadingScreen().SetEnabled(true);
    }
}

void LogoAndStartupState::Render() const {
    LogoState::RenderLogoScreen(*this, videos[0], videoIndex == 0, splash[splashIndex], alpha);
}

VORTANE_AUTO_REGISTER(GameState, LogoAndStartupState)
