#pragma once
// A started render device (headless) with the shader manager, the texture
// manager, Render3D and a UI renderer over the whole back buffer (640 x 480 movie
// space, the panel's orthographic projection), culling off as the host draws
// UI, the picture cleared to black. Parameter: the drawing workers (1 draws
// on the calling thread; more defer drawing to workers).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/math/Matrix4Util.h"
#include "engine/device/IRenderTarget.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "ui/CBackBufferDuplicator.h"
#include "ui/CVeskRenderer.h"
#include "ui/CVeskTexture.h"

namespace uidraw {

// The back buffer, counting how often drawing into it ends and begins again.
class CountingTarget : public IRenderTarget {
public:
    TextureBase<TextureImpl>* GetTexture() const override { return BackBufferOf()->GetTexture(); }
    unsigned GetWidth() const override { return BackBufferOf()->GetWidth(); }
    unsigned GetHeight() const override { return BackBufferOf()->GetHeight(); }
    void BeginRender() const override {
        ++begins;
        BackBufferOf()->BeginRender();
    }
    void EndRender() const override {
        ++ends;
        BackBufferOf()->EndRender();
    }
    static const BackBuffer* BackBufferOf() { return RenderDevice::Instance()->GetBackBuffer(); }
    mutable int begins = 0;
    mutable int ends = 0;
};

// Vertex records as the port hands them over: floats in host order, colours
// as the bytes alpha, blue, green, red.
struct VertexBytes {
    std::vector<unsigned char> bytes;
    unsigned long count = 0;
    void Float(float f) {
        unsigned char b[4];
        std::memcpy(b, &f, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void Bytes(const unsigned char (&c)[4]) { bytes.insert(bytes.end(), c, c + 4); }
    void XY(float x, float y) {
        Float(x);
        Float(y);
        ++count;
    }
    void XYC(float x, float y, const unsigned char (&abgr)[4]) {
        XY(x, y);
        Bytes(abgr);
    }
    void XYUV(float x, float y, float u, float v) {
        XY(x, y);
        Float(u);
        Float(v);
    }
    void XYUVC(float x, float y, float u, float v, const unsigned char (&abgr)[4]) {
        XYUV(x, y, u, v);
        Bytes(abgr);
    }
};

// Two triangles over (x0, y0)-(x1, y1), corners 1, 2, 3, 3, 4, 1.
inline VertexBytes QuadXYC(float x0, float y0, float x1, float y1, const unsigned char (&abgr)[4]) {
    VertexBytes v;
    const float c[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (const auto& p : c) v.XYC(p[0], p[1], abgr);
    return v;
}
inline VertexBytes QuadXY(float x0, float y0, float x1, float y1) {
    VertexBytes v;
    const float c[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (const auto& p : c) v.XY(p[0], p[1]);
    return v;
}
inline VertexBytes QuadXYUV(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    VertexBytes v;
    const float c[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                           {x1, y1, u1, v1}, {x0, y1, u0, v1}, {x0, y0, u0, v0}};
    for (const auto& p : c) v.XYUV(p[0], p[1], p[2], p[3]);
    return v;
}

// A 4 x 4 RGBA8 texture (one tile): texel (x, y) from colours[4y + x] as r, g, b, a.
inline TextureBase<TextureImpl>* MakeTexture4x4(const GXColor (&colours)[16]) {
    auto* texture = new TextureBase<TextureImpl>(4, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
    texture->GetImpl()->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
    u8* tile = texture->GetImpl()->GetLockedData();
    for (int i = 0; i < 16; ++i) {
        tile[i * 2] = colours[i].a;
        tile[i * 2 + 1] = colours[i].r;
        tile[32 + i * 2] = colours[i].g;
        tile[32 + i * 2 + 1] = colours[i].b;
    }
    texture->GetImpl()->Unlock(0);
    return texture;
}

class UiDrawTest : public devicetest::DeviceTest, public ::testing::WithParamInterface<u32> {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        GXHostSetWorkerCount(GetParam());
        GXHostSetDeferred(GetParam() > 1);
        // The library was reset: nothing the engine sent before is still set.
        for (auto& entry : RenderStatesCacheBase::states) entry.appliedValue = -1;
        VertexDeclaration::InvalidateCache();
        TextureUnit::InvalidateCache();
        ShaderManager::Instance()->Init();
        TextureManager::Instance()->Init();
        Render3D::Init();
        states.Set(RenderState::CullMode, 0);
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
        target = new CountingTarget();
        renderer = new CVesk::CVeskRenderer(&duplicator);
        renderer->renderTarget = target;
        renderer->projectionMatrix = Matrix4Util::CreateOrthogonalProjection(0.0f, 640.0f, 0.0f, 480.0f, 0.0f, 1.001f);
        renderer->viewMatrix = Matrix4();
        renderer->BeginRendering(nullptr);
        stackDepth = RenderStatesStack::GetDepth();
    }
    void TearDown() override {
        renderer->EndRendering();
        delete renderer;
        delete target;
        states.Reset();
        duplicator.DeleteRenderTarget();
        duplicator.DeleteQueuedRenderTargets();
        Render3D::Exit();
        TextureManager::Instance()->Exit();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        DeviceTest::TearDown();
    }

    int Draw(const VertexBytes& v, vesk::Renderer::VertexFormat format,
             vesk::Renderer::PrimitiveType primitive = vesk::Renderer::kTriangleList) {
        return renderer->RenderDirect(v.bytes.data(), v.count, format, primitive);
    }
    // A loaded CVeskTexture holding a reference to the engine texture.
    static CVesk::CVeskTexture* Wrap(TextureBase<TextureImpl>* texture) {
        auto* wrapped = new CVesk::CVeskTexture();
        texture->AddReference();
        wrapped->NotifyAsyncLoadFinished(texture);
        return wrapped;
    }
    static void ExpectColor(int r, int g, int b, GXColor c, int tolerance = 0) {
        EXPECT_NEAR(r, c.r, tolerance);
        EXPECT_NEAR(g, c.g, tolerance);
        EXPECT_NEAR(b, c.b, tolerance);
    }

    CVesk::CBackBufferDuplicator duplicator;
    CountingTarget* target = nullptr;
    CVesk::CVeskRenderer* renderer = nullptr;
    RenderStatesBuffer states;
    s32 stackDepth = 0;
};

inline std::string WorkerName(const ::testing::TestParamInfo<u32>& info) {
    return std::to_string(info.param) + "workers";
}

}  // namespace uidraw
