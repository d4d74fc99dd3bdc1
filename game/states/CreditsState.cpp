/*
 * Plays a looping video behind the UI panels. InitAsync opens the video, Update advances the UI,
 * the 2D camera and the video, and Render draws two passes into the current render target: the
 * video first, stretched to the target's size, then the panels over it. A null video pointer is
 * the sign that opening failed, and Update, Render and the destructor test for it.
 */
#include "game/states/CreditsState.h"

#include "base/core/VortaneAutoRegister.h"
#include "base/math/ColorRGBA.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/IRenderTarget.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderState.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderTargetMgr.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "game/video/VornVideo.h"
#include "ui/CMain.h"

CreditsState::~CreditsState() {
    if (video != nullptr) video->Close();
    delete video;
}

void CreditsState::InitAsync(GameStateParameters*) {
    video = new VornVideo();
    // On failure the object is deleted at once, so the later methods meet either an opened video
    // or null.
    if (!video->Open(kVideoPath, true)) {
        delete video;
        video = nullptr;
    }
}

void CreditsState::Update(float dt) {
    GameState::Update(dt);
    CVesk::CMain::Instance()->Update(dt);
    if (camera2d != nullptr) camera2d->Update(dt);
    if (video != nullptr) {
        // Restarted in the update after the one that played the last frame.
        if (video->IsFinished()) video->Restart();
        video->Update(dt);
    }
}

void CreditsState::Render() const {
    RenderEngine* engine = RenderEngine::Instance();
    RenderDevice* device = RenderDevice::Instance();
    RenderTargetMgr::Instance()->SetRenderTarget(device->GetBackBuffer());
    IRenderTarget* target = RenderTargetMgr::Instance()->GetRenderTarget();
    target->BeginRender();
    GameState::BeginRender();
    device->BeginRender();
    engine->PushCamera(camera2d);
    device->Clear(RenderDevice::CLEAR_COLOR, ColorRGBA(0, 0, 0, 255), 1.0f, 0);
    RenderStatesBuffer outer;
    outer.Set(RenderState::DepthTest, s32(0));
    outer.Set(RenderState::CullMode, s32(0));
    if (video != nullptr) {
        RenderStatesBuffer inner;
        inner.Set(RenderState::AlphaTest, s32(0));
        inner.Set(RenderState::BlendMode, s32(0));
        inner.Set(RenderState::DepthTest, s32(0));
        inner.Set(RenderState::CullMode, s32(0));
        const IVector2 size = video->GetVideoSize();
        // The size test guards the divisions below. Each axis is scaled on its own, so the picture
        // fills the target whatever its shape: a 640 x 448 video on a 640 x 480 target gets
        // factors 1.0 and about 1.07.
        if (size.x > 0 && size.y > 0) {
            video->Render(0.0f, 0.0f, float(target->GetWidth()) / float(size.x),
                          float(target->GetHeight()) / float(size.y));
        }
        // Both buffers set depth test and culling, so they are reset in the reverse order of their
        // use.
        inner.Reset();
    }
    engine->PopCamera();
    device->EndRender();
    outer.Reset();
    // The second pass needs the camera again, as the first one popped it. It does not clear, or
    // the video would be lost under the panels.
    engine->PushCamera(camera2d);
    device->BeginRender();
    CVesk::CMain::Instance()->Render2D(target);
    device->EndRender();
    engine->PopCamera();
    target->EndRender();
    GameState::EndRender();
}

VORTANE_AUTO_REGISTER(GameState, CreditsState)
