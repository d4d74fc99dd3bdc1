#pragma once
// An 8 x 8 quad drawn through a game shader on the device's 640 x 456 screen
// with an orthographic camera: pixels (100..108, 100..108), probed at (104, 104).
// Every vertex has the same normal, colour and alpha; texture-coordinate sets
// 0-2 run 0..1 across the quad. Textures are 4 x 4 of one colour, or a 64 x 64
// ramp whose texel (x, y) reads (4x, 4y, 0), made here (filtered: texel
// coordinate u between centres reads 4 (u - 0.5)).
// Units 3-7 hold uniform textures of their own, as the trainer and scene
// passes would leave them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/IndexBuffer.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/VertexBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/frame/TimeInfo.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace watertest {

class WaterSurfaceTest : public devicetest::DeviceTest {
protected:
    using Texture = TextureBase<TextureImpl>;

    static constexpr float kQuadLeft = 100.0f;
    static constexpr float kQuadTop = 100.0f;
    static constexpr float kQuadSize = 8.0f;
    static constexpr u32 kProbeX = 104;
    static constexpr u32 kProbeY = 104;

    void SetUp() override {
        DeviceTest::SetUp();
        // The library was reset: nothing the engine sent before is still set.
        for (auto& entry : RenderStatesCacheBase::states) entry.appliedValue = -1;
        VertexDeclaration::InvalidateCache();
        TextureUnit::InvalidateCache();
        // The empty texture is set up on its first use: made here, a test that
        // records what a shader sends sees the shader's calls alone, whichever
        // tests ran before it in the process.
        TextureUnit::GetEmptyTexture();
        ShaderManager::Instance()->Init();
        using Usage = AttributeDescription::Usage;
        VertexDescription d;
        d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_NORMAL, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
        for (unsigned set = 0; set < 3; ++set)
            d.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, set, 0));
        vb = new VertexBuffer(d, 4, VERTEX_BUFFER_USAGE_STATIC, false);
        SetVertices(Vector3(0, 0, -1), 0xFFFFFFFFu);
        ib = new IndexBuffer(0, 6);
        ib->Lock(0, 0, INDEX_BUFFER_LOCK_WRITE);
        for (u32 i = 0; i < 6; ++i) ib->SetIndex(i, (const u32[]){0, 1, 2, 0, 2, 3}[i]);
        ib->Unlock();
        for (unsigned unit = 3; unit < 8; ++unit) {
            Texture* t = Uniform(u8(20 * unit), u8(255 - 20 * unit), 90, 255);
            TextureUnit::Bind(unit, t->GetImpl()->GetTexObj(), t->GetImpl());
        }
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        states.Set(RenderState::CullMode, 0);
        GXSetCullMode(GX_CULL_NONE);
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
        TimeInfo::Instance()->timeStep = 0.0f;
    }
    void TearDown() override {
        for (unsigned unit = 0; unit < 8; ++unit) TextureUnit::Unbind(unit, nullptr);
        states.Reset();
        RenderEngine::Instance()->PopCamera();
        delete camera;
        for (Texture* t : textures) t->RemoveReference();
        delete ib;
        vb->RemoveReference();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        TimeInfo::Instance()->timeStep = 0.0f;
        TimeInfo::Instance()->runningTime = 0.0f;
        DeviceTest::TearDown();
    }

    void SetVertices(const Vector3& normal, u32 rgba) {
        using Usage = AttributeDescription::Usage;
        vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE);
        AttributeStream<Vector3> pos = vb->GetAttributeStream<Vector3>(Usage::USAGE_POSITION, 0);
        AttributeStream<Vector3> nrm = vb->GetAttributeStream<Vector3>(Usage::USAGE_NORMAL, 0);
        AttributeStream<u32> color = vb->GetAttributeStream<u32>(Usage::USAGE_COLOR, 0);
        for (u32 i = 0; i < 4; ++i) {
            const float right = float(i == 1 || i == 2);
            const float down = float(i >= 2);
            pos.Set(i, Vector3(kQuadLeft + kQuadSize * right, kQuadTop + kQuadSize * down, 0.5f));
            nrm.Set(i, normal);
            color.Set(i, rgba);
            for (int set = 0; set < 3; ++set) {
                AttributeStream<Vector2> tex = vb->GetAttributeStream<Vector2>(Usage::USAGE_TEXCOORD, set);
                tex.Set(i, Vector2(right, down));
            }
        }
        vb->Unlock();
    }

    // A 4 x 4 RGBA8 texture of one colour (tiles: AR plane, GB plane); the
    // fixture releases it.
    Texture* Uniform(u8 r, u8 g, u8 b, u8 a = 255) {
        return Make(4, 4, [=](u32, u32) { return Texel{r, g, b, a}; });
    }
    // 64 x 64, texel (x, y) = (4x, 4y, 0, 255).
    Texture* Ramp() {
        return Make(64, 64, [](u32 x, u32 y) { return Texel{u8(4 * x), u8(4 * y), 0, 255}; });
    }
    struct Texel {
        u8 r, g, b, a;
    };
    template <class F>
    Texture* Make(u32 w, u32 h, F texel) {
        auto* t = new Texture(w, h, TEXTURE_FORMAT_RGBA8, 1, 0);
        t->GetImpl()->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
        u8* data = t->GetImpl()->GetLockedData();
        // RGBA8 tiles of 4 x 4: 32 bytes of (A, R) pairs, then 32 of (G, B).
        for (u32 y = 0; y < h; ++y) {
            for (u32 x = 0; x < w; ++x) {
                const Texel c = texel(x, y);
                u8* tile = data + ((y / 4) * (w / 4) + x / 4) * 64;
                const u32 i = (y % 4) * 4 + x % 4;
                tile[i * 2] = c.a;
                tile[i * 2 + 1] = c.r;
                tile[32 + i * 2] = c.g;
                tile[32 + i * 2 + 1] = c.b;
            }
        }
        t->GetImpl()->Unlock(0);
        textures.push_back(t);
        return t;
    }

    GXColor Draw(const char* name, const ShaderMaterial* material) {
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
        return DrawOver(name, material);
    }
    // Over black, blended by the source alpha: the colour x alpha.
    GXColor DrawAlphaBlended(const char* name, const ShaderMaterial* material) {
        RenderStatesBuffer blend;
        blend.Set(RenderState::BlendMode, 1);
        blend.Set(RenderState::BlendSrc, 4);
        blend.Set(RenderState::BlendDst, 5);
        const GXColor got = Draw(name, material);
        blend.Reset();
        return got;
    }
    // Without clearing first (blending tests draw over what is there).
    GXColor DrawOver(const char* name, const ShaderMaterial* material) {
        Shader* shader = ShaderManager::Instance()->CreateShader(name);
        IndexedBufferDrawCall call;
        call.vertexBuffer = vb;
        call.indexBuffer = ib;
        call.primitiveType = GX_TRIANGLES;
        call.primitiveCount = 2;
        shader->RenderPrimitives(material, call);
        shader->RemoveReference();
        return GXHostReadEfbColor(kProbeX, kProbeY);
    }

    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    OrthogonalCamera* camera = nullptr;
    RenderStatesBuffer states;
    std::vector<Texture*> textures;
};

inline void ExpectWaterRgb(int r, int g, int b, const GXColor& got, const std::string& what) {
    EXPECT_NEAR(r, got.r, 2) << what;
    EXPECT_NEAR(g, got.g, 2) << what;
    EXPECT_NEAR(b, got.b, 2) << what;
}

}  // namespace watertest
