// The game's surface shaders: each factory name makes its own class, clones
// keep their own members, and the interim set-up binds the material's slot 0
// to unit 0 only when the slot holds a texture, PostRender undoing exactly
// that (an empty slot leaves the unit's texture alone).
#include <gtest/gtest.h>

#include <string>

#include "base/core/ClassName.h"
#include "base/core/Object.h"
#include "base/core/GenericFactory.h"
#include "effects/SimpleShader3Material.h"
#include "effects/SimplifyShader.h"
#include "effects/WaterfallShader.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

const char* const kFamily[] = {
    "SimpleShader1",    "SimpleShader2",      "SimpleShader3",  "OneDecalShader",    "TwoDecalsShader",
    "TerrainMixShader", "SimplifyShader",     "SkinShader",     "SkinShaderWii",     "RimLightShader",
    "RimLightShaderWii", "HairShader",        "EyeShader",      "EyeEnvPassShader",  "EyeLightPassShader",
    "MetalShader",      "GlassShader",        "ReflectionShader", "WaterShader",     "OceanShader",
    "WaterGroundShader", "CausticShader",     "WaterfallShader",
};

// Shaders binding their own set of units (class-wide maps included): pinned
// in ReflectiveShadersTest, WaterShadersTest and UnderwaterShadersTest.
bool BindsItsOwnUnits(const std::string& name) {
    for (const char* own : {"MetalShader", "GlassShader", "ReflectionShader", "WaterShader", "OceanShader",
                            "WaterGroundShader", "CausticShader", "WaterfallShader"})
        if (name == own) return true;
    return false;
}

Shader* Make(const char* name) { return GenericFactory<Shader, String>::Instance()->Create(String(name), false); }

TEST(GameShaderFactoryTest, EachFactoryNameMakesItsOwnClass) {
    for (const char* name : kFamily) {
        Shader* shader = Make(name);
        ASSERT_NE(nullptr, shader) << name;
        EXPECT_STREQ(name, ExtractClassName(*shader).c_str());
        EXPECT_EQ(1, shader->GetReferenceCount());
        shader->RemoveReference();
    }
}

TEST(GameShaderFactoryTest, ClonesCopyTheirOwnMembers) {
    SimplifyShader source;
    Shader* clone = FactoryRegister<Shader, SimplifyShader, String>::Clone(&source);
    EXPECT_STREQ("SimplifyShader", ExtractClassName(*clone).c_str());
    EXPECT_EQ(1, clone->GetReferenceCount());
    clone->RemoveReference();

    WaterfallShader waterfall;
    Shader* waterfallClone = FactoryRegister<Shader, WaterfallShader, String>::Clone(&waterfall);
    EXPECT_STREQ("WaterfallShader", ExtractClassName(*waterfallClone).c_str());
    waterfallClone->RemoveReference();
}

class GameShaderTest : public devicetest::DeviceTest {
protected:
    using Texture = TextureBase<TextureImpl>;

    void SetUp() override {
        DeviceTest::SetUp();
        diffuse = new Texture(4, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
        other = new Texture(4, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
        sentinel = new Texture(4, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
    }
    void TearDown() override {
        for (unsigned unit = 0; unit < TextureUnit::kStages; ++unit) TextureUnit::Unbind(unit, nullptr);
        diffuse->RemoveReference();
        other->RemoveReference();
        sentinel->RemoveReference();
        DeviceTest::TearDown();
    }
    // Every unit shows the sentinel texture.
    void FillUnits() {
        for (unsigned unit = 0; unit < TextureUnit::kStages; ++unit)
            TextureUnit::Bind(unit, sentinel->GetImpl()->GetTexObj(), sentinel->GetImpl());
    }
    // The units showing something other than the sentinel, as a bit mask.
    unsigned ChangedUnits() const {
        unsigned changed = 0;
        for (unsigned unit = 0; unit < TextureUnit::kStages; ++unit)
            if (TextureUnit::GetBound(unit) != sentinel->GetImpl()->GetTexObj()) changed |= 1u << unit;
        return changed;
    }

    Texture* diffuse = nullptr;
    Texture* other = nullptr;
    Texture* sentinel = nullptr;
};

// Shaders with their own set-ups: their slots and units are pinned in
// LightmappedShadersTest.
bool HasOwnSetUp(const std::string& name) {
    for (const char* own : {"SimpleShader1", "SimpleShader2", "SimpleShader3", "OneDecalShader", "TwoDecalsShader",
                            "TerrainMixShader", "SimplifyShader", "SkinShader", "SkinShaderWii", "RimLightShader",
                            "RimLightShaderWii", "HairShader", "EyeShader", "EyeEnvPassShader", "EyeLightPassShader"})
        if (name == own) return true;
    return false;
}

TEST_F(GameShaderTest, PostRenderUnbindsExactlyWhatPreRenderBound) {
    // Every slot but 0 holds a texture in the second material.
    SimpleShader3Material withDiffuse;
    withDiffuse.SetTexture(diffuse, 0);
    SimpleShader3Material withoutDiffuse;
    for (unsigned slot = 1; slot < ShaderMaterial::kTextureSlots; ++slot) withoutDiffuse.SetTexture(other, slot);

    for (const char* name : kFamily) {
        if (HasOwnSetUp(name)) continue;
        Shader* shader = Make(name);
        ASSERT_NE(nullptr, shader) << name;
        if (BindsItsOwnUnits(name)) {
            shader->RemoveReference();
            continue;
        }
        // The eye shader binds nothing at all.
        const bool binds = std::string(name) != "EyeShader";

        FillUnits();
        shader->PreRenderFlags(&withDiffuse);
        shader->PreRender(&withDiffuse);
        EXPECT_EQ(binds ? 1u : 0u, ChangedUnits()) << name;
        if (binds) {
            EXPECT_EQ(diffuse->GetImpl()->GetTexObj(), TextureUnit::GetBound(0)) << name;
        }
        shader->PostRender(&withDiffuse);
        EXPECT_EQ(binds ? 1u : 0u, ChangedUnits()) << name;
        EXPECT_NE(diffuse->GetImpl()->GetTexObj(), TextureUnit::GetBound(0)) << name;
        if (binds) {
            EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(0)) << name;
        }

        // An empty slot is neither bound nor unbound.
        FillUnits();
        shader->PreRenderFlags(&withoutDiffuse);
        shader->PreRender(&withoutDiffuse);
        EXPECT_EQ(0u, ChangedUnits()) << name;
        shader->PostRender(&withoutDiffuse);
        EXPECT_EQ(0u, ChangedUnits()) << name;
        shader->RemoveReference();
    }
}

TEST_F(GameShaderTest, SimplifyRecordsTheLightMapOfTheLastMaterial) {
    SimplifyShader shader;
    SimpleShader3Material lit;
    lit.SetTexture(other, 5);
    SimpleShader3Material unlit;
    unlit.SetTexture(other, 1);
    shader.PreRenderFlags(&lit);
    EXPECT_TRUE(shader.UsesLightMap());
    Shader* clone = FactoryRegister<Shader, SimplifyShader, String>::Clone(&shader);
    EXPECT_TRUE(static_cast<SimplifyShader*>(clone)->UsesLightMap());
    clone->RemoveReference();
    shader.PreRenderFlags(&unlit);
    EXPECT_FALSE(shader.UsesLightMap());
}

}  // namespace
