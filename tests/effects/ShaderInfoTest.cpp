// A material cast's shader choice: names to types and the classes each type
// makes, a stored type replacing shader and material before the material's
// keys are read, types outside the table, and clones holding references of
// their own.
#include "effects/ShaderInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "base/core/ClassName.h"
#include "base/core/GenericFactory.h"
#include "base/files/MemoryFile.h"
#include "base/files/VectorFile.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "effects/HairShaderMaterial.h"
#include "effects/SimpleShader1Material.h"
#include "effects/WaterShaderMaterial.h"
#include "engine/shaders/MaterialDescription.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderMaterial.h"

namespace {

// The name is taken from the shader object itself, whereas MaterialClass below asks the material's
// description. The two can therefore disagree with the table independently.
std::string ShaderClass(const ShaderInfo& info) { return ExtractClassName(*info.shader).c_str(); }
std::string MaterialClass(const ShaderInfo& info) { return info.material->GetDescription()->GetName().c_str(); }

// The members land directly in section "S", so a material's keys have to be wrapped in a nested
// "Material" section by the caller. A failed assertion leaves this helper only, with the entry
// unread.
void ReadInfo(ShaderInfo& info, const std::string& members) {
    std::string text = "<Root><Section id=\"S\">" + members + "</Section></Root>";
    MemoryFile file(reinterpret_cast<unsigned char*>(text.data()), u32(text.size()), false);
    XmlSerializerToObject reader(&file);
    ASSERT_TRUE(reader.IsValid());
    reader.SectionBegin("S");
    info.Serialize(&reader);
    reader.SectionEnd();
}

TEST(ShaderInfoTest, EachTableNameGivesItsTypeShaderAndMaterial) {
    struct Case {
        const char* shader;
        const char* material;  // the class name its material passes to the base
    };
    // Types 4 and 8: the lighting shaders' material classes.
    const Case kTable[ShaderInfo::kShaderTypes] = {
        {"SimpleShader1", "SimpleShader1Material"},
        {"SimpleShader2", "SimpleShader2Material"},
        {"SimpleShader3", "SimpleShader3Material"},
        {"RimLightShader", "RimLightShaderMaterial"},
        {"AmbientCubeShader", "AmbientCubeShaderMaterial"},
        {"SkinShader", "SkinShaderMaterial"},
        {"WaterShader", "WaterShaderMaterial"},
        {"TextureShader", "TextureShaderMaterial"},
        {"DirectionalLightShader", "LightShaderMaterial"},
        {"TerrainMixShader", "TerrainMixShaderMaterial"},
        {"ReflectionShader", "ReflectionShaderMaterial"},
        {"OneDecalShader", "OneDecalShaderMaterial"},
        {"TwoDecalsShader", "TwoDecalsShaderMaterial"},
        {"HairShader", "HairShaderMaterial"},
        {"RimLightShaderWii", "RimLightShaderMaterialWii"},
        {"SkinShaderWii", "SkinShaderMaterialWii"},
        {"OceanShader", "WaterShaderMaterial"},
        {"WaterfallShader", "WaterfallShaderMaterial"},
        {"GlassShader", "GlassShaderMaterial"},
        {"CausticShader", "CausticShaderMaterial"},
        {"MetalShader", "MetalShaderMaterial"},
        {"WaterGroundShader", "WaterGroundShaderMaterial"},
        {"EyeShader", "EyeShaderMaterial"},
    };
    // A row's position is the number stored as ShaderType: row 13 is HairShader, and a stored 13
    // must load it. Moving a row would make stored numbers select another shader.
    for (int type = 0; type < ShaderInfo::kShaderTypes; ++type) {
        EXPECT_STREQ(kTable[type].shader, ShaderInfo::SHADER_NAME_LUT[type]);
        ShaderInfo info{String(kTable[type].shader)};
        EXPECT_EQ(type, info.shaderType);
        EXPECT_FALSE(info.used);
        ASSERT_NE(nullptr, info.shader);
        ASSERT_NE(nullptr, info.material);
        // Placeholder classes of not-yet-built shaders carry a namespace prefix.
        const std::string shaderClass = ShaderClass(info);
        const std::string name = kTable[type].shader;
        // Just the end of the class name is compared. With a 9-letter name and a 14-letter class,
        // the comparison starts at 14 - 9 = 5. The min covers a class shorter than the name: the
        // start is then 0 and the comparison fails normally, where an unsigned difference would
        // wrap and make substr throw.
        EXPECT_EQ(name, shaderClass.substr(shaderClass.size() - std::min(shaderClass.size(), name.size())));
        EXPECT_EQ(kTable[type].material, MaterialClass(info)) << name;
        // A count of one means that the entry is the material's sole holder, unlike the shader,
        // which entries share.
        EXPECT_EQ(1, info.material->GetReferenceCount());
    }
}

TEST(ShaderInfoTest, OceanGetsAWaterMaterialAndUnknownNamesTheTextureShader) {
    ShaderInfo ocean{String("OceanShader")};
    EXPECT_EQ(16, ocean.shaderType);
    EXPECT_EQ("OceanShader", ShaderClass(ocean));
    // The name alone isn't enough here, so the cast checks the real type as well: the ocean has
    // its own shader but uses the water's material class.
    EXPECT_NE(nullptr, dynamic_cast<WaterShaderMaterial*>(ocean.material));

    // Matching is exact. Different case or a trailing space counts as unknown, just as an empty
    // name does.
    for (const char* name : {"", "Nope", "oceanshader", "OceanShader "}) {
        // The braces matter: with round brackets, this line would declare a function taking a
        // String called name.
        ShaderInfo info{String(name)};
        EXPECT_EQ(7, info.shaderType) << name;
        EXPECT_EQ("TextureShader", ShaderClass(info)) << name;
        EXPECT_EQ("TextureShaderMaterial", MaterialClass(info)) << name;
    }
    // The factory's form.
    Object* made = GenericFactory<Object, String>::Instance()->Create(String("ShaderInfo"), false);
    ShaderInfo* info = dynamic_cast<ShaderInfo*>(made);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(7, info->shaderType);
    EXPECT_EQ("TextureShader", ShaderClass(*info));
    delete made;
}

TEST(ShaderInfoTest, ShaderIsSharedAndEachEntryHoldsOneReference) {
    ShaderInfo first{String("MetalShader")};
    // The count is taken as a baseline and not compared with a fixed number, because the shader is
    // shared and may have holders besides this entry.
    const s32 count = first.shader->GetReferenceCount();
    {
        // The inner block ends the second entry's life, so the count can be compared again
        // afterwards.
        ShaderInfo second{String("MetalShader")};
        EXPECT_EQ(first.shader, second.shader);
        EXPECT_NE(first.material, second.material);
        EXPECT_EQ(count + 1, first.shader->GetReferenceCount());
    }
    EXPECT_EQ(count, first.shader->GetReferenceCount());
    // Destroy also nulls both pointers. The destructor still runs at the end of the test, so it
    // has to cope with an entry that is already emptied.
    first.Destroy();
    EXPECT_EQ(nullptr, first.shader);
    EXPECT_EQ(nullptr, first.material);
}

TEST(ShaderInfoTest, AStoredTypeMakesAFreshMaterialBeforeItsKeysAreRead) {
    ShaderInfo info{String("SimpleShader1")};
    static_cast<SimpleShader1Material*>(info.material)->specularPower = 99.0f;
    // The type has to be read before the section: the new hair material must exist by then, or its
    // keys would go to the old SimpleShader1 material that is about to be replaced.
    ReadInfo(info, R"(<V id="ShaderType" val="13"/>)"
                   R"(<Section id="Material"><V id="TT Specular tone" val="2.5"/></Section>)");
    EXPECT_EQ(13, info.shaderType);
    EXPECT_EQ("HairShader", ShaderClass(info));
    HairShaderMaterial* hair = dynamic_cast<HairShaderMaterial*>(info.material);
    ASSERT_NE(nullptr, hair);
    EXPECT_FLOAT_EQ(2.5f, hair->specularTone[HairShaderMaterial::TT]);
    // Keys the section lacks have the hair defaults.
    EXPECT_FLOAT_EQ(8.0f, hair->specularPower[HairShaderMaterial::R]);
    EXPECT_TRUE(hair->useAmbientCube);
    EXPECT_EQ(3u, hair->userFlags);
    EXPECT_EQ(1, hair->GetReferenceCount());

    // Without a type the material keeps its values and reads the section.
    ShaderMaterial* same = info.material;
    // Only one key is stored this time, so the 2.5 read earlier must survive next to the new 3.
    ReadInfo(info, R"(<Section id="Material"><V id="R Specular power" val="3"/></Section>)");
    EXPECT_EQ(same, info.material);
    EXPECT_FLOAT_EQ(3.0f, hair->specularPower[HairShaderMaterial::R]);
    EXPECT_FLOAT_EQ(2.5f, hair->specularTone[HairShaderMaterial::TT]);
}

TEST(ShaderInfoTest, ATypeOutsideTheTableReadsAsTheTextureShader) {
    // The table's last row is 22, so 23 is the first number past it; -1 lies below the range.
    // Starting from HairShader shows that the fallback replaces the entry's shader and doesn't
    // keep the old one.
    for (const char* stored : {"23", "-1", "1000000"}) {
        ShaderInfo info{String("HairShader")};
        // The quotes of val are split between the two raw literals, so the number falls between
        // them, as in val="23".
        ReadInfo(info, std::string(R"(<V id="ShaderType" val=")") + stored +
                       R"("/><Section id="Material"><V id="Specular power" val="5"/></Section>)");
        EXPECT_EQ(7, info.shaderType) << stored;
        EXPECT_EQ("TextureShader", ShaderClass(info)) << stored;
        EXPECT_EQ("TextureShaderMaterial", MaterialClass(info)) << stored;
    }
}

TEST(ShaderInfoTest, WritingKeepsShaderAndMaterial) {
    ShaderInfo info{String("ReflectionShader")};
    Shader* shader = info.shader;
    ShaderMaterial* material = info.material;
    std::vector<unsigned char> bytes;
    {
        // The block closes the writer and its file before the bytes are examined, so anything they
        // do on destruction is finished.
        VectorFile out(&bytes);
        BinXmlSerializerFromObject writer(&out);
        info.Serialize(&writer);
    }
    // Reading and writing go through the same Serialize. Reading a type makes a new material, but
    // writing one must leave both pointers alone.
    EXPECT_EQ(shader, info.shader);
    EXPECT_EQ(material, info.material);
    // The type, then the material's section: the names appear in that order.
    const std::string text(bytes.begin(), bytes.end());
    const size_t type = text.find("ShaderType");
    const size_t section = text.find("Material");
    const size_t key = text.find("Fresnel bias");
    // These checks come before the comparisons because npos is the largest size_t: a missing name
    // would otherwise pass as coming last.
    ASSERT_NE(std::string::npos, type);
    ASSERT_NE(std::string::npos, section);
    ASSERT_NE(std::string::npos, key);
    EXPECT_LT(type, section);
    EXPECT_LT(section, key);
}

// A clone owns references of its own: destroying either entry leaves the
// other's shader and material alive (run under the address sanitizer).
TEST(ShaderInfoTest, AClonedEntryHoldsItsOwnReferences) {
    ShaderInfo* original = new ShaderInfo(String("GlassShader"));
    // The flag starts false, so setting it shows that the clone copies it.
    original->used = true;
    const s32 shaderCount = original->shader->GetReferenceCount();
    Object* copy = FactoryRegister<Object, ShaderInfo, String>::Clone(original);
    ShaderInfo* clone = dynamic_cast<ShaderInfo*>(copy);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(original->shaderType, clone->shaderType);
    EXPECT_TRUE(clone->used);
    EXPECT_EQ(original->shader, clone->shader);
    EXPECT_EQ(original->material, clone->material);
    // The clone shares both objects and adds a reference to each: the material goes from 1 to 2,
    // and back to 1 once the original is deleted.
    EXPECT_EQ(shaderCount + 1, original->shader->GetReferenceCount());
    EXPECT_EQ(2, original->material->GetReferenceCount());
    delete original;
    EXPECT_EQ(1, clone->material->GetReferenceCount());
    EXPECT_EQ(shaderCount, clone->shader->GetReferenceCount());
    EXPECT_EQ("GlassShaderMaterial", MaterialClass(*clone));
    delete clone;

    ShaderInfo a{String("SkinShader")};
    ShaderInfo b{String("EyeShader")};
    ShaderMaterial* eyeMaterial = b.material;
    // Assignment shares b's material in the same way, so its count becomes 2, one each for a and
    // b.
    a = b;
    EXPECT_EQ(22, a.shaderType);
    EXPECT_EQ(eyeMaterial, a.material);
    EXPECT_EQ(2, eyeMaterial->GetReferenceCount());
    // Assigning an entry to itself must neither add nor lose a reference.
    a = a;
    EXPECT_EQ(2, eyeMaterial->GetReferenceCount());
}

}  // namespace
