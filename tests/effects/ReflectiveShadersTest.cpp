// Metal, glass and reflection shaders on the 8 x 8 quad; colours worked by
// hand from their stage tables.
#include <gtest/gtest.h>

#include "effects/GlassShader.h"
#include "effects/GlassShaderMaterial.h"
#include "effects/MetalShaderMaterial.h"
#include "effects/ReflectionShaderMaterial.h"
#include "platform/gx/GXGlobal.h"
#include "tests/effects/WaterSurfaceFixture.h"

namespace {

using namespace watertest;

class ReflectiveShadersTest : public WaterSurfaceTest {};

// Metal with "Reflection intensity" 1 shows only the sphere map: the ramp's
// texel tells the coordinate (0.5 + 0.48 nx, 0.5 - 0.48 ny) of the view-space
// normal (the camera is unturned: view space is world space).
TEST_F(ReflectiveShadersTest, SphereMapReadsTheViewSpaceNormal) {
    MetalShaderMaterial* metal = new MetalShaderMaterial();
    metal->reflectionIntensity = 1.0f;
    metal->SetTexture(Uniform(200, 100, 40), 0);
    metal->SetTexture(Uniform(128, 128, 128), 5);
    metal->SetTexture(Ramp(), 6);
    const struct {
        const char* what;
        Vector3 normal;
        int r, g;
    } cases[] = {
        // (0.5, 0.5): texel coordinate (32, 32), read 4 x 31.5.
        {"to the viewer", {0, 0, -1}, 126, 126},
        {"to the viewer, not unit", {0, 0, -3}, 126, 126},
        // (0.98, 0.5): 62.72, read 4 x 62.22.
        {"to the right", {1, 0, 0}, 249, 126},
        {"to the right, not unit", {2, 0, 0}, 249, 126},
        // (0.5, 0.02): t at 1.28, read 4 x 0.78.
        {"up", {0, 1, 0}, 126, 3},
        // (0.6, 0, -0.8): s = 0.788, 50.43, read 4 x 49.93.
        {"slanted", {0.6f, 0, -0.8f}, 200, 126},
    };
    for (const auto& c : cases) {
        SetVertices(c.normal, 0xFFFFFFFFu);
        ExpectWaterRgb(c.r, c.g, 0, Draw("MetalShader", metal), c.what);
    }
    metal->RemoveReference();
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}

// Diffuse (200, 100, 40) x light map 64 x 2 = (100, 50, 20); "Reflection
// intensity" blends toward the sphere map (30, 60, 90); the shadow stage
// multiplies by unit 7's texel 51 (x 0.2).
TEST_F(ReflectiveShadersTest, MetalBlendsDiffuseLightAndReflection) {
    const struct {
        const char* what;
        float intensity;
        bool shadows;
        int r, g, b;
    } cases[] = {
        {"intensity 0", 0.0f, false, 100, 50, 20},
        {"intensity 1", 1.0f, false, 30, 60, 90},
        {"intensity 0, shadow", 0.0f, true, 20, 10, 4},
        {"intensity 1, shadow", 1.0f, true, 30, 60, 90},
    };
    Texture* shadow = Uniform(51, 51, 51);
    for (const auto& c : cases) {
        MetalShaderMaterial* metal = new MetalShaderMaterial();
        metal->reflectionIntensity = c.intensity;
        metal->renderShadows = c.shadows;
        metal->SetTexture(Uniform(200, 100, 40), 0);
        metal->SetTexture(Uniform(64, 64, 64), 5);
        metal->SetTexture(Uniform(30, 60, 90), 6);
        TextureUnit::Bind(7, shadow->GetImpl()->GetTexObj(), shadow->GetImpl());
        ExpectWaterRgb(c.r, c.g, c.b, Draw("MetalShader", metal), c.what);
        // Four stages either way; the pass-through stage 2 reads no texture.
        EXPECT_EQ(4, gxi::Ctx().rs.numStages) << c.what;
        EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(0)) << c.what;
        metal->RemoveReference();
    }
}

// Glass: colour diffuse x (1 - fresnel) + sphere map x fresnel; alpha 1 -
// "Transparency" + the same blend of the two alphas, saturating. The frame
// buffer keeps no alpha: drawn blended by its alpha over black, the colour
// shows it.
TEST_F(ReflectiveShadersTest, GlassBlendsByTheFresnelRamp) {
    GlassShaderMaterial* glass = new GlassShaderMaterial();
    glass->SetTexture(Uniform(200, 100, 40, 80), 0);
    glass->SetTexture(Uniform(30, 60, 90, 160), 6);
    const struct {
        const char* what;
        Texture* fresnel;
        float transparency;
        int r, g, b, a;
    } cases[] = {
        {"fresnel 0", Uniform(0, 0, 0, 0), 1.0f, 200, 100, 40, 80},
        {"fresnel 1", Uniform(255, 255, 255, 255), 1.0f, 30, 60, 90, 160},
        {"transparency 0 saturates", Uniform(0, 0, 0, 0), 0.0f, 200, 100, 40, 255},
        {"transparency 0.5", Uniform(0, 0, 0, 0), 0.5f, 200, 100, 40, 207},
        // No ramp: the empty texture (0xAD, 0.678) weighs the two.
        {"no fresnel ramp", nullptr, 1.0f, 85, 73, 74, 135},
    };
    for (const auto& c : cases) {
        GlassShader::SetFresnel(c.fresnel);
        glass->transparency = c.transparency;
        ExpectWaterRgb(c.r, c.g, c.b, Draw("GlassShader", glass), c.what);
        ExpectWaterRgb(c.r * c.a / 255, c.g * c.a / 255, c.b * c.a / 255, DrawAlphaBlended("GlassShader", glass),
                  std::string(c.what) + ", alpha");
        EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(2)) << c.what;
    }
    GlassShader::SetFresnel(nullptr);
    glass->RemoveReference();
}

// A missing ramp binds the empty texture rather than leaving unit 2 as the
// previous batch left it.
TEST_F(ReflectiveShadersTest, GlassWithoutARampBindsTheEmptyTexture) {
    Texture* other = Uniform(1, 2, 3);
    TextureUnit::Bind(2, other->GetImpl()->GetTexObj(), other->GetImpl());
    GlassShader::SetFresnel(nullptr);
    Shader* shader = ShaderManager::Instance()->CreateShader("GlassShader");
    GlassShaderMaterial* glass = new GlassShaderMaterial();
    shader->PreRender(glass);
    EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(2));
    shader->PostRender(glass);
    glass->RemoveReference();
    shader->RemoveReference();
}

TEST_F(ReflectiveShadersTest, ReflectionBindsTheDiffuseAndProgramsNothing) {
    ReflectionShaderMaterial* material = new ReflectionShaderMaterial();
    Texture* diffuse = Uniform(200, 100, 40);
    material->SetTexture(diffuse, 0);
    Shader* shader = ShaderManager::Instance()->CreateShader("ReflectionShader");
    GXHostStartRecording();
    shader->PreRender(material);
    EXPECT_EQ(diffuse->GetImpl()->GetTexObj(), TextureUnit::GetBound(0));
    shader->PostRender(material);
    GXHostStopRecording();
    EXPECT_TRUE(GXHostTakeRecording().empty());
    EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(0));
    // Without a diffuse nothing is bound, nor unbound.
    ReflectionShaderMaterial* bare = new ReflectionShaderMaterial();
    TextureUnit::Bind(0, diffuse->GetImpl()->GetTexObj(), diffuse->GetImpl());
    shader->PreRender(bare);
    shader->PostRender(bare);
    EXPECT_EQ(diffuse->GetImpl()->GetTexObj(), TextureUnit::GetBound(0));
    shader->RemoveReference();
    bare->RemoveReference();
    material->RemoveReference();
}

}  // namespace
