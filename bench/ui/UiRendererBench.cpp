// The UI renderer's draws, each beside its reference in the same run:
// a full-screen textured quad through CVeskRenderer (four stages) beside the
// engine's one-stage TextureColorShader quad with the same blending (goal:
// within 1.3x); a 30-quad bitmap list beside the same 30 quads drawn one by
// one through RenderDirect (goal: faster). Every iteration waits for the
// drawing to finish.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/math/Matrix4Util.h"
#include "base/memory/MemoryStartup.h"
#include "bench/ui/UiBenchSupport.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureManager.h"
#include "platform/gx/GX.h"
#include "platform/os/OSTime.h"
#include "ui/CVeskRenderer.h"
#include "ui/CVeskTexture.h"

namespace {

using R = vesk::Renderer;

// The device, shaders, a 256 x 256 texture and a renderer over 640 x 480, made once for the run.
struct UiBenchScene {
    UiBenchScene() {
        StartUiBenchDevice(states);
        texture = new TextureBase<TextureImpl>(256, 256, TEXTURE_FORMAT_RGBA8, 1, 0);
        texture->GetImpl()->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
        u8* data = texture->GetImpl()->GetLockedData();
        for (u32 i = 0; i < texture->GetImpl()->GetLockedSize(); ++i) data[i] = u8(i * 7 + (i >> 9));
        texture->GetImpl()->Unlock(0);
        const String name = TextureManager::Instance()->NormalizeFilename("uibench/picture.png");
        TextureManager::Info info{TextureManager::MIPMAP_NONE, texture};
        TextureManager::Instance()->InsertTextureInfo(name, info);
        wrapped.Load("uibench/picture.png");
        renderer = new CVesk::CVeskRenderer(nullptr);
        renderer->projectionMatrix = Matrix4Util::CreateOrthogonalProjection(0.0f, 640.0f, 0.0f, 480.0f, 0.0f, 1.001f);
        renderer->BeginRendering(nullptr);
        renderer->ApplyTexture(&wrapped, true);
        renderer->SetPixelHandling(vesk::ColorTransform{}, R::kNormal);
    }
    RenderStatesBuffer states;
    TextureBase<TextureImpl>* texture = nullptr;
    CVesk::CVeskTexture wrapped;
    CVesk::CVeskRenderer* renderer = nullptr;
};

UiBenchScene& TheUiBenchScene() {
    static UiBenchScene* scene = new UiBenchScene();  // kept to the end of the run
    return *scene;
}

// Two triangles in format 3 (XY, UV, colour a, b, g, r).
void UiBenchQuad(std::vector<unsigned char>& out, float x0, float y0, float x1, float y1) {
    const float c[6][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x1, y1, 1, 1}, {x0, y1, 0, 1}, {x0, y0, 0, 0}};
    const unsigned char colour[4] = {230, 200, 180, 160};
    for (const auto& v : c) {
        const size_t at = out.size();
        out.resize(at + 20);
        std::memcpy(&out[at], v, 16);
        std::memcpy(&out[at + 16], colour, 4);
    }
}

void BM_UiFullScreenQuad_CVeskRenderer(benchmark::State& state) {
    UiBenchScene& scene = TheUiBenchScene();
    std::vector<unsigned char> quad;
    UiBenchQuad(quad, 0, 0, 640, 480);
    for (auto _ : state) {
        scene.renderer->RenderDirect(quad.data(), 6, R::VERTEX_XY32UV32C32, R::kTriangleList);
        GXDrawDone();
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_UiFullScreenQuad_CVeskRenderer);

// Reference: the engine's textured quad with the same blending and matrices.
void BM_UiFullScreenQuad_TextureColorShader(benchmark::State& state) {
    UiBenchScene& scene = TheUiBenchScene();
    const Vector3 positions[4] = {{0, 0, 1}, {640, 0, 1}, {640, 480, 1}, {0, 480, 1}};
    const unsigned int colours[4] = {0xA0B4C8E6u, 0xA0B4C8E6u, 0xA0B4C8E6u, 0xA0B4C8E6u};
    const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (auto _ : state) {
        RenderStatesBuffer blend;
        blend.Set(RenderState::BlendMode, 1);
        blend.Set(RenderState::BlendSrc, 4);
        blend.Set(RenderState::BlendDst, 5);
        RenderEngine::Instance()->PushProjectionMatrix(scene.renderer->projectionMatrix);
        Render3D::InternalRenderQuad(positions, colours, uv, scene.texture);
        RenderEngine::Instance()->PopProjectionMatrix();
        blend.Reset();
        GXDrawDone();
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_UiFullScreenQuad_TextureColorShader);

// 30 quads of 24 x 24 pixels on a 6 x 5 grid.
std::vector<unsigned char> UiBenchThirtyQuads() {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 30; ++i) {
        const float x = 40.0f + float(i % 6) * 90.0f, y = 40.0f + float(i / 6) * 80.0f;
        UiBenchQuad(bytes, x, y, x + 24.0f, y + 24.0f);
    }
    return bytes;
}

void BM_UiBitmapList30Quads(benchmark::State& state) {
    UiBenchScene& scene = TheUiBenchScene();
    const std::vector<unsigned char> bytes = UiBenchThirtyQuads();
    std::vector<R::VertexXY32UV32C32> list(180);
    for (size_t i = 0; i < list.size(); ++i) {
        std::memcpy(&list[i].x, &bytes[i * 20], 16);
        std::memcpy(&list[i].color, &bytes[i * 20 + 16], 4);
    }
    for (auto _ : state) {
        scene.renderer->RenderBitmapList(list.data(), list.size());
        GXDrawDone();
    }
    state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_UiBitmapList30Quads);

// Reference: the same quads, one RenderDirect each.
void BM_UiRenderDirect30Quads(benchmark::State& state) {
    UiBenchScene& scene = TheUiBenchScene();
    const std::vector<unsigned char> bytes = UiBenchThirtyQuads();
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i)
            scene.renderer->RenderDirect(&bytes[size_t(i) * 120], 6, R::VERTEX_XY32UV32C32, R::kTriangleList);
        GXDrawDone();
    }
    state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_UiRenderDirect30Quads);

}  // namespace
