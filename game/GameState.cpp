/*
 * Gives a state its cameras and fits its 16:9 picture to the output. PreInit creates both cameras,
 * shows them to the current view and turns letterboxing on; PostExit takes them out of the view
 * and deletes them. SetLetterboxing stores the rectangle from CalcLetterbox, which EndRender later
 * uses to redraw the finished picture on black. The sizes and ratios in ScreenUtils are shared by
 * all states, so the latest call decides them.
 */
#include "game/GameState.h"

#include "base/memory/HeapManager.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/OutputDevice.h"
#include "engine/device/RenderDevice.h"
#include "engine/render/Constants.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "engine/textures/TextureBase.h"
#include "game/screen/ScreenUtils.h"

namespace {

constexpr float kWide = 16.0f / 9.0f;

float OutputAspect() {
    const OutputDevice* output = RenderDevice::Instance()->GetOutputDevice();
    return output != nullptr ? output->GetAspectRatio() : 4.0f / 3.0f;
}

}  // namespace

void GameState::Update(float timeStep) {
    if (camera3d != nullptr) camera3d->Update(timeStep);
    if (camera2d != nullptr) camera2d->Update(timeStep);
}

bool GameState::OnMessage(unsigned int, const Variant&) { return false; }

void GameState::PreInit(GameStateStack* owner) {
    stack = owner;
    camera3d = new PerspectiveCamera();
    camera3d->farZ = 1200.0f;
    camera3d->aspectRatio = OutputAspect();
    camera2d = new OrthogonalCamera();
    if (RenderView* view = RenderEngine::Instance()->GetCurrentView()) {
        view->camera3D = camera3d;
        view->camera2D = camera2d;
    }
    // Comes after the camera exists, because it replaces the output's aspect set above with 16:9.
    SetLetterboxing(true);
}

void GameState::PostExit() {
    stack = nullptr;
    // The view must lose its pointers before the cameras are deleted. It is cleared whichever
    // state's cameras it holds, so the stack sets the right ones again after a pop.
    if (RenderView* view = RenderEngine::Instance()->GetCurrentView()) {
        view->camera3D = nullptr;
        view->camera2D = nullptr;
    }
    delete camera2d;
    camera2d = nullptr;
    delete camera3d;
    camera3d = nullptr;
    HeapManager::Purge();
}

void GameState::SetLetterboxing(bool on) {
    letterboxing = on;
    if (on) {
        if (camera3d != nullptr) {
            camera3d->automaticAspect = false;
            camera3d->aspectRatio = kWide;
        }
        letterboxRect = CalcLetterbox();
        ScreenUtils::letterBoxWidth = letterboxRect.width;
        ScreenUtils::letterBoxHeight = letterboxRect.height;
        // Before the view's size is known the ratios stay as they are (no infinity).
        if (ScreenUtils::viewPortWidth > 0 && ScreenUtils::viewPortHeight > 0) {
            // A 640x480 view with a 640x360 letterbox gives the ratios 1.0 and 0.75.
            ScreenUtils::viewToLetterBoxX = float(letterboxRect.width) / float(ScreenUtils::viewPortWidth);
            ScreenUtils::viewToLetterBoxY = float(letterboxRect.height) / float(ScreenUtils::viewPortHeight);
        }
    } else {
        if (camera3d != nullptr) camera3d->aspectRatio = OutputAspect();
        ScreenUtils::letterBoxWidth = ScreenUtils::viewPortWidth;
        ScreenUtils::letterBoxHeight = ScreenUtils::viewPortHeight;
        ScreenUtils::viewToLetterBoxX = 1.0f;
        ScreenUtils::viewToLetterBoxY = 1.0f;
    }
}

// The picture keeps the full width on outputs narrower than 16:9 and the full height otherwise; s
// is the share of the other side it fills. A 640x480 output and buffer give s = (640 / 1.778) /
// 480 = 0.75, so the height is 360 and y is 0.5 * 0.25 * 480 = 60. An exact 16:9 output takes the
// second branch with s = 1 and fills the buffer.
IRect GameState::CalcLetterbox() {
    const RenderDevice* device = RenderDevice::Instance();
    const OutputDevice* output = device->GetOutputDevice();
    const BackBuffer* back = device->GetBackBuffer();
    if (output == nullptr || back == nullptr || output->GetHeight() == 0) return IRect();
    const float w = static_cast<float>(output->GetWidth());
    const float h = static_cast<float>(output->GetHeight());
    const float bw = static_cast<float>(back->GetWidth());
    const float bh = static_cast<float>(back->GetHeight());
    IRect r;
    if (w / h < kWide) {
        const float s = (w / kWide) / h;
        r = IRect(0, static_cast<s32>(0.5f * (1.0f - s) * bh), static_cast<s32>(bw), static_cast<s32>(s * bh));
    } else {
        const float s = kWide * h / w;
        r = IRect(static_cast<s32>(0.5f * (1.0f - s) * bw), 0, static_cast<s32>(s * bw), static_cast<s32>(bh));
    }
    // Clearing the lowest bit rounds down to an even value, for example 61 to 60.
    r.x &= ~1;
    r.y &= ~1;
    r.width &= ~1;
    r.height &= ~1;
    return r;
}

// The picture drawn so far is copied out, the buffer cleared to black, and
// the copy drawn back squeezed into the letterbox rectangle.
void GameState::EndRender() const {
    // Without its 2D camera (before PreInit, after PostExit) there is no
    // screen to draw the copy on.
    if (!letterboxing || camera2d == nullptr) return;
    RenderDevice* device = RenderDevice::Instance();
    const BackBuffer* back = device->GetBackBuffer();
    const TextureBase<TextureImpl>* picture = back->GetTexture();
    back->BeginRender();
    device->BeginRender();
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushCamera(camera2d);
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 255), 1.0f, 0);
    const float o = Constants::rasterizationOffset;
    const float x0 = float(letterboxRect.x) + o;
    const float y0 = float(letterboxRect.y) + o;
    const float x1 = float(letterboxRect.x + letterboxRect.width) + o;
    const float y1 = float(letterboxRect.y + letterboxRect.height) + o;
    // The 3D camera's 16:9 view was drawn over the whole buffer, so on a 4:3 output it is
    // stretched in height; mapping the full texture onto the smaller quad restores the
    // proportions. In the 640x480 case the quad runs from y 60 to 420, plus the offset.
    const Vector3 corners[4] = {{x0, y0, 0.0f}, {x1, y0, 0.0f}, {x1, y1, 0.0f}, {x0, y1, 0.0f}};
    const unsigned white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const Vector2 uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    Render3D::InternalRenderQuad(corners, white, uv, picture);
    engine->PopCamera();
    device->EndRender();
    back->EndRender();
}
