// The game materials' stored form: every key in its stored order with its
// type and default (the lists are written out by hand), every key read back
// from a text record with values that differ from the defaults, the texture
// parameters each class describes once, and the user-flags word.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/files/VectorFile.h"
#include "base/serialization/BinXmlReader.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "effects/CausticShaderMaterial.h"
#include "effects/EyeShaderMaterial.h"
#include "effects/GlassShaderMaterial.h"
#include "effects/HairShaderMaterial.h"
#include "effects/MetalShaderMaterial.h"
#include "effects/OneDecalShaderMaterial.h"
#include "effects/ReflectionShaderMaterial.h"
#include "effects/RimLightShaderMaterial.h"
#include "effects/RimLightShaderMaterialWii.h"
#include "effects/SimpleShader1Material.h"
#include "effects/SimpleShader2Material.h"
#include "effects/SimpleShader3Material.h"
#include "effects/SkinShaderMaterial.h"
#include "effects/SkinShaderMaterialWii.h"
#include "effects/TerrainMixShaderMaterial.h"
#include "effects/TwoDecalsShaderMaterial.h"
#include "effects/WaterGroundShaderMaterial.h"
#include "effects/WaterShaderMaterial.h"
#include "effects/WaterfallShaderMaterial.h"
#include "engine/shaders/MaterialDescription.h"

namespace {

// One stored member: name, node kind and value (bool and s32 as one float).
struct Key {
    std::string name;
    // Holds the node id found in the binary record, which lets the hand-written tables and the
    // records read back be compared directly.
    u8 kind;
    // Has one entry for bool, s32 and float, and one per component for vectors and colours.
    // Keeping everything as float lets one loop compare or change a value of whatever kind.
    std::vector<float> value;
};
using Keys = std::vector<Key>;

constexpr u8 kFloat = SID_FLOAT, kBool = SID_BOOL, kInt = SID_INT, kV2 = SID_VECTOR2, kV3 = SID_VECTOR3,
             kV4 = SID_VECTOR4, kColor = SID_COLOR;

// The members a material writes, in order, read from the binary record.
Keys Written(ShaderMaterial& material) {
    std::vector<unsigned char> bytes;
    {
        // The inner block ends the writer first and then the file, so whatever either still does
        // on destruction has reached bytes before it is copied below.
        VectorFile out(&bytes);
        BinXmlSerializerFromObject writer(&out);
        material.Serialize(&writer);
    }
    // The true flag hands this array over to the MemoryFile, which is why there is no delete[]
    // here. It has to be a separate heap copy, since the vector frees its own storage.
    unsigned char* copy = new unsigned char[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), copy);
    MemoryFile in(copy, u32(bytes.size()), true);
    BinXmlReader reader(&in);
    Keys keys;
    EXPECT_TRUE(reader.IsValid());
    // The fatal ASSERT macros need a function returning void, so a failed check is reported with
    // EXPECT and the function then leaves by hand with an empty list.
    if (!reader.IsValid()) return keys;
    reader.Seek(4);
    BinXmlReader::bxNode node;
    while (reader.InitNode(node)) {
        // Tag definitions are nodes of the record but not members of the material. They are
        // stepped over so that they neither count as keys nor disturb the order.
        if (node.id == SID_TAG_DEFINITION) {
            reader.SkipToEndOfNode(node);
            continue;
        }
        Key key{reader.GetNameTags().Get(node.tag).c_str(), node.id, {}};
        // This is the reader's own stream, not a copy. Each case below must consume exactly the
        // bytes of its value, or the next InitNode would start in the wrong place.
        InputStream& s = reader.GetStream();
        switch (node.id) {
            case SID_BOOL: key.value.push_back(s.ReadU8()); break;
            // The bits are read unsigned and then cast to s32 to recover the sign: 0xFFFFFFFF
            // becomes -1 and not 4294967295.
            case SID_INT: key.value.push_back(float(s32(s.ReadU32()))); break;
            case SID_FLOAT: key.value.push_back(s.ReadF32()); break;
            case SID_VECTOR2: for (int i = 0; i < 2; ++i) key.value.push_back(s.ReadF32()); break;
            case SID_VECTOR3: for (int i = 0; i < 3; ++i) key.value.push_back(s.ReadF32()); break;
            case SID_VECTOR4:
            case SID_COLOR: for (int i = 0; i < 4; ++i) key.value.push_back(s.ReadF32()); break;
            // The payload length of an unknown kind isn't known here, so the loop can't go on to
            // the next node. The failure is recorded and the keys gathered so far are returned.
            default: ADD_FAILURE() << "unexpected node kind " << int(node.id); return keys;
        }
        keys.push_back(key);
    }
    return keys;
}

// Compares by position, so two keys that changed places fail even when both are present. A failing
// ASSERT leaves only this function, so the callers still get to release their material.
void ExpectKeys(const Keys& expected, const Keys& actual, const std::string& what) {
    // This has to be fatal, because the loop uses the index of expected on actual as well.
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].name, actual[i].name) << what << " key " << i;
        // The casts to int make a mismatch print as numbers; a u8 would be printed as a character.
        EXPECT_EQ(int(expected[i].kind), int(actual[i].kind)) << what << " " << expected[i].name;
        ASSERT_EQ(expected[i].value.size(), actual[i].value.size()) << what << " " << expected[i].name;
        // The tolerance is absolute. Near 70 neighbouring floats are about 7.6e-6 apart, so large
        // values have to match exactly, while one near 0.1 may be off in its last digits.
        for (size_t c = 0; c < expected[i].value.size(); ++c)
            EXPECT_NEAR(expected[i].value[c], actual[i].value[c], 1e-6f) << what << " " << expected[i].name;
    }
}

// Values that differ from every default: bools flipped, numbers moved.
Keys Changed(const Keys& keys) {
    // Names, kinds and order are kept, so the result can serve both as the input for Record and as
    // the list expected from Written.
    Keys changed = keys;
    for (Key& key : changed) {
        for (float& v : key.value) {
            // A bool can only be flipped, since adding to it might leave it true. A blend mode of
            // 1 becomes 3, and a specular power of 20 becomes 20.25. The 0.25 step must not be
            // used on an int, which couldn't hold the result.
            if (key.kind == kBool) v = v != 0 ? 0.0f : 1.0f;
            else if (key.kind == kInt) v += 2.0f;
            else v += 0.25f;
        }
    }
    return changed;
}

// The text record's members holding the given values.
std::string Record(const Keys& keys) {
    std::ostringstream xml;
    // Nine significant digits are enough to restore a float exactly. The stream's default of six
    // would cut 0.180392157 to 0.180392.
    xml.precision(9);
    for (const Key& key : keys) {
        xml << "<V id=\"" << key.name << "\"";
        // Stays null for single values, which are then written with the one attribute val, as in
        // id "Specular power" with val 20.25.
        const char* const* axes = nullptr;
        static const char* const kXyzw[] = {"x", "y", "z", "w"};
        static const char* const kRgba[] = {"r", "g", "b", "a"};
        // The kind has to be asked before the size: a colour and a four-part vector both hold four
        // floats, but one is stored under r, g, b, a and the other under x, y, z, w.
        if (key.kind == kColor) axes = kRgba;
        else if (key.value.size() > 1) axes = kXyzw;
        for (size_t c = 0; c < key.value.size(); ++c)
            xml << " " << (axes ? axes[c] : "val") << "=\"" << key.value[c] << "\"";
        xml << "/>";
    }
    return xml.str();
}

// Reads the material from a section holding the given members.
void Read(ShaderMaterial& material, const std::string& members) {
    // The section id must be the one passed to SectionBegin below. The members go in as they are,
    // so names and values mustn't contain characters that XML would need escaped.
    std::string copy = "<Root><Section id=\"S\">" + members + "</Section></Root>";
    // The file borrows the buffer of the local string. As file and reader are declared after it,
    // they are destroyed before it.
    MemoryFile file(reinterpret_cast<unsigned char*>(copy.data()), u32(copy.size()), false);
    XmlSerializerToObject reader(&file);
    ASSERT_TRUE(reader.IsValid());
    reader.SectionBegin("S");
    // The same Serialize that Written calls for output does the reading here; the serializer
    // passed in decides the direction.
    material.Serialize(&reader);
    reader.SectionEnd();
}

// One texture a material class describes: the name of its description entry and the index of the
// slot it marks as needed.
struct TextureParameter {
    std::string name;
    unsigned slot;
};

// What one material class is expected to look like from outside. The tests loop over these rows,
// so a new material is covered by adding a row to Cases.
struct MaterialCase {
    const char* className;
    // Makes a new object on each call. The caller holds one reference to it and must give it up
    // with RemoveReference.
    std::function<ShaderMaterial*()> make;
    // The order is that of the description's entries, not of the slot numbers: in
    // SimpleShader3Material, Light in slot 5 comes before Decal in slot 1.
    std::vector<TextureParameter> textures;
    // Lists the members in stored order with the values of a newly made object. An empty list
    // means that the class writes no members.
    Keys keys;
};

// The two user-flag keys as they are written while both bits are clear. Classes that start with
// other flags, such as HairShaderMaterial, spell out their own rows.
const Keys kFlags00 = {{"Use Alpha Test", kBool, {0}}, {"Double sided rendering", kBool, {0}}};

// Appends b to a copy of a, so the shared constants stay unchanged. The order of the arguments
// matters, because the flag keys are expected after a class's own keys.
Keys Join(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Rows shared by the classes with the same name and the same default. SkinShaderMaterial uses the
// same key name with a default of 4, so it has a row of its own.
const Key kSpecPower20{"Specular power", kFloat, {20}};
const Key kSpecIntensity1{"Specular intensity", kFloat, {1}};
const Key kShadowsOff{"Render shadows?", kBool, {0}};

// The table is kept apart from the classes on purpose of comparison: a changed default, name or
// order in a class fails here until the row is changed too. Names must match the stored ones
// character by character, odd spellings and question marks included.
std::vector<MaterialCase> Cases() {
    return {
        {"SimpleShader1Material", [] { return new SimpleShader1Material(); },
         {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}},
         Join({kSpecPower20, kSpecIntensity1, kShadowsOff, {"Use ambient cube?", kBool, {0}}}, kFlags00)},
        {"SimpleShader2Material", [] { return new SimpleShader2Material(); },
         {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Light", 5}},
         Join({kSpecPower20, kSpecIntensity1, kShadowsOff}, kFlags00)},
        {"SimpleShader3Material", [] { return new SimpleShader3Material(); },
         {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Light", 5}, {"Decal", 1}},
         Join({kSpecPower20, kSpecIntensity1, kShadowsOff, {"Decal blend mode", kInt, {1}}}, kFlags00)},
        {"OneDecalShaderMaterial", [] { return new OneDecalShaderMaterial(); },
         {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Decal", 5}},
         Join({kSpecPower20, kSpecIntensity1, kShadowsOff, {"Decal blend mode", kInt, {1}}}, kFlags00)},
        {"TwoDecalsShaderMaterial", [] { return new TwoDecalsShaderMaterial(); },
         {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Light", 5}, {"Decal", 1}},
         Join({kSpecPower20, kSpecIntensity1, kShadowsOff, {"Decal1 blend mode", kInt, {1}},
               {"Decal2 blend mode", kInt, {1}}},
              kFlags00)},
        {"TerrainMixShaderMaterial", [] { return new TerrainMixShaderMaterial(); },
         {{"Diffuse1", 0}, {"Diffuse2", 1}, {"Normal2", 2}, {"Normal", 4}, {"Light", 5}},
         Join({kSpecPower20, kSpecIntensity1}, kFlags00)},
        {"SkinShaderMaterial", [] { return new SkinShaderMaterial(); },
         {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Subdermal", 1}},
         Join({{"SSS intensity", kFloat, {0.8f}},
               {"SSS falloff", kFloat, {1.5f}},
               {"Specular power", kFloat, {4}},
               {"Specular intensity", kFloat, {0.8f}},
               {"Rim bias", kFloat, {0.01f}},
               {"Rim falloff", kFloat, {4.3f}},
               {"Rim intensity", kFloat, {1}}},
              kFlags00)},
        {"SkinShaderMaterialWii", [] { return new SkinShaderMaterialWii(); }, {{"Diffuse", 0}, {"Specular", 3}}, {}},
        {"RimLightShaderMaterial", [] { return new RimLightShaderMaterial(); },
         {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}},
         Join({{"Rim color", kColor, {1, 1, 1, 1}},
               {"Rim falloff", kFloat, {4}},
               {"Rim intensity", kFloat, {2}},
               kSpecPower20,
               kSpecIntensity1},
              kFlags00)},
        {"RimLightShaderMaterialWii", [] { return new RimLightShaderMaterialWii(); },
         {{"Diffuse", 0}, {"Specular", 3}}, kFlags00},
        {"HairShaderMaterial", [] { return new HairShaderMaterial(); },
         {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}},
         {{"R Specular power", kFloat, {8}},
          {"R Specular intensity", kFloat, {1.5f}},
          {"R Specular deviation", kFloat, {0.1f}},
          {"R Specular tone", kFloat, {0.5f}},
          {"TT Specular power", kFloat, {4}},
          {"TT Specular intensity", kFloat, {0.5f}},
          {"TT Specular deviation", kFloat, {-0.05f}},
          {"TT Specular tone", kFloat, {1}},
          {"TRT Specular power", kFloat, {2}},
          {"TRT Specular intensity", kFloat, {1.5f}},
          {"TRT Specular deviation", kFloat, {-0.2f}},
          {"TRT Specular tone", kFloat, {1.5f}},
          {"Ambient Falloff", kFloat, {0.5f}},
          {"Render shadows?", kBool, {0}},
          {"Use ambient cube?", kBool, {1}},
          {"Use Alpha Test", kBool, {1}},
          {"Double sided rendering", kBool, {1}}}},
        {"EyeShaderMaterial", [] { return new EyeShaderMaterial(); }, {{"Diffuse0", 0}, {"Diffuse1", 1}, {"Normal", 4}},
         {{"VeinColor", kColor, {1, 46 / 255.0f, 48 / 255.0f, 1}},
          {"InnerIrisColor", kColor, {0.392157f, 0.196078f, 0, 1}},
          {"OuterIrisColor", kColor, {0.215686f, 0.109804f, 0, 1}},
          {"AmbientColor", kColor, {0.392157f, 0.392157f, 0.392157f, 1}},
          {"DiffuseBias", kFloat, {-0.2f}},
          {"ReflBrightness", kFloat, {0.4f}},
          {"ReflContrast", kFloat, {5}},
          {"GlossCornea", kFloat, {50}},
          {"GlossIris", kFloat, {20}},
          {"IrisType", kFloat, {0}}}},
        {"MetalShaderMaterial", [] { return new MetalShaderMaterial(); },
         {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Light", 5}, {"Cubemap", 6}},
         Join({kSpecPower20,
               {"Specular gain", kFloat, {0.5f}},
               kSpecIntensity1,
               {"Reflection intensity", kFloat, {0.25f}},
               {"Diffuse intensity", kFloat, {1}},
               {"Ambient intensity", kFloat, {1}},
               {"Metalnesss", kFloat, {1}},
               {"Reflection Falloff", kFloat, {0.5f}},
               kShadowsOff},
              kFlags00)},
        {"GlassShaderMaterial", [] { return new GlassShaderMaterial(); },
         {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Cubemap", 6}},
         Join({kSpecPower20,
               kSpecIntensity1,
               {"Transparency", kFloat, {1}},
               {"Fresnel Bias", kFloat, {0.3f}},
               {"Fresnel Gain", kFloat, {0.5f}}},
              kFlags00)},
        {"ReflectionShaderMaterial", [] { return new ReflectionShaderMaterial(); }, {{"Diffuse", 0}},
         {{"Fresnel bias", kFloat, {0.2f}}, {"Fresnel power", kFloat, {2}}}},
        {"WaterShaderMaterial", [] { return new WaterShaderMaterial(); }, {{"Normal", 4}},
         {{"water plane y", kFloat, {0}},
          {"Wave speeds", kV4, {0.075f, 0.14f, 0.21f, 0.31f}},
          {"Uv scale", kV4, {1, 1, 1, 1}},
          {"Reflection scale", kV2, {0.18f, 0.2f}},
          {"Refraction scale", kV2, {0.155f, 0.21f}},
          {"Fresnel bias", kFloat, {0.2f}},
          {"Fresnel power", kFloat, {5}},
          {"Specular bumpiness", kFloat, {3}},
          {"Specular power", kFloat, {70}},
          {"Deep water color", kColor, {0, 0.15f, 0.115f, 1}},
          {"Water color", kColor, {0, 0.15f, 0.515f, 1}},
          {"Specular color", kColor, {1, 1, 1, 1}},
          {"Water color blend factor", kFloat, {0.1f}},
          {"Base amount", kFloat, {0.7f}},
          {"Specular amount", kFloat, {0.3f}}}},
        {"WaterGroundShaderMaterial", [] { return new WaterGroundShaderMaterial(); }, {{"Diffuse", 0}, {"Light", 5}},
         {{"Wave speeds", kV2, {0.075f, 0.14f}},
          {"Uv scale", kFloat, {1}},
          {"Refraction scale", kFloat, {0.155f}},
          {"Water color", kColor, {0, 0.15f, 0.515f, 1}},
          {"Water color blend factor", kFloat, {0.1f}}}},
        {"CausticShaderMaterial", [] { return new CausticShaderMaterial(); }, {{"Diffuse1", 0}, {"Light", 5}},
         {{"Projector position", kV3, {0, 0, 0}},
          {"Projector field of view", kFloat, {30}},
          {"Global caustic scale", kFloat, {1}},
          {"Caustic speed", kFloat, {0.5f}},
          {"Wave speeds", kV2, {0.075f, 0.14f}},
          {"Uv scale", kFloat, {1}},
          {"Refraction scale", kFloat, {0.155f}},
          {"Water color", kColor, {0, 0.15f, 0.515f, 1}},
          {"Water color blend factor", kFloat, {0.1f}}}},
        {"WaterfallShaderMaterial", [] { return new WaterfallShaderMaterial(); },
         {{"Diffuse1", 0}, {"Diffuse2", 1}, {"Specular", 5}},
         {{"UV translation 0", kV2, {0, -0.25f}},
          {"UV translation 1", kV2, {0, -0.55f}},
          {"UV translation 2", kV2, {0, -0.5f}}}},
    };
}

class GameMaterialTest : public ::testing::Test {
protected:
    // Reading a water material sets the plane height of them all.
    void TearDown() override { WaterShaderMaterial::waterPlaneY = 0.0f; }
};

// Nothing is read into the material before it is written, so the values in the record are those
// its constructor set, or the shared height in the case of water.
TEST_F(GameMaterialTest, EachMaterialWritesItsKeysInOrderWithTheirDefaults) {
    for (const MaterialCase& c : Cases()) {
        ShaderMaterial* material = c.make();
        ExpectKeys(c.keys, Written(*material), c.className);
        // Gives up the reference held since make. The heap objects of the table are released this
        // way and not with delete.
        material->RemoveReference();
    }
}

// The values go in as text and come out through the binary writer. A key the material failed to
// read would keep its default and show up, for example as 20 where 20.25 is expected.
TEST_F(GameMaterialTest, EachKeyIsReadBack) {
    for (const MaterialCase& c : Cases()) {
        ShaderMaterial* material = c.make();
        // One list is used for both sides, as the source of the text record and as the expected
        // result. For a class without keys the section is empty and nothing may be written.
        const Keys changed = Changed(c.keys);
        Read(*material, Record(changed));
        ExpectKeys(changed, Written(*material), c.className);
        material->RemoveReference();
    }
}

TEST_F(GameMaterialTest, ARecordMissingKeysKeepsTheirDefaults) {
    MetalShaderMaterial metal;
    // The two spellings carry different values, neither of them the default of 1, so the field
    // shows which one was taken.
    Read(metal, R"(<V id="Metalnesss" val="0.5"/><V id="Metalness" val="0.25"/>)");
    EXPECT_FLOAT_EQ(0.5f, metal.metalness);  // only the stored spelling is a key
    // From here on the keys are absent from the record, and the fields must still hold the
    // defaults given in the table.
    EXPECT_FLOAT_EQ(0.25f, metal.reflectionIntensity);
    EXPECT_FLOAT_EQ(20.0f, metal.specularPower);
    EXPECT_FALSE(metal.renderShadows);
}

TEST_F(GameMaterialTest, HairLobesStoredPerLobeLandInTheirFields) {
    HairShaderMaterial hair;
    // The lobe's prefix in the key picks the array element. The keys stand in another order than
    // the one they are written in, with TT and TRT before R, so they have to be found by name and
    // not by position.
    Read(hair, R"(<V id="TT Specular deviation" val="0.7"/><V id="TRT Specular power" val="9"/>)"
               R"(<V id="R Specular tone" val="0.3"/><V id="Use ambient cube?" val="0"/>)");
    EXPECT_FLOAT_EQ(0.7f, hair.specularDeviation[HairShaderMaterial::TT]);
    EXPECT_FLOAT_EQ(9.0f, hair.specularPower[HairShaderMaterial::TRT]);
    EXPECT_FLOAT_EQ(0.3f, hair.specularTone[HairShaderMaterial::R]);
    // These elements share an array with ones that were just set. Their defaults must survive,
    // which shows that a key reaches only its own lobe.
    EXPECT_FLOAT_EQ(-0.2f, hair.specularDeviation[HairShaderMaterial::TRT]);
    EXPECT_FLOAT_EQ(8.0f, hair.specularPower[HairShaderMaterial::R]);
    EXPECT_FALSE(hair.useAmbientCube);
}

TEST_F(GameMaterialTest, UserFlagBitsFollowTheirKeysAndTheBaseSeesTheWord) {
    SimpleShader3Material material;
    // GetUserData returns the address of the member itself, so the base sees later changes to the
    // word without being told.
    EXPECT_EQ(&material.userFlags, material.GetUserData());
    material.userFlags = 0x10u;  // a bit no key names stays
    Read(material, R"(<V id="Double sided rendering" val="1"/>)");
    // The double-sided key sets bit 1, so 0x10 becomes 0x12. Bit 0 stays clear because the alpha
    // test key is absent.
    EXPECT_EQ(0x12u, material.userFlags);
    Read(material, R"(<V id="Use Alpha Test" val="1"/><V id="Double sided rendering" val="0"/>)");
    // Alpha test sets bit 0 and the 0 for double sided clears bit 1, turning 0x12 into 0x11. The
    // bit 0x10 has come through both reads.
    EXPECT_EQ(0x11u, material.userFlags);

    HairShaderMaterial hair;
    // Hair starts with both bits set, 1 + 2 = 3, in line with the two flag rows of 1 in its table
    // entry.
    EXPECT_EQ(3u, hair.userFlags);
    EXPECT_EQ(&hair.userFlags, hair.GetUserData());
    // No word of their own: the base's pointer stays empty.
    WaterShaderMaterial water;
    EyeShaderMaterial eye;
    EXPECT_EQ(nullptr, water.GetUserData());
    EXPECT_EQ(nullptr, eye.GetUserData());
}

TEST_F(GameMaterialTest, WaterPlaneHeightIsOneValueForAllWaterMaterials) {
    WaterShaderMaterial a;
    WaterShaderMaterial b;
    Read(a, R"(<V id="water plane y" val="2.5"/>)");
    EXPECT_FLOAT_EQ(2.5f, WaterShaderMaterial::waterPlaneY);
    // Nothing was read into b, yet it writes the height read through a. Index 0 is right because
    // the plane height is the first key in the water material's stored order.
    EXPECT_FLOAT_EQ(2.5f, Written(b)[0].value[0]);
}

// The description belongs to the class and is shared, but the needed slots are kept by each
// object. Two objects are made so that the second one, which finds the description already there,
// is checked for its marks as well.
TEST_F(GameMaterialTest, TextureParametersAreDescribedOnceAndMarkedEveryTime) {
    for (const MaterialCase& c : Cases()) {
        ShaderMaterial* first = c.make();
        ShaderMaterial* second = c.make();
        const MaterialDescription* description = second->GetDescription();
        ASSERT_NE(nullptr, description) << c.className;
        EXPECT_EQ(first->GetDescription(), description) << c.className;
        EXPECT_STREQ(c.className, description->GetName().c_str());
        // The count must agree before the loop below uses the table's index on the entries.
        ASSERT_EQ(c.textures.size(), description->GetEntries().size()) << c.className;
        // Collects the expected slots as bits: slots 0, 3 and 4 give 1 + 8 + 16 = 0x19.
        unsigned needed = 0;
        for (size_t i = 0; i < c.textures.size(); ++i) {
            EXPECT_STREQ(c.textures[i].name.c_str(), description->GetEntries()[i]->name.c_str()) << c.className;
            EXPECT_STREQ("TextureBase<TextureImpl> *", description->GetEntries()[i]->typeName.c_str());
            needed |= 1u << c.textures[i].slot;
        }
        // Goes through every slot and not just those in the table, so a slot marked without a
        // described texture fails too.
        for (unsigned slot = 0; slot < ShaderMaterial::kTextureSlots; ++slot) {
            // Moves the slot's bit to the lowest place and tests it: with 0x19, slot 3 gives true
            // and slot 1 false.
            const bool expected = (needed >> slot) & 1u;
            EXPECT_EQ(expected, first->NeedsTexture(slot)) << c.className << " slot " << slot;
            EXPECT_EQ(expected, second->NeedsTexture(slot)) << c.className << " slot " << slot;
        }
        // Both objects are held until all checks are done, since the description is still being
        // read through a pointer obtained from one of them.
        first->RemoveReference();
        second->RemoveReference();
    }
}

}  // namespace
