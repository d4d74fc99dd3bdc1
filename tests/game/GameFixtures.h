#pragma once
// Bring-ups the game tests share: a state that does nothing; the progressive
// device on a digital TV with the drawing engine up (letterbox and stage
// pictures); the headless game application on the demo disc with its save
// files in the test's folder (whole-frame tests).
#include <gtest/gtest.h>

#include <string>

#include "base/input/GamepadInputWii.h"
#include "base/threads/CriticalSection.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/frame/HalcyrumApplication.h"
#include "engine/render/Render3D.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureManager.h"
#include "game/GameApplication.h"
#include "game/GameState.h"
#include "game/console/ResetHandling.h"
#include "game/states/MainMenuState.h"
#include "platform/host/HostOptions.h"
#include "platform/nand/NAND.h"
#include "profile/ProfileStorage.h"
#include "platform/os/OSTime.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"
#include "platform/wpad/WPADHost.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/support/TestFolder.h"
#include "ui/CMain.h"

namespace gametest {

// Does nothing; tests' own states derive from it and override what they record.
class PlainState : public GameState {
public:
    const char* GetName() const override { return "PlainState"; }
    void Init(GameStateParameters*) override {}
    void InitAsync(GameStateParameters*) override {}
    void PostInit(GameStateParameters*) override {}
    void Exit() override {}
    void Render() const override {}
};

// A progressive 640 x 480 back buffer on a digital TV; the output's shape is
// the test's to set.
class ProgressiveDeviceTest : public devicetest::DeviceTest {
protected:
    void Configure() override {
        SCHostSetProgressiveMode(1);
        VIHostSetDTVStatus(1);
    }
    // Shaders, the texture manager when asked for, and Render3D. The library
    // was reset: nothing the engine sent before is still set.
    static void StartDrawing(bool textures) {
        for (auto& entry : RenderStatesCacheBase::states) entry.appliedValue = -1;
        VertexDeclaration::InvalidateCache();
        TextureUnit::InvalidateCache();
        ShaderManager::Instance()->Init();
        if (textures) TextureManager::Instance()->Init();
        Render3D::Init();
    }
    static void StopDrawing(bool textures) {
        Render3D::Exit();
        if (textures) TextureManager::Instance()->Exit();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
    }
};

// The game application headless on the virtual clock. The test registers its
// own states before StartGame; its tear-down calls StopGame, then RestoreHost.
class HeadlessGameTest : public ::testing::Test {
protected:
    explicit HeadlessGameTest(const char* folderName) : folder(folderName) {}

    // A fresh reset state and broadcast list, "fitness --headless" with the
    // save files in the test's folder, the virtual clock, the application.
    void StartGame() {
        ResetHandling::HostReset();
        ForgetWorkoutReturn();
        CVesk::CMain::Instance()->ClearBroadcasts();
        // Remotes started afresh: a stand-in reset by an earlier test leaves none connected.
        GamepadInputWii::AtExit();
        WPADHostReset();
        const char* args[] = {"fitness", "--headless"};
        std::string error;
        ASSERT_TRUE(HostParseOptions(2, args, error)) << error;
        HostGetOptions().nandDir = folder.Path("nand");
        // The flash as a fresh console's, with no storage error recorded.
        NANDHostReset();
        NANDHostSetRoot(nullptr);
        ProfileStorage::AtExit();
        OSSetVirtualTime(true);
        g_pGameApp = new GameApplication();
        frame = new HalcyrumApplication(2, args, g_pGameApp);
    }
    void StopGame() {
        delete frame;
        frame = nullptr;
        delete g_pGameApp;
        g_pGameApp = nullptr;
    }
    // The reset state, the remote's script and the wall clock as before.
    static void RestoreHost() {
        ResetHandling::HostReset();
        ForgetWorkoutReturn();
        ProfileStorage::AtExit();
        NANDHostReset();
        WPADHostUnloadScript();
        OSSetVirtualTime(false);
    }
    // A workout left by an earlier test would hold the HOME menu back for 2 s
    // at the main menu.
    static void ForgetWorkoutReturn() {
        BANANA_IN_WORKOUT_STATE = BANANA_HBM_FIX = false;
        BANANA_TIME = 0.0f;
    }
    // One frame as the engine frame runs it (remote 0 is connected).
    static void Frame() {
        GamepadInputWii::Instance()->Update(1.0f / 60.0f);
        g_pGameApp->Update(1.0f / 60.0f);
        CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
        lock.Lock();
        g_pGameApp->PrePresent();
        g_pGameApp->Render();
        lock.Unlock();
    }

    HalcyrumApplication* frame = nullptr;
    const TestFolder folder;
};

}  // namespace gametest
