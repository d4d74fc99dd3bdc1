// Water-ground, caustic and waterfall shaders on the 8 x 8 quad; colours
// worked by hand from their stage tables. A light map of 128 doubles to
// 256 / 255 of the colour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/CausticShader.h"
#include "effects/CausticShaderMaterial.h"
#include "effects/GlassShaderMaterial.h"
#include "effects/MetalShaderMaterial.h"
#include "effects/ReflectionShaderMaterial.h"
#include "effects/WaterShaderMaterial.h"
#include "effects/WaterGroundShader.h"
#include "effects/WaterGroundShaderMaterial.h"
#include "effects/WaterfallShader.h"
#include "effects/WaterfallShaderMaterial.h"
#include "engine/device/RenderStatesStack.h"
#include "engine/shaders/TextureShaderMaterial.h"
#include "tests/effects/WaterSurfaceFixture.h"

namespace {

using namespace watertest;

class UnderwaterShadersTest : public WaterSurfaceTest {
protected:
    void TearDown() override {
        WaterGroundShader::SetNormal(nullptr);
        CausticShader::SetNormal(nullptr);
        CausticShader::ClearCausticTextures();
        WaterSurfaceTest::TearDown();
    }
    // Offsets alpha (s) and blue (t) through the normal map; 128 for none.
    Texture* NormalMap(u8 s, u8 t) { return Uniform(0, 128, t, s); }
};

// Colour = (diffuse x (1 - f) + water colour (0, 38, 131) x f) x light x 2.
TEST_F(UnderwaterShadersTest, WaterGroundTintsByTheBlendFactor) {
    WaterGroundShader::SetNormal(NormalMap(128, 128));
    WaterGroundShaderMaterial* ground = new WaterGroundShaderMaterial();
    ground->SetTexture(Uniform(200, 100, 40), 0);
    ground->SetTexture(Uniform(128, 128, 128), 5);
    const struct {
        const char* what;
        float blend;
        int r, g, b;
    } cases[] = {
        {"blend 0: the lit diffuse", 0.0f, 201, 100, 40},
        {"blend 1: the water colour", 1.0f, 0, 38, 132},
        // f = 127 / 255.
        {"blend 0.5", 0.5f, 101, 69, 86},
    };
    for (const auto& c : cases) {
        ground->waterColorBlendFactor = c.blend;
        ExpectWaterRgb(c.r, c.g, c.b, Draw("WaterGroundShader", ground), c.what);
    }
    ground->RemoveReference();
}

// The diffuse ramp at coordinate (0.5625, 0.5625) of set 0: texel coordinate
// 36, read 4 x 35.5 = 142 (x 256 / 255 lit). The normal map shifts it by
// matrix entry (in 1/1024) x offset / 1024 x 2 texels.
TEST_F(UnderwaterShadersTest, NormalMapRefractsTheDiffuse) {
    const struct {
        const char* what;
        const char* shader;
        float refraction;
        u8 s, t;
        int r, g;  // the ground's
    } cases[] = {
        {"ground, no offset", "WaterGroundShader", 0.25f, 128, 128, 143, 143},
        // 256 x 40 / 1024 x 2 = 20 texels: 56, read 4 x 55.5.
        {"ground, s + 40", "WaterGroundShader", 0.25f, 168, 128, 223, 143},
        {"ground, t - 40", "WaterGroundShader", 0.25f, 128, 88, 143, 63},
        {"ground, refraction 0", "WaterGroundShader", 0.0f, 168, 88, 143, 143},
    };
    Texture* ramp = Ramp();
    Texture* light = Uniform(128, 128, 128);
    // Vertex alpha 0: the caustic leaves the lit diffuse.
    SetVertices(Vector3(0, 0, -1), 0xFFFFFF00u);
    for (const auto& c : cases) {
        Texture* normal = NormalMap(c.s, c.t);
        WaterGroundShader::SetNormal(normal);
        CausticShader::SetNormal(normal);
        WaterGroundShaderMaterial* ground = new WaterGroundShaderMaterial();
        CausticShaderMaterial* caustic = new CausticShaderMaterial();
        ground->refractionScale = caustic->refractionScale = c.refraction;
        ground->waterColorBlendFactor = caustic->waterColorBlendFactor = 0.0f;
        for (ShaderMaterial* m : {static_cast<ShaderMaterial*>(ground), static_cast<ShaderMaterial*>(caustic)}) {
            m->SetTexture(ramp, 0);
            m->SetTexture(light, 5);
        }
        const GXColor lit = Draw(c.shader, ground);
        ExpectWaterRgb(c.r, c.g, 0, lit, c.what);
        // The caustic's lit diffuse (at vertex alpha 0) moves by the same 20
        // texels. Stage 2 leaves the half as 128, which stage 3 reads as a
        // factor of 129 / 256 and doubles: the ground's reading x 1.008,
        // (v x 129 + 128) >> 8, x 2. So 144 reads 146, 224 reads 226 and 62
        // stays 62: a few levels above the ground's, never a lost shift.
        caustic->refractionScale = 0.0f;
        const GXColor still = Draw("CausticShader", caustic);
        caustic->refractionScale = c.refraction;
        const GXColor moved = Draw("CausticShader", caustic);
        auto halfDoubled = [](int v) { return ((v * 129 + 128) >> 8) * 2; };
        EXPECT_EQ(halfDoubled(lit.r), int(moved.r)) << c.what << ", caustic";
        EXPECT_EQ(halfDoubled(lit.g), int(moved.g)) << c.what << ", caustic";
        EXPECT_EQ(146, int(still.r)) << c.what << ", caustic without refraction";
        ground->RemoveReference();
        caustic->RemoveReference();
    }
}

// Stage 2 makes ((1 - va) / 2 + caustic x va + 1/2) / 2 and stage 3 doubles
// it onto the lit diffuse (100, 60, 20) x 256 / 255.
TEST_F(UnderwaterShadersTest, CausticWeightedByTheVertexAlpha) {
    CausticShader::SetNormal(NormalMap(128, 128));
    CausticShaderMaterial* caustic = new CausticShaderMaterial();
    caustic->waterColorBlendFactor = 0.0f;
    caustic->SetTexture(Uniform(100, 60, 20), 0);
    caustic->SetTexture(Uniform(128, 128, 128), 5);
    const struct {
        const char* what;
        u8 texel;
        u8 vertexAlpha;
        int r, g, b;
    } cases[] = {
        {"caustic 1, alpha 1: x 1.5", 255, 255, 151, 90, 30},
        {"caustic 1, alpha 0: lit diffuse", 255, 0, 100, 60, 20},
        {"caustic 0, alpha 0: lit diffuse", 0, 0, 100, 60, 20},
        {"caustic 0, alpha 1: x 0.5", 0, 255, 50, 30, 10},
        // va = 128 / 255: (0.249 + 0.502 + 0.5) / 2 = 0.626, x 2.
        {"caustic 1, alpha 0.5: x 1.25", 255, 128, 126, 75, 25},
    };
    for (const auto& c : cases) {
        Texture* frame = Uniform(c.texel, c.texel, c.texel);
        for (unsigned i = 0; i < CausticShader::kCausticFrames; ++i) CausticShader::SetCausticTexture(i, frame);
        SetVertices(Vector3(0, 0, -1), 0xFFFFFF00u | c.vertexAlpha);

        ExpectWaterRgb(c.r, c.g, c.b, Draw("CausticShader", caustic), c.what);
        // The drawn alpha is 0: blended over black nothing shows.
        ExpectWaterRgb(0, 0, 0, DrawAlphaBlended("CausticShader", caustic), std::string(c.what) + ", alpha");
        for (unsigned unit : {2u, 3u}) EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(unit));
    }
    caustic->RemoveReference();
}

// floor("Caustic speed" x t x 32) modulo 32.
TEST(CausticFrameTest, FramesAdvanceAndWrap) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float speed, t;
        unsigned frame;
    } cases[] = {
        {0.5f, 0.0f, 0},     {0.5f, 0.0624f, 0},  {0.5f, 0.0625f, 1}, {0.5f, 1.9375f, 31},
        {0.5f, 2.0f, 0},     {0.5f, 2.0625f, 1},  {0.0f, 100.0f, 0},  {1.0f, 0.5f, 16},
        // Negative speeds run backwards through the frames.
        {-0.5f, 0.0625f, 31}, {-0.5f, 0.01f, 31}, {-0.5f, 2.0f, 0},
        // A long run stays within the frames (32 x 0.5 x 1e9 is a multiple of 32).
        {0.5f, 1.0e9f, 0},   {0.5f, 1.0e9f + 64.0f, 0}, {0.5f, nan, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.frame, CausticShader::FrameAt(c.speed, c.t)) << c.speed << " x " << c.t;
}

// Frame i is (4i, 4i, 4i): with vertex alpha 1 and a white lit diffuse the
// picture is 127.5 + 4i.
TEST_F(UnderwaterShadersTest, CausticShowsTheFrameOfTheTime) {
    CausticShader::SetNormal(NormalMap(128, 128));
    for (unsigned i = 0; i < CausticShader::kCausticFrames; ++i) {
        const u8 v = u8(4 * i);
        CausticShader::SetCausticTexture(i, Uniform(v, v, v));
    }
    CausticShaderMaterial* caustic = new CausticShaderMaterial();
    caustic->waterColorBlendFactor = 0.0f;
    caustic->SetTexture(Uniform(255, 255, 255), 0);
    caustic->SetTexture(Uniform(128, 128, 128), 5);
    const struct {
        float t;
        int grey;
    } cases[] = {{0.0f, 128}, {0.0625f, 132}, {1.9375f, 252}, {2.0f, 128}};
    for (const auto& c : cases) {
        TimeInfo::Instance()->runningTime = c.t;
        const GXColor got = Draw("CausticShader", caustic);
        ExpectWaterRgb(c.grey, c.grey, c.grey, got, "time " + std::to_string(c.t));
    }
    caustic->RemoveReference();
}

TEST(CausticFrameTest, IndexPastTheFramesIsRefused) {
    auto* a = reinterpret_cast<CausticShader::Texture*>(0x1000);
    CausticShader::SetCausticTexture(0, a);
    EXPECT_DEBUG_DEATH(CausticShader::SetCausticTexture(32, a), "");
    EXPECT_EQ(nullptr, CausticShader::GetCausticTexture(32));
    EXPECT_EQ(a, CausticShader::GetCausticTexture(0));
    CausticShader::ClearCausticTextures();
    for (unsigned i = 0; i < CausticShader::kCausticFrames; ++i) EXPECT_EQ(nullptr, CausticShader::GetCausticTexture(i));
}

TEST_F(UnderwaterShadersTest, WaterfallScrollsPerBatchAtItsSpeeds) {
    TimeInfo::Instance()->timeStep = 0.5f;
    WaterfallShaderMaterial* still = new WaterfallShaderMaterial();
    still->uvTranslation0 = still->uvTranslation1 = still->uvTranslation2 = Vector2(0.0f, 0.0f);
    WaterfallShaderMaterial* moving = new WaterfallShaderMaterial();
    const struct {
        const char* what;
        const ShaderMaterial* material;
        Vector2 step[3];
    } cases[] = {
        {"speeds 0 stand still", still, {{0, 0}, {0, 0}, {0, 0}}},
        {"defaults", moving, {{0, -0.125f}, {0, -0.275f}, {0, -0.25f}}},
    };
    Shader* shader = ShaderManager::Instance()->CreateShader("WaterfallShader");
    for (const auto& c : cases) {
        Vector2 before[3];
        for (unsigned i = 0; i < 3; ++i) before[i] = WaterfallShader::GetUvTranslation(i);
        for (int batch = 0; batch < 2; ++batch) {
            shader->PreRender(c.material);
            shader->PostRender(c.material);
        }
        for (unsigned i = 0; i < 3; ++i) {
            const Vector2& now = WaterfallShader::GetUvTranslation(i);
            EXPECT_NEAR(2 * c.step[i].x, now.x - before[i].x, 1e-5f) << c.what << " layer " << i;
            EXPECT_NEAR(2 * c.step[i].y, now.y - before[i].y, 1e-5f) << c.what << " layer " << i;
        }
    }
    shader->RemoveReference();
    still->RemoveReference();
    moving->RemoveReference();
}

// Diffuse2 (200, 0, 0) under two layers of Diffuse1 (0, 200, 0), each
// blended by its alpha; the drawn alpha is the clamped sum of the three, and
// the quad is blended over black by it.
TEST_F(UnderwaterShadersTest, WaterfallLayersAndClampedAlpha) {
    WaterfallShaderMaterial* fall = new WaterfallShaderMaterial();
    fall->SetTexture(Uniform(128, 128, 128), 5);
    const struct {
        const char* what;
        u8 alpha1, alpha2;
        int r, g;
    } cases[] = {
        {"opaque Diffuse1 hides Diffuse2", 255, 255, 0, 201},
        // a = 100 / 255: (200 (1 - a)^2, 200 a (1 - a) + 200 a) x 256 / 255;
        // alpha 300 / 255 clamps to 1, so blending keeps all of it.
        {"alpha sum clamps", 100, 100, 74, 127},
        // Alpha 0 + 0 + 0: nothing shows over black.
        {"transparent", 0, 0, 0, 0},
        // Alpha 1 from Diffuse2 alone: the Diffuse1 layers add nothing.
        {"opaque Diffuse2 only", 0, 255, 201, 0},
    };
    for (const auto& c : cases) {
        fall->SetTexture(Uniform(0, 200, 0, c.alpha1), 0);
        fall->SetTexture(Uniform(200, 0, 0, c.alpha2), 1);
        ExpectWaterRgb(c.r, c.g, 0, Draw("WaterfallShader", fall), c.what);
    }
    fall->RemoveReference();
}

// Blending is the waterfall's own: after several batches in a row the states
// are back, and an opaque batch of a texture with alpha 0 shows whole.
TEST_F(UnderwaterShadersTest, WaterfallRestoresTheBlendStates) {
    WaterfallShaderMaterial* fall = new WaterfallShaderMaterial();
    fall->SetTexture(Uniform(0, 200, 0, 128), 0);
    const s32 depth = RenderStatesStack::GetDepth();
    RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
    for (int batch = 0; batch < 3; ++batch) DrawOver("WaterfallShader", fall);
    EXPECT_EQ(depth, RenderStatesStack::GetDepth());
    TextureShaderMaterial* plain = new TextureShaderMaterial();
    plain->SetTexture(Uniform(50, 60, 70, 0), 0);
    ExpectWaterRgb(50, 60, 70, Draw("TextureShader", plain), "opaque after the waterfall");
    plain->RemoveReference();
    fall->RemoveReference();
}

}  // namespace

namespace {

// An empty slot is neither bound nor unbound; the class-wide maps always are
// (the empty texture without one).
TEST_F(UnderwaterShadersTest, EmptySlotsAreLeftAloneAndSharedMapsAlwaysBound) {
    Texture* sentinel = Uniform(7, 7, 7);
    const struct {
        const char* shader;
        ShaderMaterial* material;
        unsigned sharedUnits;  // bit mask of units bound whatever the material
    } cases[] = {
        {"MetalShader", new MetalShaderMaterial(), 0},
        {"WaterfallShader", new WaterfallShaderMaterial(), 0},
        {"ReflectionShader", new ReflectionShaderMaterial(), 0},
        {"GlassShader", new GlassShaderMaterial(), 1u << 2},
        {"WaterGroundShader", new WaterGroundShaderMaterial(), 1u << 2},
        {"CausticShader", new CausticShaderMaterial(), 1u << 2 | 1u << 3},
        {"WaterShader", new WaterShaderMaterial(), 7u},
    };
    for (const auto& c : cases) {
        Shader* shader = ShaderManager::Instance()->CreateShader(c.shader);
        for (unsigned unit = 0; unit < 8; ++unit)
            TextureUnit::Bind(unit, sentinel->GetImpl()->GetTexObj(), sentinel->GetImpl());
        shader->PreRender(c.material);
        for (unsigned unit = 0; unit < 8; ++unit) {
            const bool shared = (c.sharedUnits >> unit) & 1u;
            EXPECT_EQ(shared ? TextureUnit::GetEmptyTexture() : sentinel->GetImpl()->GetTexObj(),
                      TextureUnit::GetBound(unit))
                << c.shader << " unit " << unit;
        }
        shader->PostRender(c.material);
        for (unsigned unit = 0; unit < 8; ++unit) {
            const bool shared = (c.sharedUnits >> unit) & 1u;
            EXPECT_EQ(shared ? TextureUnit::GetEmptyTexture() : sentinel->GetImpl()->GetTexObj(),
                      TextureUnit::GetBound(unit))
                << c.shader << " unit " << unit << " after";
        }
        shader->RemoveReference();
        c.material->RemoveReference();
    }
}

}  // namespace
