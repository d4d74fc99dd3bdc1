// The game's surface shaders: each factory name makes its own class, and
// clones keep their own members. What each one binds and PostRender unbinds
// is pinned per shader in LightmappedShadersTest, ReflectiveShadersTest,
// WaterShadersTest and UnderwaterShadersTest.
#include <gtest/gtest.h>

#include <string>

#include "base/core/ClassName.h"
#include "base/core/Object.h"
#include "base/core/GenericFactory.h"
#include "effects/SimpleShader3Material.h"
#include "effects/SimplifyShader.h"
#include "effects/WaterfallShader.h"
#include "engine/shaders/Shader.h"
#include "engine/textures/TextureBase.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

// Each string serves twice in the loop below, as the factory key and as the expected class name,
// so an entry fits only a class registered under its own name.
const char* const kFamily[] = {
    "SimpleShader1",    "SimpleShader2",      "SimpleShader3",  "OneDecalShader",    "TwoDecalsShader",
    "TerrainMixShader", "SimplifyShader",     "SkinShader",     "SkinShaderWii",     "RimLightShader",
    "RimLightShaderWii", "HairShader",        "EyeShader",      "EyeEnvPassShader",  "EyeLightPassShader",
    "MetalShader",      "GlassShader",        "ReflectionShader", "WaterShader",     "OceanShader",
    "WaterGroundShader", "CausticShader",     "WaterfallShader",
};

// The result comes with one reference that belongs to the caller, who must release it.
Shader* Make(const char* name) { return GenericFactory<Shader, String>::Instance()->Create(String(name), false); }

TEST(GameShaderFactoryTest, EachFactoryNameMakesItsOwnClass) {
    for (const char* name : kFamily) {
        Shader* shader = Make(name);
        // A missing name has to end the test here, because the next lines dereference the pointer.
        ASSERT_NE(nullptr, shader) << name;
        EXPECT_STREQ(name, ExtractClassName(*shader).c_str());
        EXPECT_EQ(1, shader->GetReferenceCount());
        shader->RemoveReference();
    }
}

TEST(GameShaderFactoryTest, ClonesCopyTheirOwnMembers) {
    SimplifyShader source;
    // The source is a stack object and is not released; the clone needs a count of its own,
    // starting at 1, so that the single RemoveReference below balances it.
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

    // The base fixture goes up before the texture is made, and TearDown releases the texture
    // before taking the base down.
    void SetUp() override {
        DeviceTest::SetUp();
        other = new Texture(4, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
    }
    void TearDown() override {
        other->RemoveReference();
        DeviceTest::TearDown();
    }

    Texture* other = nullptr;
};

TEST_F(GameShaderTest, SimplifyRecordsTheLightMapOfTheLastMaterial) {
    SimplifyShader shader;
    SimpleShader3Material lit;
    // Slot 5 is what counts as a light map. The unlit material also holds this texture, but in
    // slot 1, so a check for just any texture would fail here.
    lit.SetTexture(other, 5);
    SimpleShader3Material unlit;
    unlit.SetTexture(other, 1);
    shader.PreRenderFlags(&lit);
    EXPECT_TRUE(shader.UsesLightMap());
    // The clone is taken while the flag is still true, before the unlit material clears it in the
    // source; a clone that started from the default would not show the copy.
    Shader* clone = FactoryRegister<Shader, SimplifyShader, String>::Clone(&shader);
    EXPECT_TRUE(static_cast<SimplifyShader*>(clone)->UsesLightMap());
    clone->RemoveReference();
    shader.PreRenderFlags(&unlit);
    EXPECT_FALSE(shader.UsesLightMap());
}

}  // namespace
