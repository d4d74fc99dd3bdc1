// The level's shared scene settings read by their stored names, the two
// ambient cubes' lifetime, and the water and glass shaders' shared maps.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/serialization/SerializerHintCombobox.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "effects/AmbientCube.h"
#include "effects/AmbientSettingsWii.h"
#include "effects/CausticShader.h"
#include "effects/CharacterShaderSettingsWii.h"
#include "effects/CloudSettings.h"
#include "effects/DirectionalLight.h"
#include "effects/EyeShaderMaterial.h"
#include "effects/FogParameters.h"
#include "effects/OceanShader.h"
#include "effects/PostProcessParameters.h"
#include "effects/ScatteringParameters.h"
#include "effects/WaterShader.h"
#include "engine/render/PerspectiveCamera.h"

namespace {

// Reads obj from a section "S" of the given values.
void Read(Object& obj, const std::string& values) {
    // The section id written here has to match the name given to SectionBegin below; both are "S".
    // The values go in as ready-made elements, so a caller passes just the members it wants
    // stored.
    std::string text = "<Root><Section id=\"S\">" + values + "</Section></Root>";
    // The file is given a pointer to the string's own bytes, so the text must be a named local.
    // Declared first, it is destroyed after the file and the reader. The size leaves out the
    // string's terminating null.
    MemoryFile file(reinterpret_cast<unsigned char*>(text.data()), u32(text.size()), false);
    XmlSerializerToObject reader(&file);
    // A fatal assertion returns from this helper, not from the test that called it. On unreadable
    // text the object is left as it was, and the caller's own expectations then run against the
    // old values.
    ASSERT_TRUE(reader.IsValid());
    reader.SectionBegin("S");
    obj.Serialize(&reader);
    reader.SectionEnd();
}

// A writer that keeps only the names it is shown, in order.
class SceneKeyRecorder : public Serializer {
public:
    // The base is told FROM_OBJECT, so an object's Serialize takes the path it uses for writing.
    // The Update overrides ignore the value pointers they are given, so recording leaves the
    // object unchanged.
    SceneKeyRecorder() : Serializer(FROM_OBJECT, 0) {}
    // The leading bracket keeps a section's name apart from a member's key. None of the expected
    // lists below holds such an entry, so an object that began to open a section would fail its
    // key test.
    void SectionBegin(const char* name) override { keys.push_back(std::string("[") + name); }
    bool SectionEnd() override { return true; }
    bool Update(const char* name, char*&, unsigned long*) override { return Add(name); }
    bool Update(const char* name, bool*) override { return Add(name); }
    bool Update(const char* name, unsigned char*) override { return Add(name); }
    bool Update(const char* name, signed char*) override { return Add(name); }
    bool Update(const char* name, unsigned short*) override { return Add(name); }
    bool Update(const char* name, short*) override { return Add(name); }
    bool Update(const char* name, unsigned int*) override { return Add(name); }
    // The int, float, String, Vector3 and Color overloads add a type to the key; the rest record
    // the bare name. A member that changes from float to int therefore turns "Mode:float" into
    // "Mode:int" and breaks the expected list, although its stored name is the same.
    bool Update(const char* name, int*) override { return Add(name + std::string(":int")); }
    bool Update(const char* name, float*) override { return Add(name + std::string(":float")); }
    bool Update(const char* name, String*) override { return Add(name + std::string(":text")); }
    bool Update(const char* name, Vector2*) override { return Add(name); }
    bool Update(const char* name, Vector3*) override { return Add(name + std::string(":vector3")); }
    bool Update(const char* name, Vector4*) override { return Add(name); }
    bool Update(const char* name, IVector2*) override { return Add(name); }
    bool Update(const char* name, IVector3*) override { return Add(name); }
    bool Update(const char* name, IVector4*) override { return Add(name); }
    bool Update(const char* name, Quaternion*) override { return Add(name); }
    bool Update(const char* name, Color*) override { return Add(name + std::string(":color")); }
    bool Update(const char* name, FRect*) override { return Add(name); }
    bool Update(const char* name, IRect*) override { return Add(name); }
    unsigned int ContainerBegin(unsigned int count) override { return count; }
    void ContainerEnd() override {}
    // A hint arrives before the member it describes, when that member's key is not yet known. The
    // choices are therefore parked in pending until the next Add. Hints of other types are dropped
    // here, and that check is also what makes the downcast below valid.
    void SetHint(const SerializerHint& hint) override {
        if (hint.GetHintType() != SerializerHint::TYPE_COMBOBOX) return;
        // If two combobox hints come before one key, the later replaces the earlier instead of
        // merging with it.
        pending.clear();
        for (const auto& [text, value] : static_cast<const SerializerHintCombobox&>(hint).GetChoices()) {
            pending[text.c_str()] = value;
        }
    }

    std::vector<std::string> keys;
    std::map<std::string, std::map<std::string, int>> choices;  // by the key the hint came before

private:
    bool Add(const std::string& key) {
        keys.push_back(key);
        // A key with no waiting hint gets no entry, so the size of choices is the number of keys
        // that carry a list. The enumerated tunables test relies on this.
        if (!pending.empty()) choices[key] = std::move(pending);
        // A moved-from map is valid, but its contents are unspecified. Clearing it makes sure the
        // next key can't inherit this key's choices.
        pending.clear();
        return true;
    }
    // Choices seen but not yet tied to a key; empty except between a combobox hint and the next
    // Update.
    std::map<std::string, int> pending;
};

// Each call has a recorder of its own, so lists from successive objects don't run together. Order
// matters when the result is compared, because the keys are kept in a vector.
std::vector<std::string> KeysOf(Object& object) {
    SceneKeyRecorder recorder;
    object.Serialize(&recorder);
    return recorder.keys;
}

// The stored names and types, by hand, in the order every level file holds them.
TEST(SceneParametersTest, EachObjectsKeysInOrder) {
    using Keys = std::vector<std::string>;
    // One call makes both cubes, and each is fetched through its own accessor. Both must give the
    // same six keys, so one expected list serves for the two.
    AmbientCube::CreateAmbientCubes();
    const Keys cube = {"Color X+:color", "Color X-:color", "Color Y+:color",
                       "Color Y-:color", "Color Z+:color", "Color Z-:color"};
    EXPECT_EQ(cube, KeysOf(*AmbientCube::Get()));
    EXPECT_EQ(cube, KeysOf(*AmbientCube::GetSkinCube()));
    // Destroy sets the caller's pointer to null, so it needs a variable to work on. The accessors'
    // results are therefore stored first.
    AmbientCube* scene = AmbientCube::Get();
    AmbientCube* skin = AmbientCube::GetSkinCube();
    AmbientCube::Destroy(scene);
    AmbientCube::Destroy(skin);

    // Here and in the blocks below, the object is created inside the expectation and destroyed by
    // the next statement. Without that, the shared object would live on into later tests, which
    // expect to start from the defaults.
    EXPECT_EQ((Keys{"AmbientColor_1:color", "LightDirection_1:vector3", "AmbientColor_2:color",
                    "LightDirection_2:vector3", "AmbientColor_3:color", "LightDirection_3:vector3"}),
              KeysOf(*AmbientSettingsWii::CreateSettings()));
    AmbientSettingsWii::DestroySetttings();

    EXPECT_EQ((Keys{"SpecularIntensity:float", "SkinSpecularIntensity:float", "SubdermalIntensity:float",
                    "RimColor:color", "SkinRimColor:color"}),
              KeysOf(*CharacterShaderSettingsWii::CreateSettings()));
    CharacterShaderSettingsWii::DestroySetttings();

    EXPECT_EQ((Keys{"Cloud animation speed:float"}), KeysOf(*CloudSettings::CreateSettings()));
    CloudSettings::DestroySetttings();

    // The light has no create and destroy pair. It is an ordinary object that registers itself as
    // the scene's light while it lives, so a local is enough.
    DirectionalLight light;
    EXPECT_EQ((Keys{"Use User Direction", "User Direction:vector3", "Color:color", "AmbientColor:color",
                    "Shadow color:color"}),
              KeysOf(light));

    EXPECT_EQ((Keys{"Fog enabled", "Fog mode:int", "Fog color:color", "Fog start:float", "Fog end:float"}),
              KeysOf(*FogParameters::CreateFogParameters()));
    FogParameters::DestroyFogParameters();

    EXPECT_EQ((Keys{"Enabled", "Blend factor:float", "Mode:int"}),
              KeysOf(*PostProcessParameters::CreatePostProcessParameters()));
    PostProcessParameters::DestroyPostProcessParameters();

    EXPECT_EQ((Keys{"Scatter_Color0:color", "Scatter_Color1:color", "Scatter_Color2:color", "Scatter_Distance:float",
                    "Scatter_Directional:float", "Scatter_Directional_Int:float", "Scatter_SunMultiply:float",
                    "Scatter_Activated"}),
              KeysOf(*ScatteringParameters::CreateScatteringParameters()));
    ScatteringParameters::DestroyScatteringParameters();
}

// Every create while its object lives hands back that object; every destroy
// leaves none; a second round starts afresh.
// The editor's choice lists of the enumerated tunables, each shown right
// before its member; the stored value stays the number.
TEST(SceneParametersTest, EnumeratedTunablesCarryTheirChoices) {
    using Choices = std::map<std::string, int>;
    // The lambdas in the table capture these pointers and the local material by reference, so the
    // two shared objects may be destroyed only once the loop is done.
    FogParameters* fog = FogParameters::CreateFogParameters();
    PostProcessParameters* post = PostProcessParameters::CreatePostProcessParameters();
    EyeShaderMaterial eye;
    struct row {
        std::function<void(Serializer*)> serialize;
        const char* key;
        Choices expected;
    };
    // The objects are driven through a function each, so one loop can serve different classes.
    // IrisType is recorded as a float even though its choices are whole numbers, hence the
    // ":float" in its key.
    const row rows[] = {
        {[&](Serializer* s) { fog->Serialize(s); },
         "Fog mode:int",
         {{"FOGMODE_LINEAR", 0}, {"FOGMODE_EXP", 1}, {"FOGMODE_EXP_SQR", 2}}},
        {[&](Serializer* s) { post->Serialize(s); }, "Mode:int", {{"Lighten", 0}, {"Screen", 1}, {"Overlay", 2}}},
        {[&](Serializer* s) { eye.Serialize(s); }, "IrisType:float", {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}}},
    };
    for (const row& r : rows) {
        SceneKeyRecorder recorder;
        r.serialize(&recorder);
        // The size is checked before the lookup on purpose: operator[] on a map inserts an empty
        // entry for a missing key, which would change the count. A size of one also shows that no
        // other member of the object was given a list.
        EXPECT_EQ(1u, recorder.choices.size()) << r.key;
        EXPECT_EQ(r.expected, recorder.choices[r.key]) << r.key;
    }
    FogParameters::DestroyFogParameters();
    PostProcessParameters::DestroyPostProcessParameters();
}

TEST(SceneParametersTest, CreateAndDestroyTwice) {
    // The second pass begins from what the first pass's destroys left behind, so it shows that the
    // objects can be made again and not just once per run.
    for (int round = 0; round < 2; ++round) {
        AmbientCube::CreateAmbientCubes();
        AmbientCube* scene = AmbientCube::Get();
        // The scene cube's pointer must survive this repeated call. If the pair were made anew,
        // pointers already handed out would no longer match the accessor.
        AmbientCube::CreateAmbientCubes();
        EXPECT_EQ(scene, AmbientCube::Get());
        AmbientSettingsWii* ambient = AmbientSettingsWii::CreateSettings();
        EXPECT_EQ(ambient, AmbientSettingsWii::CreateSettings());
        CharacterShaderSettingsWii* character = CharacterShaderSettingsWii::CreateSettings();
        EXPECT_EQ(character, CharacterShaderSettingsWii::CreateSettings());
        CloudSettings* clouds = CloudSettings::CreateSettings();
        EXPECT_EQ(clouds, CloudSettings::CreateSettings());
        PostProcessParameters* post = PostProcessParameters::CreatePostProcessParameters();
        EXPECT_EQ(post, PostProcessParameters::CreatePostProcessParameters());
        ScatteringParameters* scattering = ScatteringParameters::CreateScatteringParameters();
        EXPECT_EQ(scattering, ScatteringParameters::CreateScatteringParameters());

        AmbientCube* skin = AmbientCube::GetSkinCube();
        // The argument is a reference, so the first Destroy of skin leaves skin null and the
        // repeated call gets that null.
        AmbientCube::Destroy(scene);
        AmbientCube::Destroy(skin);
        AmbientCube::Destroy(skin);  // a null reference: nothing to do
        AmbientSettingsWii::DestroySetttings();
        CharacterShaderSettingsWii::DestroySetttings();
        CloudSettings::DestroySetttings();
        PostProcessParameters::DestroyPostProcessParameters();
        ScatteringParameters::DestroyScatteringParameters();
        // The objects are already gone by now, so both passes call each destroy with nothing to
        // free. That makes three destroys per class for one live object in each round.
        for (int again = 0; again < 2; ++again) {
            AmbientSettingsWii::DestroySetttings();
            CharacterShaderSettingsWii::DestroySetttings();
            CloudSettings::DestroySetttings();
            PostProcessParameters::DestroyPostProcessParameters();
            ScatteringParameters::DestroyScatteringParameters();
        }
        EXPECT_EQ(nullptr, AmbientCube::Get());
        EXPECT_EQ(nullptr, AmbientCube::GetSkinCube());
        EXPECT_EQ(nullptr, AmbientSettingsWii::GetSettings());
        EXPECT_EQ(nullptr, CharacterShaderSettingsWii::GetSettings());
        EXPECT_EQ(nullptr, CloudSettings::GetSettings());
        EXPECT_EQ(nullptr, PostProcessParameters::Get());
        EXPECT_EQ(nullptr, ScatteringParameters::Get());
    }
}

TEST(SceneParametersTest, EachObjectReadsItsStoredNames) {
    ScatteringParameters* scattering = ScatteringParameters::CreateScatteringParameters();
    EXPECT_STREQ(scattering->GetName().c_str(), "ScatteringParameters");
    // The default is checked before reading, so that the 2.0 expected afterwards can only have
    // come from the stored text.
    EXPECT_FLOAT_EQ(scattering->distance, 0.41f);
    // Adjacent raw literals join into one string. A scalar keeps its value in val, a colour in r,
    // g, b and a. The four floats are stored as 2, 3, 4 and 5, so two members reading each other's
    // names would show up.
    Read(*scattering,
         R"(<V id="Scatter_Color2" r="0.1" g="0.2" b="0.3" a="0.4"/><V id="Scatter_Distance" val="2"/>)"
         R"(<V id="Scatter_Directional" val="3"/><V id="Scatter_Directional_Int" val="4"/>)"
         R"(<V id="Scatter_SunMultiply" val="5"/><V id="Scatter_Activated" val="1"/>)");
    EXPECT_FLOAT_EQ(scattering->colors[2].b, 0.3f);
    EXPECT_FLOAT_EQ(scattering->colors[0].r, 0.529f);  // not named: kept
    EXPECT_FLOAT_EQ(scattering->distance, 2.0f);
    EXPECT_FLOAT_EQ(scattering->directional, 3.0f);
    EXPECT_FLOAT_EQ(scattering->directionalIntensity, 4.0f);
    EXPECT_FLOAT_EQ(scattering->sunMultiply, 5.0f);
    EXPECT_TRUE(scattering->activated);
    ScatteringParameters::DestroyScatteringParameters();
    EXPECT_EQ(ScatteringParameters::Get(), nullptr);

    PostProcessParameters* post = PostProcessParameters::CreatePostProcessParameters();
    EXPECT_TRUE(post->enabled);
    // Enabled starts true and is stored as 0, so the change to false proves that the name was
    // matched.
    Read(*post, R"(<V id="Enabled" val="0"/><V id="Blend factor" val="0.25"/><V id="Mode" val="2"/>)");
    EXPECT_FALSE(post->enabled);
    EXPECT_FLOAT_EQ(post->blendFactor, 0.25f);
    EXPECT_EQ(post->mode, 2);
    PostProcessParameters::DestroyPostProcessParameters();

    CloudSettings* clouds = CloudSettings::CreateSettings();
    EXPECT_FLOAT_EQ(clouds->speed, 0.01f);
    Read(*clouds, R"(<V id="Cloud animation speed" val="0.5"/>)");
    EXPECT_FLOAT_EQ(clouds->speed, 0.5f);
    CloudSettings::DestroySetttings();
    EXPECT_EQ(CloudSettings::GetSettings(), nullptr);
}

TEST(SceneParametersTest, AmbientCubesComeInPairsAndDestroyForgetsThem) {
    AmbientCube::CreateAmbientCubes();
    AmbientCube* scene = AmbientCube::Get();
    AmbientCube* skin = AmbientCube::GetSkinCube();
    // These are fatal because the lines that follow dereference both pointers.
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(skin, nullptr);
    EXPECT_STREQ(scene->GetName().c_str(), "AmbientCube");
    EXPECT_STREQ(skin->GetName().c_str(), "AmbientSkinCube");
    EXPECT_EQ(scene->colors[2].r, Color::RED.r);
    Read(*skin, R"(<V id="Color Z-" r="0.5" g="0.5" b="0.5" a="1"/>)");
    // "Color Z-" is the sixth key in the stored order, so its value lands in colors[5].
    EXPECT_FLOAT_EQ(skin->colors[5].g, 0.5f);
    AmbientCube::Destroy(scene);
    EXPECT_EQ(scene, nullptr);
    // The accessor never hands out a dead cube.
    EXPECT_EQ(AmbientCube::Get(), nullptr);
    // Destroying one cube of the pair leaves the other in place, so each has to be destroyed
    // separately.
    EXPECT_EQ(AmbientCube::GetSkinCube(), skin);
    AmbientCube::Destroy(skin);
    EXPECT_EQ(AmbientCube::GetSkinCube(), nullptr);
}

// The light's defaults, and reading: a user direction is normalised as it
// is read, and a file without the switch keeps the scene's direction.
TEST(SceneParametersTest, DirectionalLightReadsAndNormalises) {
    DirectionalLight light;
    EXPECT_EQ(Vector3(1, 0, 0), light.GetLightDirection());
    EXPECT_EQ(Color(1.0f, 1.0f, 1.0f, 1.0f), light.color);
    EXPECT_EQ(Color(0.0f, 0.0f, 0.0f, 1.0f), light.ambientColor);
    EXPECT_EQ(Color(0.2f, 0.2f, 0.2f, 0.2f), light.shadowColor);
    // The direction given has length 5, and the getter later returns z = -1. So the scene's
    // direction is normalised too: -5 / 5 = -1.
    light.SetDirection(Vector3(0, 0, -5));
    // The vector (0, 3, 4) has length 5, so the normalised copy is (0, 0.6, 0.8). The switch is
    // left out, so the getter goes on returning the scene's direction although a user direction is
    // now stored.
    Read(light, R"(<V id="User Direction" x="0" y="3" z="4"/><V id="Shadow color" r="0.5" g="0.5" b="0.5" a="1"/>)");
    EXPECT_FALSE(light.useUserDirection);
    EXPECT_FLOAT_EQ(-1.0f, light.GetLightDirection().z);
    EXPECT_FLOAT_EQ(0.6f, light.normalizedUserDirection.y);
    EXPECT_FLOAT_EQ(0.8f, light.normalizedUserDirection.z);
    EXPECT_FLOAT_EQ(0.5f, light.shadowColor.r);
    // This section holds just the switch. The getter turning to z = 0.8 shows that the user
    // direction from the earlier read was kept.
    Read(light, R"(<V id="Use User Direction" val="1"/>)");
    EXPECT_FLOAT_EQ(0.8f, light.GetLightDirection().z);
}

// A second light becomes the scene's; each light's end clears only itself.
TEST(SceneParametersTest, NewestLightIsTheInstanceAndEachClearsOnlyItself) {
    // The lights are on the heap so that the older one can be deleted first; locals would be
    // destroyed in reverse order, and the case tested here would not arise.
    auto* first = new DirectionalLight();
    auto* second = new DirectionalLight();
    EXPECT_EQ(second, DirectionalLight::Get());
    delete first;
    EXPECT_EQ(second, DirectionalLight::Get());
    delete second;
    EXPECT_EQ(nullptr, DirectionalLight::Get());
}

TEST(SceneParametersTest, AmbientGettersPastTheThirdAssert) {
    AmbientSettingsWii* settings = AmbientSettingsWii::CreateSettings();
    // Index 2 is the last valid one. The colour's four components differ, so returning another
    // entry or swapping channels would be noticed.
    settings->ambientColors[2] = Color(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(settings->ambientColors[2], settings->GetAmbientColor(2));
    // In a debug build the call has to end the process, which gtest checks in a child so that this
    // test can carry on. With NDEBUG defined the macro simply runs the statement.
    EXPECT_DEBUG_DEATH(settings->GetAmbientColor(3), "");
    EXPECT_DEBUG_DEATH(settings->GetAmbientLightDirection(3), "");
    AmbientSettingsWii::DestroySetttings();
}

TEST(SceneParametersTest, ShadersKeepTheMapsTheyAreGiven) {
    // These are made-up addresses that serve as distinct marks. The test just compares them, which
    // works as long as the shaders store the pointer and don't look through it.
    auto* a = reinterpret_cast<CausticShader::Texture*>(0x1000);
    auto* b = reinterpret_cast<CausticShader::Texture*>(0x2000);
    // Frame 31 is the last slot and 32 the first index past it. A setter past the end asserts,
    // while the getter there is expected to return null.
    CausticShader::SetCausticTexture(31, a);
    EXPECT_DEBUG_DEATH(CausticShader::SetCausticTexture(32, b), "");  // past the frames: refused
    EXPECT_EQ(CausticShader::GetCausticTexture(31), a);
    EXPECT_EQ(CausticShader::GetCausticTexture(32), nullptr);
    CausticShader::ClearCausticTextures();
    EXPECT_EQ(CausticShader::GetCausticTexture(31), nullptr);
    PerspectiveCamera camera;
    // Each shader class has a camera pointer of its own. Both are set back to null below, while
    // this local camera is still alive, because the static pointers would otherwise outlast it.
    WaterShader::SetPerspectiveCamera(&camera);
    OceanShader::SetPerspectiveCamera(&camera);
    EXPECT_EQ(WaterShader::GetPerspectiveCamera(), &camera);
    EXPECT_EQ(OceanShader::GetPerspectiveCamera(), &camera);
    WaterShader::SetPerspectiveCamera(nullptr);
    OceanShader::SetPerspectiveCamera(nullptr);
    WaterShader::SetNormal(a);
    EXPECT_EQ(WaterShader::GetNormal(), a);
    // The two shaders don't share a normal map: setting the water's leaves the ocean's null. This
    // also relies on no earlier test leaving an ocean map set.
    EXPECT_EQ(OceanShader::GetNormal(), nullptr);
    // The map is static, so it is reset here to keep the made-up address from reaching later
    // tests.
    WaterShader::SetNormal(nullptr);
}

}  // namespace
