/*
 * Shows a sprite-sheet animation in the middle of the back buffer. Init takes the sheet and works
 * out the rectangle through Align2d, Update steps the frame by time, and Render2d draws that
 * frame's cell. Nothing moves or shows until Init has run and SetEnabled(true) was called, in
 * either order. Exit gives up only the sheet, so Update still counts afterwards while Render2d
 * draws no quad.
 */
#include "game/screen/LoadingScreen.h"

#include <cmath>

#include "engine/device/BackBuffer.h"
#include "engine/device/OutputDevice.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/Constants.h"
#include "engine/render/Render3D.h"
#include "engine/textures/TextureBase.h"
#include "game/screen/Align2d.h"
#include "platform/gx/GXEnum.h"

void LoadingScreen::Init(TextureBase<TextureImpl>* sheet) {
    // The new reference is taken before the old one is dropped, so passing the sheet already held
    // cannot free it in between.
    if (sheet != nullptr) {
        sheet->AddReference();
    }
    if (texture != nullptr) {
        texture->RemoveReference();
    }
    texture = sheet;

    RenderDevice* device = RenderDevice::Instance();
    const BackBuffer* backBuffer = device->GetBackBuffer();
    const unsigned backWidth = backBuffer ? backBuffer->GetWidth() : 0;
    const unsigned backHeight = backBuffer ? backBuffer->GetHeight() : 0;
    const OutputDevice* output = device->GetOutputDevice();
    if (output != nullptr && output->GetWidth() > 1 && output->GetHeight() > 1) {
        Align2d::SetOutputWindow(output->GetWidth(), output->GetHeight());
    } else {
        // No usable output size: without a correction rather than dividing by it.
        Align2d::SetOutputWindow(backWidth, backHeight);
    }

    // Reference and current screen are equal, so the scales are 1 and only the pixel-aspect
    // correction changes the size. This overwrites the settings other users of Align2d share.
    Align2d::SetReferenceScreen(640.0f, 480.0f, 640.0f, 480.0f);
    Align2d::Specifier centred;
    centred.xAlign = Align2d::COORD_CENTER;
    centred.yAlign = Align2d::COORD_CENTER;
    centred.widthAlign = Align2d::SIZE_KEEP;
    centred.heightAlign = Align2d::SIZE_KEEP;
    centred.correct = true;
    const IRect corrected = centred.Apply(IRect(0, 0, 128, 128));
    rect.width = corrected.width;
    rect.height = corrected.height;
    // Only the corrected size is used; the position comes from the real back buffer, which need
    // not be 640 x 480. For 640 x 480 shown at 854 x 480 the size is 95 x 128, at x = 320 - 47 =
    // 273 and y = 240 - 64 = 176.
    rect.x = s32(backWidth / 2) - corrected.width / 2;
    rect.y = s32(backHeight / 2) - corrected.height / 2;

    timer = 0.0f;
    frame = 0;
    isInitialised = true;
}

void LoadingScreen::Exit() {
    if (texture != nullptr) {
        texture->RemoveReference();
        texture = nullptr;
    }
}

void LoadingScreen::Update(float dt) {
    if (!isInitialised || !isEnabled) {
        return;
    }
    timer += dt;
    if (timer > frameTime) {
        // The remainder is kept but whole missed steps are dropped: 0.13 s from zero leaves 0.01 s
        // and advances one frame.
        timer = std::fmod(timer, frameTime);
        frame = (frame + 1) % frameCount;
    }
}

void LoadingScreen::GetUvsForFrame(unsigned int n, FRect& uv) const {
    // Frame 6 is column 2, row 1, so it starts at (0.5, 0.333). The last frame, 10, leaves the
    // twelfth cell unused.
    uv.Set(0.25f * float(n % 4), (1.0f / 3.0f) * float(n / 4), 0.25f, 1.0f / 3.0f);
}

void LoadingScreen::Render2d() const {
    if (!isInitialised || !isEnabled) {
        return;
    }
    RenderStatesBuffer states;
    states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
    states.Set(RenderState::BlendSrc, s32(GX_BL_SRCALPHA));
    states.Set(RenderState::BlendDst, s32(GX_BL_INVSRCALPHA));
    states.Set(RenderState::DepthWrite, 0);
    RenderDevice* device = RenderDevice::Instance();
    const BackBuffer* backBuffer = device->GetBackBuffer();
    backBuffer->BeginRender();
    device->BeginRender();
    if (frame >= 0 && texture != nullptr) {
        const float o = Constants::rasterizationOffset;
        const float x0 = float(rect.x) + o;
        const float y0 = float(rect.y) + o;
        const float x1 = float(rect.x + rect.width) + o;
        const float y1 = float(rect.y + rect.height) + o;
        const Vector3 corners[4] = {{x0, y0, 0.0f}, {x1, y0, 0.0f}, {x1, y1, 0.0f}, {x0, y1, 0.0f}};
        const unsigned white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        FRect uv;
        GetUvsForFrame(unsigned(frame), uv);
        const Vector2 texCoords[4] = {{uv.x, uv.y},
                                      {uv.x + uv.width, uv.y},
                                      {uv.x + uv.width, uv.y + uv.height},
                                      {uv.x, uv.y + uv.height}};
        Render3D::InternalRenderQuad(corners, white, texCoords, texture);
    }
    device->EndRender();
    backBuffer->EndRender();
    states.Reset();
}
