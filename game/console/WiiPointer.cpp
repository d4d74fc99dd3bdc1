#include "game/console/WiiPointer.h"

#include <cmath>

#include "base/core/String.h"
#include "base/input/InputController.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/Constants.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "engine/device/ViewPort.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureManager.h"
#include "game/screen/ScreenUtils.h"
#include "platform/gx/GXEnum.h"
#include "platform/wpad/KPAD.h"

bool WiiPointer::isEnabled = false;
TextureBase<TextureImpl>* WiiPointer::texturePointer = nullptr;
int WiiPointer::texturePointerWidth = 0;
int WiiPointer::texturePointerHeight = 0;
int WiiPointer::backBufferWidth = 0;
int WiiPointer::backBufferHeight = 0;
Vector2 WiiPointer::aimPosition[4];
Vector2 WiiPointer::normalizedAimPosition[4];
Vector2 WiiPointer::aimDelta[4];

namespace {

// The default mapper's raw pointer inputs ("gamepad/aim x" and so on).
constexpr unsigned kAimX = 0x4003412E;
constexpr unsigned kAimY = 0x4003412F;
constexpr unsigned kAimDeltaX = 0x40034130;
constexpr unsigned kAimDeltaY = 0x40034131;

// The remotes' pointer smoothing, set again every frame.
constexpr float kPlayRadius = 0.05f;
constexpr float kSensitivity = 0.9f;

// Out-of-range controllers use controller 0 rather than read past the arrays.
int ClampController(int controller) { return controller >= 0 && controller < 4 ? controller : 0; }

float PointerInput(unsigned id, int player) { return InputController::Instance()->ReadInput(id, player, 0); }

// A factor of zero (no letterbox, no view, no back buffer) or one that is not
// finite leaves the aim as the remote reports it instead of making it inf or NaN.
float UsableFactor(float factor) { return std::isfinite(factor) && factor != 0.0f ? factor : 1.0f; }

// The current render view's size; the back buffer's when there is none.
Vector2 CurrentViewSize() {
    const RenderView* view = RenderEngine::Instance()->GetCurrentView();
    if (view != nullptr && view->viewPort != nullptr) {
        return Vector2(float(view->viewPort->width), float(view->viewPort->height));
    }
    return Vector2(float(WiiPointer::backBufferWidth), float(WiiPointer::backBufferHeight));
}

}  // namespace

void WiiPointer::Init() {
    TextureBase<TextureImpl>* cursor =
        TextureManager::Instance()->LoadTexture(String(cursorPath), TextureManager::MIPMAP_NONE);
    if (texturePointer != nullptr) texturePointer->RemoveReference();
    texturePointer = cursor;
    const TextureImpl* impl = cursor != nullptr ? cursor->GetImpl() : nullptr;
    texturePointerWidth = impl != nullptr ? int(impl->GetWidth()) : 0;
    texturePointerHeight = impl != nullptr ? int(impl->GetHeight()) : 0;
    const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
    backBufferWidth = back != nullptr ? int(back->GetWidth()) : 0;
    backBufferHeight = back != nullptr ? int(back->GetHeight()) : 0;
    for (int c = 0; c < 4; ++c) {
        aimPosition[c] = normalizedAimPosition[c] = aimDelta[c] = Vector2();
    }
}

void WiiPointer::Exit() {
    if (texturePointer != nullptr) texturePointer->RemoveReference();
    texturePointer = nullptr;
}

void WiiPointer::Update() {
    if (!isEnabled) return;
    const Vector2 view = CurrentViewSize();
    const float sx = UsableFactor(ScreenUtils::viewToLetterBoxX * view.x / float(backBufferWidth));
    const float sy = UsableFactor(ScreenUtils::viewToLetterBoxY * view.y / float(backBufferHeight));
    InputController* input = InputController::Instance();
    for (int c = 0; c < 4; ++c) {
        KPADSetPosParam(c, kPlayRadius, kSensitivity);
        // While a state is being prepared the input is switched off and the
        // aim reads 0: the pointer stays where it was instead of jumping to
        // the centre for that frame, and does not move.
        if (!input->IsInputEnabled(kAimX, c, 0)) {
            aimDelta[c] = Vector2();
            continue;
        }
        normalizedAimPosition[c] = Vector2(PointerInput(kAimX, c) / sx, PointerInput(kAimY, c) / sy);
        CalculatePixelAimPosition(c, view);
        aimDelta[c] = Vector2(PointerInput(kAimDeltaX, c), PointerInput(kAimDeltaY, c));
    }
}

void WiiPointer::Render() {
    if (!isEnabled || texturePointer == nullptr) return;
    RenderStatesBuffer states;
    states.Set(RenderState::AlphaTest, 1);
    states.Set(RenderState::AlphaFunc, s32(GX_GEQUAL));
    states.Set(RenderState::AlphaRef, 128);
    const float width = float(texturePointerWidth) / UsableFactor(ScreenUtils::refToViewX);
    const float height = float(texturePointerHeight) / UsableFactor(ScreenUtils::refToViewY);
    const float o = Constants::rasterizationOffset;
    const float x0 = aimPosition[0].x + o;
    const float y0 = aimPosition[0].y + o;
    const float x1 = x0 + width;
    const float y1 = y0 + height;
    const Vector3 corners[4] = {{x0, y0, 0.0f}, {x1, y0, 0.0f}, {x1, y1, 0.0f}, {x0, y1, 0.0f}};
    const unsigned white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const Vector2 texCoords[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    Render3D::InternalRenderQuad(corners, white, texCoords, texturePointer);
    states.Reset();
}

Vector2& WiiPointer::GetNormalizedAimPosition(int controller) {
    return normalizedAimPosition[ClampController(controller)];
}

void WiiPointer::CalculatePixelAimPosition(int controller, const Vector2& view) {
    const int c = ClampController(controller);
    const Vector2& n = normalizedAimPosition[c];
    aimPosition[c] = Vector2((n.x + 1.0f) * 0.5f * view.x, (n.y + 1.0f) * 0.5f * view.y);
}
