// The character shaders drawn on the graphics stand-in: diffuse x lightmap +
// rim lightmap + specular x lightmap alpha, with the diffuse texture's alpha;
// the lightmaps (units 3-6, bound by the trainer's pass) read through the
// view-space normal, the diffuse and specular maps through vertex set 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/math/Matrix4Util.h"
#include "effects/EyeShaderMaterial.h"
#include "effects/HairShaderMaterial.h"
#include "effects/SkinShaderMaterial.h"
#include "platform/gx/GXHost.h"
#include "tests/effects/SurfaceShaderFixture.h"

namespace {

using surfacetest::CodedTexel;
using surfacetest::ExpectSurfaceColor;
using surfacetest::TexelCentre;
using surfacetest::Texture;

struct CharacterLitBy {
    const char* shader;
    unsigned light, rim;  // the units of its lightmap and rim lightmap
};
const CharacterLitBy kCharacterShaders[] = {
    {"SkinShader", 4, 6},
    {"SkinShaderWii", 4, 6},
    {"RimLightShader", 3, 5},
    {"RimLightShaderWii", 3, 5},
};

// The normal (0.25, 0.25, -0.94) reads the lightmaps at (0.625, 0.375), the
// centre of texel (2, 1); vertex sets 0, 1 and 2 read texels (0, 3), (3, 0)
// and (1, 2).
const Vector3 kNormal(0.25f, 0.25f, -0.9354143f);

class CharacterShadersTest : public surfacetest::SurfaceShaderTest {
protected:
    void SetUp() override {
        SurfaceShaderTest::SetUp();
        material = new SkinShaderMaterial();
        for (unsigned slot = 0; slot < ShaderMaterial::kTextureSlots; ++slot)
            material->SetTexture(Uniform(0, 255, 0), slot);
        // The lightmaps a shader does not read are loud.
        for (unsigned unit = 3; unit < 8; ++unit) BindUnit(unit, Uniform(255, 0, 255, 255));
    }
    void TearDown() override {
        material->RemoveReference();
        SurfaceShaderTest::TearDown();
    }
    void PointCoordinates() {
        SetVertices(0xFFFFFFFFu, kNormal, 0.0f);
        SetCoordinate(0, Vector2(TexelCentre(0), TexelCentre(3)));
        SetCoordinate(1, Vector2(TexelCentre(3), TexelCentre(0)));
        SetCoordinate(2, Vector2(TexelCentre(1), TexelCentre(2)));
    }

    SkinShaderMaterial* material = nullptr;
};

struct CharacterMapCase {
    const char* what;
    u8 diffuse, specular;
    GXColor light, rim;
    GXColor expected;
};

// Diffuse (200, 100, 40): a white lightmap of alpha 0 and a black rim leave
// it; lightmap 128 (alpha 255), rim 20 and specular 100 make 100 + 20 + 100.
TEST_F(CharacterShadersTest, DiffuseTimesLightmapPlusRimPlusSpecularTimesLightmapAlpha) {
    const CharacterMapCase cases[] = {
        {"white lightmap, alpha 0, black rim", 255, 100, {255, 255, 255, 0}, {0, 0, 0, 255}, {200, 100, 40, 0}},
        {"lightmap 128, rim 20, specular 100", 255, 100, {128, 128, 128, 255}, {20, 20, 20, 255}, {220, 170, 140, 0}},
        {"black lightmap of alpha 255: rim and specular", 255, 100, {0, 0, 0, 255}, {20, 30, 40, 255},
         {120, 130, 140, 0}},
        {"sums clamp", 255, 255, {255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 0}},
    };
    for (const CharacterLitBy& s : kCharacterShaders) {
        for (const CharacterMapCase& c : cases) {
            material->SetTexture(Uniform(200, 100, 40), 0);
            material->SetTexture(Grey(c.specular), 3);
            BindUnit(s.light, Uniform(c.light.r, c.light.g, c.light.b, c.light.a));
            BindUnit(s.rim, Uniform(c.rim.r, c.rim.g, c.rim.b, c.rim.a));
            ExpectSurfaceColor(c.expected, Draw(s.shader, material), std::string(s.shader) + ", " + c.what);
            EXPECT_EQ(4u, gxi::Ctx().rs.numStages) << s.shader;
            EXPECT_EQ(0u, gxi::Ctx().numChans) << s.shader;
            BindUnit(s.light, Uniform(255, 0, 255));
            BindUnit(s.rim, Uniform(255, 0, 255));
        }
    }
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}

// The picture's alpha is the diffuse texture's, whatever the maps' alphas:
// blended over black, the colour shows at diffuse alpha / 255.
TEST_F(CharacterShadersTest, AlphaIsTheDiffuseTexturesAlpha) {
    for (const CharacterLitBy& s : kCharacterShaders) {
        for (u8 alpha : {u8(255), u8(128)}) {
            material->SetTexture(Uniform(200, 100, 40, alpha), 0);
            material->SetTexture(Grey(100, 7), 3);
            BindUnit(s.light, Uniform(128, 128, 128, 255));
            BindUnit(s.rim, Uniform(20, 20, 20, 9));
            const float k = alpha / 255.0f;
            ExpectSurfaceColor(int(220 * k), int(170 * k), int(140 * k), DrawBlended(s.shader, material),
                        std::string(s.shader) + ", alpha " + std::to_string(alpha));
        }
    }
}

// Each map is read at its own coordinate: the lightmap and the rim lightmap
// at the normal's texel (2, 1), the specular map at vertex set 0's (0, 3).
// Reading another set or the normal shows another texel.
TEST_F(CharacterShadersTest, LightmapsFollowTheNormalAndTheSpecularMapVertexSetZero) {
    PointCoordinates();
    const GXColor atNormal = CodedTexel(2, 1);
    const GXColor atSet0 = CodedTexel(0, 3);
    for (const CharacterLitBy& s : kCharacterShaders) {
        const std::string name = s.shader;
        // Lightmap alone: white diffuse, black rim, alpha 0 keeps specular out.
        material->SetTexture(Grey(255), 0);
        BindUnit(s.light, Coded(0));
        BindUnit(s.rim, Grey(0));
        ExpectSurfaceColor(atNormal, Draw(s.shader, material), name + ", lightmap");
        // Rim alone: black diffuse and specular.
        material->SetTexture(Grey(0), 0);
        material->SetTexture(Grey(0), 3);
        BindUnit(s.light, Grey(255, 0));
        BindUnit(s.rim, Coded());
        ExpectSurfaceColor(atNormal, Draw(s.shader, material), name + ", rim");
        // Specular alone, at full lightmap alpha.
        material->SetTexture(Coded(), 3);
        BindUnit(s.light, Grey(0, 255));
        BindUnit(s.rim, Grey(0));
        ExpectSurfaceColor(atSet0, Draw(s.shader, material), name + ", specular");
        // The diffuse map, lit white.
        material->SetTexture(Coded(), 0);
        material->SetTexture(Grey(0), 3);
        BindUnit(s.light, Grey(255, 0));
        ExpectSurfaceColor(atSet0, Draw(s.shader, material), name + ", diffuse");
        EXPECT_EQ(name == "SkinShader" ? 2u : 3u, gxi::Ctx().numTexGens) << name;
    }
}

// The lightmap coordinate depends on the rotation of the world matrix only:
// scaled quads read the same texel, a quarter turn about the quad's centre
// turns the normal and reads another.
TEST_F(CharacterShadersTest, ScalingKeepsTheLightmapCoordinates) {
    PointCoordinates();
    material->SetTexture(Grey(255), 0);
    BindUnit(4, Coded(0));
    BindUnit(6, Grey(0));
    const Vector3 centre(104.0f, 104.0f, 0.5f);
    const Matrix4 quarter = Matrix4Util::CreateRotation(Vector3(0, 0, 1), 1.5707964f);
    const Vector3 turned = Vector3(quarter(0, 0) * kNormal.x + quarter(0, 1) * kNormal.y,
                                   quarter(1, 0) * kNormal.x + quarter(1, 1) * kNormal.y, kNormal.z);
    // (s, t) = (0.5 + 0.5 nx, 0.5 - 0.5 ny): texel (floor 4s, floor 4t).
    auto texel = [](const Vector3& n) {
        return CodedTexel(u32(std::floor(4 * (0.5f + 0.5f * n.x))), u32(std::floor(4 * (0.5f - 0.5f * n.y))));
    };
    const struct {
        const char* what;
        Matrix4 world;
        u32 probeX, probeY;
        GXColor expected;
    } cases[] = {
        {"unscaled", Matrix4::IDENTITY, 104, 104, texel(kNormal)},
        {"scale 2", Matrix4Util::CreateScale(Vector3(2, 2, 2)), 208, 208, texel(kNormal)},
        {"scale (2, 3, 1)", Matrix4Util::CreateScale(Vector3(2, 3, 1)), 208, 312, texel(kNormal)},
        {"quarter turn", Matrix4Util::CreateTranslation(centre) * quarter * Matrix4Util::CreateTranslation(-centre),
         104, 104, texel(turned)},
    };
    ASSERT_FALSE(texel(kNormal).r == texel(turned).r && texel(kNormal).g == texel(turned).g);
    for (const auto& c : cases) {
        for (const char* shader : {"SkinShader", "SkinShaderWii"}) {
            RenderEngine::Instance()->PushWorldMatrix(c.world);
            const GXColor got = Draw(shader, material, c.probeX, c.probeY);
            RenderEngine::Instance()->PopWorldMatrix();
            ExpectSurfaceColor(c.expected, got, std::string(shader) + ", " + c.what);
        }
    }
}

TEST_F(CharacterShadersTest, HairDrawsItsDiffuseTextureAlone) {
    HairShaderMaterial* hair = new HairShaderMaterial();
    for (unsigned slot = 0; slot < ShaderMaterial::kTextureSlots; ++slot) hair->SetTexture(Grey(77), slot);
    hair->SetTexture(Uniform(200, 100, 40, 128), 0);
    ExpectSurfaceColor(200, 100, 40, Draw("HairShader", hair), "hair");
    EXPECT_EQ(1u, gxi::Ctx().numTexGens);
    EXPECT_EQ(1u, gxi::Ctx().rs.numStages);
    ExpectSurfaceColor(100, 50, 20, DrawBlended("HairShader", hair), "hair, blended by its alpha");
    hair->RemoveReference();
}

// The eye shader touches nothing: no library call, no unit. The eye passes
// bind their three textures and program nothing.
TEST_F(CharacterShadersTest, EyeShadersProgramNothing) {
    EyeShaderMaterial* eye = new EyeShaderMaterial();
    for (unsigned slot = 0; slot < ShaderMaterial::kTextureSlots; ++slot) eye->SetTexture(Grey(77), slot);
    // Unbinding shows the empty texture, which is made (one library call) on
    // its first use in the process: made here, whichever test ran first.
    TextureUnit::GetEmptyTexture();
    for (const char* name : {"EyeShader", "EyeEnvPassShader", "EyeLightPassShader"}) {
        Shader* shader = ShaderManager::Instance()->CreateShader(name);
        GXHostStartRecording();
        shader->PreRenderFlags(eye);
        shader->PreRender(eye);
        shader->PostRender(eye);
        GXHostStopRecording();
        EXPECT_TRUE(GXHostTakeRecording().empty()) << name;
        shader->RemoveReference();
    }
    eye->RemoveReference();
}

}  // namespace
