/*
 * Draws one frame of a plain developer screen: it sets the render states, clears colour and depth,
 * draws the picture as one textured quad and then closes what it opened in reverse order. The
 * states are reset before the device pass ends, and the back buffer is closed last. With a null
 * picture, or a state that has no 2D camera, the frame is just the grey clear.
 */
#include "game/states/DeveloperGreyScreen.h"

#include "base/math/ColorRGBA.h"
#include "base/math/Vector2.h"
#include "base/math/Vector3.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/Constants.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "game/GameState.h"
#include "platform/gx/GXEnum.h"

void RenderDeveloperGreyScreen(const GameState& state, const TextureBase<TextureImpl>* picture) {
    RenderDevice* device = RenderDevice::Instance();
    const BackBuffer* back = device->GetBackBuffer();
    // Straight into the back buffer: these screens are not letterboxed.
    if (back != nullptr) back->BeginRender();
    device->BeginRender();
    RenderStatesBuffer states;
    states.Set(RenderState::CullMode, s32(GX_CULL_NONE));
    states.Set(RenderState::DepthWrite, s32(0));
    states.Set(RenderState::DepthTest, s32(0));
    states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(128, 128, 128, 255), 1.0f, 0);
    if (picture != nullptr && state.GetCamera2d() != nullptr) {
        RenderEngine* engine = RenderEngine::Instance();
        engine->PushCamera(state.GetCamera2d());
        const float o = Constants::rasterizationOffset;
        // Corners and texture coordinates share an index, so both arrays must keep the same order:
        // (0, 0) goes with the corner at the origin and (1, 1) with the one at (640, 480). The
        // offset moves the four corners alike, so the quad keeps its size.
        const Vector3 corners[4] = {{o, o, 0.0f}, {640.0f + o, o, 0.0f}, {640.0f + o, 480.0f + o, 0.0f},
                                    {o, 480.0f + o, 0.0f}};
        const Vector2 uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        const unsigned colours[4] = {ColorRGBA::WHITE.value, ColorRGBA::WHITE.value, ColorRGBA::WHITE.value,
                                     ColorRGBA::WHITE.value};
        Render3D::InternalRenderQuad(corners, colours, uv, picture);
        engine->PopCamera();
    }
    states.Reset();
    device->EndRender();
    if (back != nullptr) back->EndRender();
}
