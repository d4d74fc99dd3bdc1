/*
 * Updates and draws the UI held by CVesk::CMain, and runs the delay that gives the HOME button
 * menu back after a workout. The delay lives in three globals, not in the state: Init arms it,
 * Update counts it down and clears the flags. Render draws the UI in two passes, first through the
 * 3D camera and then through the 2D camera, both into the same render target.
 */
#include "game/states/MainMenuState.h"

#include "base/core/VortaneAutoRegister.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/IRenderTarget.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderTargetMgr.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/RenderEngine.h"
#include "game/GameApplication.h"
#include "game/GameStateStack.h"
#include "game/console/WiiPointer.h"
#include "platform/gx/GXEnum.h"
#include "ui/CMain.h"

bool BANANA_IN_WORKOUT_STATE = false;
bool BANANA_HBM_FIX = false;
float BANANA_TIME = 0.0f;

void MainMenuState::Init(GameStateParameters*) {
    if (BANANA_IN_WORKOUT_STATE) {
        // Restarting the clock here matters because Update adds to BANANA_TIME even when no delay
        // is armed.
        BANANA_HBM_FIX = true;
        BANANA_TIME = 0.0f;
    }
}

void MainMenuState::Update(float timeStep) {
    BANANA_TIME += timeStep;
    // The comparison is strict: with steps of 0.5 s the fourth update reaches exactly 2.0 and does
    // nothing, and the fifth enables the menu. Clearing the flags makes this happen once per
    // arming.
    if (BANANA_HBM_FIX && BANANA_TIME > kHbmDelay) {
        if (g_pGameApp != nullptr) g_pGameApp->EnableHbm(true);
        BANANA_HBM_FIX = false;
        BANANA_IN_WORKOUT_STATE = false;
    }
    GameState::Update(timeStep);
    CVesk::CMain::Instance()->Update(timeStep);
}

void MainMenuState::Render() const {
    // Without its cameras (before PreInit, after PostExit) there is no screen.
    if (camera2d == nullptr || camera3d == nullptr) return;
    RenderDevice* device = RenderDevice::Instance();
    RenderEngine* engine = RenderEngine::Instance();
    RenderTargetMgr* targets = RenderTargetMgr::Instance();
    targets->SetRenderTarget(device->GetBackBuffer());
    IRenderTarget* target = targets->GetRenderTarget();
    CVesk::CMain* ui = CVesk::CMain::Instance();
    if (target != nullptr) target->BeginRender();
    GameState::BeginRender();

    device->BeginRender();
    engine->PushCamera(camera3d);
    // The only clear of the frame; the 2D pass below draws over the 3D result.
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 255), 1.0f, 0);
    RenderStatesBuffer states;
    states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
    states.Set(RenderState::BlendSrc, s32(GX_BL_SRCALPHA));
    states.Set(RenderState::BlendDst, s32(GX_BL_INVSRCALPHA));
    states.Set(RenderState::CullMode, s32(0));
    states.Set(RenderState::DepthTest, s32(0));
    ui->Render3D(target);
    // Ends the 3D pass's blend, cull and depth settings before the 2D pass begins.
    states.Reset();
    engine->PopCamera();
    device->EndRender();

    engine->PushCamera(camera2d);
    device->BeginRender();
    ui->Render2D(target);
    // One cursor a frame, also while a state change keeps two states on the
    // stack; a state pushed frozen over this one draws none.
    const GameStateStack* stack = GetStack();
    const GameState* top = stack != nullptr ? stack->GetTop() : nullptr;
    const bool onTop = top == this || (top != nullptr && top->IsFrozen());
    // ClaimPointer is asked only when this state may draw the cursor, so a state lower down does
    // not use up the frame's claim. Without a stack there is nobody to share with and the cursor
    // is drawn.
    if (stack == nullptr || (onTop && stack->ClaimPointer())) WiiPointer::Render();
    device->EndRender();
    engine->PopCamera();

    if (target != nullptr) target->EndRender();
    GameState::EndRender();
}

bool MainMenuState::OnMessage(unsigned int message, const Variant& value) {
    GameState::OnMessage(message, value);
    // The base class handles the message first, but its result is dropped and the answer is false
    // for every message.
    return false;
}

VORTANE_AUTO_REGISTER(GameState, MainMenuState)
