// The lightmapped surface shaders drawn on the graphics stand-in: diffuse,
// decal and light map each x 2 (mid-grey leaves the colour), the trainer's
// shadow (unit 7) over everything before it, the terrain's blend by the vertex
// alpha; and which material slots each family member binds to which unit.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effects/OneDecalShaderMaterial.h"
#include "effects/SimpleShader1Material.h"
#include "effects/SimpleShader2Material.h"
#include "effects/SimpleShader3Material.h"
#include "effects/SimplifyShader.h"
#include "effects/TerrainMixShaderMaterial.h"
#include "effects/TwoDecalsShaderMaterial.h"
#include "tests/effects/SurfaceShaderFixture.h"

namespace {

using surfacetest::ExpectSurfaceColor;
using surfacetest::Texture;

class LightmappedShadersTest : public surfacetest::SurfaceShaderTest {
protected:
    void SetUp() override {
        SurfaceShaderTest::SetUp();
        // Units 3-7 hold what the trainer's and scene passes would; none of
        // them but the shadow (7) may reach a lightmapped surface.
        for (unsigned unit = 3; unit < 7; ++unit) BindUnit(unit, Uniform(255, 0, 255));
        BindUnit(7, Grey(51));
    }
    // Every slot holds a texture: the ones a shader must not read are loud.
    template <class M>
    M* Material(Texture* diffuse, Texture* light, Texture* decal, bool shadows) {
        M* m = new M();
        for (unsigned slot = 0; slot < ShaderMaterial::kTextureSlots; ++slot) m->SetTexture(Uniform(0, 255, 0), slot);
        m->SetTexture(diffuse, 0);
        m->SetTexture(light, 5);
        if (decal != nullptr) {
            m->SetTexture(decal, 1);
        } else {
            m->ReleaseTexture(1);
        }
        SetShadows(m, shadows);
        materials.push_back(m);
        return m;
    }
    template <class M>
    static void SetShadows(M* m, bool on) {
        if constexpr (requires { m->renderShadows; }) m->renderShadows = on;
    }
    void TearDown() override {
        for (ShaderMaterial* m : materials) m->RemoveReference();
        SurfaceShaderTest::TearDown();
    }
    static unsigned Coordinates() { return gxi::Ctx().numTexGens; }
    static unsigned Stages() { return gxi::Ctx().rs.numStages; }

    std::vector<ShaderMaterial*> materials;
};

struct LightmappedCase {
    const char* shader;
    ShaderMaterial* material;
    unsigned coordinates, stages;  // without the shadow
    surfacetest::Rgb plain, shadowed;
};

// Diffuse (200, 100, 40), decal 128 (slot 1), light map 64 (slot 5), shadow
// texel 51: x 2 x 128/255 ~ 1, x 2 x 64/255 ~ 1/2, x 51/255 = 1/5. The one
// decal sits in slot 5, the light map's.
TEST_F(LightmappedShadersTest, LightAndDecalMapsTimesTwoAndTheShadowOverAll) {
    Texture* diffuse = Uniform(200, 100, 40);
    Texture* light = Grey(64);
    Texture* decal = Grey(128);
    for (bool shadows : {false, true}) {
        const LightmappedCase cases[] = {
            {"SimpleShader1", Material<SimpleShader1Material>(diffuse, light, decal, shadows), 1, 1, {200, 100, 40},
             {40, 20, 8}},
            {"SimpleShader2", Material<SimpleShader2Material>(diffuse, light, decal, shadows), 2, 2, {100, 50, 20},
             {20, 10, 4}},
            {"OneDecalShader", Material<OneDecalShaderMaterial>(diffuse, light, decal, shadows), 2, 2,
             {100, 50, 20}, {20, 10, 4}},
            {"SimpleShader3", Material<SimpleShader3Material>(diffuse, light, decal, shadows), 3, 3, {100, 50, 20},
             {20, 10, 4}},
            {"TwoDecalsShader", Material<TwoDecalsShaderMaterial>(diffuse, light, decal, shadows), 3, 3,
             {100, 50, 20}, {20, 10, 4}},
        };
        for (const LightmappedCase& c : cases) {
            const std::string what = std::string(c.shader) + (shadows ? ", shadows" : "");
            ExpectSurfaceColor(shadows ? c.shadowed : c.plain, Draw(c.shader, c.material), what);
            // The shadow adds exactly one coordinate and one stage.
            EXPECT_EQ(c.coordinates + shadows, Coordinates()) << what;
            EXPECT_EQ(c.stages + shadows, Stages()) << what;
            EXPECT_EQ(0u, gxi::Ctx().rs.numIndStages) << what;
        }
    }
    // A material of another class (a cast naming a foreign shader) has no
    // shadow switch: drawn plain.
    SimpleShader1Material* other = Material<SimpleShader1Material>(diffuse, light, decal, true);
    ExpectSurfaceColor(100, 50, 20, Draw("SimpleShader3", other), "foreign material");
    EXPECT_EQ(3u, Stages());
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}

// The picture's alpha is the diffuse texture's through every stage (alpha
// test and blending read it), whatever the maps' and the shadow's alphas:
// blended over black, the colour shows at half.
TEST_F(LightmappedShadersTest, AlphaIsTheDiffuseTexturesAlpha) {
    Texture* diffuse = Uniform(200, 100, 40, 128);
    Texture* light = Uniform(128, 128, 128, 9);
    Texture* decal = Uniform(128, 128, 128, 30);
    BindUnit(7, Uniform(255, 255, 255, 0));
    const struct {
        const char* shader;
        ShaderMaterial* material;
        surfacetest::Rgb expected;
    } cases[] = {
        {"SimpleShader1", Material<SimpleShader1Material>(diffuse, light, decal, true), {100, 50, 20}},
        {"SimpleShader2", Material<SimpleShader2Material>(diffuse, light, decal, true), {100, 50, 20}},
        {"OneDecalShader", Material<OneDecalShaderMaterial>(diffuse, light, decal, true), {100, 50, 20}},
        {"SimpleShader3", Material<SimpleShader3Material>(diffuse, light, decal, true), {100, 50, 20}},
        {"TwoDecalsShader", Material<TwoDecalsShaderMaterial>(diffuse, light, decal, true), {100, 50, 20}},
        {"SimplifyShader", Material<SimpleShader3Material>(diffuse, light, decal, false), {100, 50, 20}},
        // "Diffuse1" in slot 0 at vertex alpha 0; its alpha, not "Diffuse2"'s.
        {"TerrainMixShader", Material<TerrainMixShaderMaterial>(diffuse, light, decal, false), {100, 50, 20}},
    };
    SetVertices(0xFFFFFF00u, Vector3(0, 0, -1));
    for (const auto& c : cases) ExpectSurfaceColor(c.expected, DrawBlended(c.shader, c.material), c.shader);
}

// The decal (set 2, unit 2) comes before the light map (set 1, unit 1): a
// white decal saturates red first, and the light map halves what is left.
// Without a decal texture the stage still runs on whatever unit 2 holds.
TEST_F(LightmappedShadersTest, DecalStageRunsBeforeTheLightMapOnItsOwnCoordinates) {
    Texture* diffuse = Uniform(200, 100, 40);
    for (const char* shader : {"SimpleShader3", "TwoDecalsShader"}) {
        ShaderMaterial* white = Material<SimpleShader3Material>(diffuse, Grey(64), Grey(255), false);
        ExpectSurfaceColor(128, 100, 40, Draw(shader, white), shader);

        // Sets 1 and 2 read different texels of coded maps: each map on its own set.
        ShaderMaterial* coded = Material<SimpleShader3Material>(Grey(255), Coded(), Coded(), false);
        SetCoordinate(0, Vector2(surfacetest::TexelCentre(1), surfacetest::TexelCentre(1)));
        SetCoordinate(1, Vector2(surfacetest::TexelCentre(0), surfacetest::TexelCentre(3)));  // light map
        SetCoordinate(2, Vector2(surfacetest::TexelCentre(3), surfacetest::TexelCentre(0)));  // decal
        const GXColor light = surfacetest::CodedTexel(0, 3);
        const GXColor decal = surfacetest::CodedTexel(3, 0);
        auto times2 = [](int a, int b) { return std::min(255, a * b * 2 / 255); };
        ExpectSurfaceColor(times2(times2(255, decal.r), light.r), times2(times2(255, decal.g), light.g),
                    times2(times2(255, decal.b), light.b), Draw(shader, coded), std::string(shader) + ", coded");
        SetVertices(0xFFFFFFFFu, Vector3(0, 0, -1));

        ShaderMaterial* noDecal = Material<SimpleShader3Material>(diffuse, Grey(64), nullptr, false);
        BindUnit(2, Grey(255));
        ExpectSurfaceColor(128, 100, 40, Draw(shader, noDecal), std::string(shader) + ", no decal");
        BindUnit(2, Grey(128));
        ExpectSurfaceColor(100, 50, 20, Draw(shader, noDecal), std::string(shader) + ", no decal, grey unit");
    }
}

// Light map 128: x 2 x 128/255 keeps the mix. Vertex alpha 0 shows only
// "Diffuse1", 1 only "Diffuse2", 0.5 about half of each; the vertex's colour
// plays no part.
TEST_F(LightmappedShadersTest, TerrainMixBlendsByTheVertexAlpha) {
    TerrainMixShaderMaterial* m = new TerrainMixShaderMaterial();
    materials.push_back(m);
    for (unsigned slot = 0; slot < ShaderMaterial::kTextureSlots; ++slot) m->SetTexture(Uniform(0, 255, 0), slot);
    m->SetTexture(Uniform(200, 100, 40), 0);
    m->SetTexture(Uniform(40, 80, 240), 1);
    m->SetTexture(Grey(128), 5);
    const struct {
        u8 alpha;
        surfacetest::Rgb expected;
    } cases[] = {{0, {201, 100, 40}}, {128, {120, 90, 141}}, {255, {40, 80, 241}}};
    for (const auto& c : cases) {
        SetVertices(0x0AC81E00u | c.alpha, Vector3(0, 0, -1));
        ExpectSurfaceColor(c.expected, Draw("TerrainMixShader", m), "vertex alpha " + std::to_string(c.alpha));
        EXPECT_EQ(3u, Coordinates());
        EXPECT_EQ(3u, Stages());
        EXPECT_EQ(1u, gxi::Ctx().numChans);
    }
    // A mid-grey light map leaves the mix; a darker one darkens it.
    m->SetTexture(Grey(64), 5);
    SetVertices(0xFFFFFFFFu, Vector3(0, 0, -1));
    ExpectSurfaceColor(20, 40, 120, Draw("TerrainMixShader", m), "light map 64");
}

// Without a slot-5 texture: one coordinate, one stage, unit 1 left alone;
// with one: the light map x 2. The flag follows the last material.
TEST_F(LightmappedShadersTest, SimplifyAddsTheLightMapOnlyWhenTheMaterialHasOne) {
    Texture* sentinel = Grey(10);
    ShaderMaterial* lit = Material<SimpleShader3Material>(Uniform(200, 100, 40), Grey(64), Grey(255), false);
    ShaderMaterial* plain = Material<SimpleShader3Material>(Uniform(200, 100, 40), Grey(64), Grey(255), false);
    plain->ReleaseTexture(5);
    const struct {
        const char* what;
        ShaderMaterial* material;
        surfacetest::Rgb expected;
        unsigned count;
    } cases[] = {{"with", lit, {100, 50, 20}, 2}, {"without", plain, {200, 100, 40}, 1}, {"with again", lit, {100, 50, 20}, 2}};
    for (const auto& c : cases) {
        BindUnit(1, sentinel);
        ExpectSurfaceColor(c.expected, Draw("SimplifyShader", c.material), c.what);
        EXPECT_EQ(c.count, Coordinates()) << c.what;
        EXPECT_EQ(c.count, Stages()) << c.what;
        const GXTexObj* unit1 = TextureUnit::GetBound(1);
        EXPECT_EQ(c.count == 1 ? sentinel->GetImpl()->GetTexObj() : TextureUnit::GetEmptyTexture(), unit1) << c.what;
    }
}

struct SurfaceBinding {
    const char* shader;
    std::vector<std::pair<unsigned, unsigned>> slotToUnit;
};

// Each member binds only its slots, each to its unit, and PostRender empties
// exactly those units; an empty material binds and unbinds nothing.
TEST_F(LightmappedShadersTest, EachShaderBindsItsSlotsToItsUnitsAndUnbindsThem) {
    const SurfaceBinding bindings[] = {
        {"SimpleShader1", {{0, 0}}},
        {"SimpleShader2", {{0, 0}, {5, 1}}},
        {"SimpleShader3", {{0, 0}, {5, 1}, {1, 2}}},
        {"OneDecalShader", {{0, 0}, {5, 1}}},
        {"TwoDecalsShader", {{0, 0}, {5, 1}, {1, 2}}},
        {"TerrainMixShader", {{0, 0}, {1, 1}, {5, 2}}},
        {"SimplifyShader", {{0, 0}, {5, 1}}},
        {"SkinShader", {{0, 0}, {3, 1}}},
        {"SkinShaderWii", {{0, 0}, {3, 1}}},
        {"RimLightShader", {{0, 0}, {3, 1}}},
        {"RimLightShaderWii", {{0, 0}, {3, 1}}},
        {"HairShader", {{0, 0}}},
        {"EyeShader", {}},
        {"EyeEnvPassShader", {{0, 0}, {4, 1}, {1, 2}}},
        {"EyeLightPassShader", {{0, 0}, {4, 1}, {1, 2}}},
    };
    Texture* sentinel = Grey(10);
    SimpleShader3Material* full = new SimpleShader3Material();
    SimpleShader3Material* empty = new SimpleShader3Material();
    materials.push_back(full);
    materials.push_back(empty);
    std::vector<Texture*> slots;
    for (unsigned slot = 0; slot < ShaderMaterial::kTextureSlots; ++slot) {
        slots.push_back(Grey(u8(20 + slot)));
        full->SetTexture(slots.back(), slot);
    }
    auto fill = [&] {
        for (unsigned unit = 0; unit < TextureUnit::kStages; ++unit) BindUnit(unit, sentinel);
    };
    for (const SurfaceBinding& b : bindings) {
        Shader* shader = ShaderManager::Instance()->CreateShader(b.shader);
        std::vector<const GXTexObj*> expected(TextureUnit::kStages, sentinel->GetImpl()->GetTexObj());
        for (const auto& [slot, unit] : b.slotToUnit) expected[unit] = slots[slot]->GetImpl()->GetTexObj();
        fill();
        shader->PreRenderFlags(full);
        shader->PreRender(full);
        for (unsigned unit = 0; unit < TextureUnit::kStages; ++unit)
            EXPECT_EQ(expected[unit], TextureUnit::GetBound(unit)) << b.shader << " unit " << unit;
        shader->PostRender(full);
        for (const auto& [slot, unit] : b.slotToUnit) expected[unit] = TextureUnit::GetEmptyTexture();
        for (unsigned unit = 0; unit < TextureUnit::kStages; ++unit)
            EXPECT_EQ(expected[unit], TextureUnit::GetBound(unit)) << b.shader << " after, unit " << unit;

        fill();
        shader->PreRenderFlags(empty);
        shader->PreRender(empty);
        shader->PostRender(empty);
        for (unsigned unit = 0; unit < TextureUnit::kStages; ++unit)
            EXPECT_EQ(sentinel->GetImpl()->GetTexObj(), TextureUnit::GetBound(unit)) << b.shader << " empty, " << unit;
        shader->RemoveReference();
    }
}

}  // namespace
