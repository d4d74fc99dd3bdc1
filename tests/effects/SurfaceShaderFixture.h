#pragma once
// An 8 x 8 quad drawn through a game shader on the graphics stand-in, read at
// its centre: chosen vertex colour and alpha, normal and three coordinate
// sets; 4 x 4 RGBA8 textures, uniform or with a colour per texel, for the
// material slots and for the units 3-7 the trainer's and scene passes bind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/IndexBuffer.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/VertexBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GXGlobal.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace surfacetest {

using Texture = TextureBase<TextureImpl>;

constexpr float kLeft = 100.0f;
constexpr float kTop = 100.0f;
constexpr float kSize = 8.0f;

// Texel (x, y) of a coded texture: each channel tells the texel apart.
inline GXColor CodedTexel(u32 x, u32 y) { return GXColor{u8(20 + 60 * x), u8(20 + 60 * y), u8(250 - 40 * x - 10 * y), 255}; }
// The coordinate of texel n's centre.
constexpr float TexelCentre(u32 n) { return (float(n) + 0.5f) / 4.0f; }

class SurfaceShaderTest : public devicetest::DeviceTest {
protected:
    using Usage = AttributeDescription::Usage;

    void SetUp() override {
        DeviceTest::SetUp();
        // The library was reset: nothing the engine sent before is still set.
        for (auto& entry : RenderStatesCacheBase::states) entry.appliedValue = -1;
        VertexDeclaration::InvalidateCache();
        TextureUnit::InvalidateCache();
        ShaderManager::Instance()->Init();
        VertexDescription d;
        d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_NORMAL, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
        for (unsigned set = 0; set < 3; ++set)
            d.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, set, 0));
        vb = new VertexBuffer(d, 4, VERTEX_BUFFER_USAGE_STATIC, false);
        SetVertices(0xFFFFFFFFu, Vector3(0, 0, -1));
        ib = new IndexBuffer(0, 6);
        ib->Lock(0, 0, INDEX_BUFFER_LOCK_WRITE);
        for (u32 i = 0; i < 6; ++i) ib->SetIndex(i, (const u32[]){0, 1, 2, 0, 2, 3}[i]);
        ib->Unlock();
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        states.Set(RenderState::CullMode, 0);
        GXSetCullMode(GX_CULL_NONE);
        // Channels deliver the vertex colour unlit, as the lit shaders leave them.
        GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT0, GX_DF_NONE, GX_AF_NONE);
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
    }
    void TearDown() override {
        states.Reset();
        for (unsigned unit = 0; unit < TextureUnit::kStages; ++unit) TextureUnit::Unbind(unit, nullptr);
        RenderEngine::Instance()->PopCamera();
        delete camera;
        for (Texture* t : textures) t->RemoveReference();
        delete ib;
        vb->RemoveReference();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        DeviceTest::TearDown();
    }

    // Every vertex: colour (0xRRGGBBAA), normal, set n at (u + n du, v + n dv)
    // across the quad scaled by `span` (0: one point for the whole quad).
    void SetVertices(u32 rgba, const Vector3& normal, float span = 1.0f, const Vector2& origin = Vector2(0, 0)) {
        vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE);
        AttributeStream<Vector3> pos = vb->GetAttributeStream<Vector3>(Usage::USAGE_POSITION, 0);
        AttributeStream<Vector3> nrm = vb->GetAttributeStream<Vector3>(Usage::USAGE_NORMAL, 0);
        AttributeStream<u32> color = vb->GetAttributeStream<u32>(Usage::USAGE_COLOR, 0);
        for (u32 i = 0; i < 4; ++i) {
            const float right = float(i == 1 || i == 2);
            const float down = float(i >= 2);
            pos.Set(i, Vector3(kLeft + kSize * right, kTop + kSize * down, 0.5f));
            nrm.Set(i, normal);
            color.Set(i, rgba);
            for (unsigned set = 0; set < 3; ++set) {
                AttributeStream<Vector2> tex = vb->GetAttributeStream<Vector2>(Usage::USAGE_TEXCOORD, int(set));
                tex.Set(i, Vector2(origin.x + span * right, origin.y + span * down));
            }
        }
        vb->Unlock();
    }
    // Set `set` of every vertex at one point.
    void SetCoordinate(unsigned set, const Vector2& uv) {
        vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE);
        AttributeStream<Vector2> tex = vb->GetAttributeStream<Vector2>(Usage::USAGE_TEXCOORD, int(set));
        for (u32 i = 0; i < 4; ++i) tex.Set(i, uv);
        vb->Unlock();
    }

    // A 4 x 4 opaque-or-not RGBA8 texture (tiles: AR plane, GB plane), owned by the fixture.
    Texture* Make(const GXColor (&texel)[16]) {
        auto* t = new Texture(4, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
        t->GetImpl()->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
        u8* tile = t->GetImpl()->GetLockedData();
        for (int i = 0; i < 16; ++i) {
            tile[i * 2] = texel[i].a;
            tile[i * 2 + 1] = texel[i].r;
            tile[32 + i * 2] = texel[i].g;
            tile[32 + i * 2 + 1] = texel[i].b;
        }
        t->GetImpl()->Unlock(0);
        textures.push_back(t);
        return t;
    }
    Texture* Uniform(u8 r, u8 g, u8 b, u8 a = 255) {
        GXColor texel[16];
        for (GXColor& c : texel) c = GXColor{r, g, b, a};
        return Make(texel);
    }
    Texture* Grey(u8 level, u8 a = 255) { return Uniform(level, level, level, a); }
    // Texel (x, y) has CodedTexel(x, y), with alpha a.
    Texture* Coded(u8 a = 255) {
        GXColor texel[16];
        for (u32 i = 0; i < 16; ++i) {
            texel[i] = CodedTexel(i % 4, i / 4);
            texel[i].a = a;
        }
        return Make(texel);
    }
    static void BindUnit(unsigned unit, Texture* t) { TextureUnit::Bind(unit, t->GetImpl()->GetTexObj(), t->GetImpl()); }

    GXColor Draw(const char* name, const ShaderMaterial* material, u32 probeX = 104, u32 probeY = 104) {
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
        Shader* shader = ShaderManager::Instance()->CreateShader(name);
        IndexedBufferDrawCall call;
        call.vertexBuffer = vb;
        call.indexBuffer = ib;
        call.primitiveType = GX_TRIANGLES;
        call.primitiveCount = 2;
        shader->RenderPrimitives(material, call);
        shader->RemoveReference();
        return GXHostReadEfbColor(probeX, probeY);
    }
    // The drawn colour blended over black by its own alpha: colour x alpha.
    GXColor DrawBlended(const char* name, const ShaderMaterial* material) {
        states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
        const GXColor c = Draw(name, material);
        states.Set(RenderState::BlendMode, s32(GX_BM_NONE));
        return c;
    }

    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    OrthogonalCamera* camera = nullptr;
    RenderStatesBuffer states;
    std::vector<Texture*> textures;
};

inline void ExpectSurfaceColor(int r, int g, int b, const GXColor& got, const std::string& what) {
    EXPECT_NEAR(r, got.r, 2) << what;
    EXPECT_NEAR(g, got.g, 2) << what;
    EXPECT_NEAR(b, got.b, 2) << what;
}
struct Rgb {
    int r, g, b;
};
inline void ExpectSurfaceColor(const Rgb& expected, const GXColor& got, const std::string& what) {
    ExpectSurfaceColor(expected.r, expected.g, expected.b, got, what);
}
inline void ExpectSurfaceColor(const GXColor& expected, const GXColor& got, const std::string& what) {
    ExpectSurfaceColor(expected.r, expected.g, expected.b, got, what);
}

}  // namespace surfacetest
