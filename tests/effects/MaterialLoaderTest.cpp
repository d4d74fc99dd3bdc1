// Material loading: the shader a material name or a cast file chooses, the
// texture each model entry puts into which slot (and the defaults), the
// material cast of a model's folder and its shortcut, and the loader's place
// in the engine's assembly chain.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/files/StdFile.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "effects/MaterialCastUtil.h"
#include "effects/MaterialLoader.h"
#include "effects/ShaderInfo.h"
#include "engine/device/DeviceTestSupport.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/shaders/MaterialDescription.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureImpl.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tests/engine/support/LargestRequest.h"
#include "tests/support/SmallDefaultHeap.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/gimgbuild/GimgWriter.h"

namespace {

using Entries = std::vector<std::pair<const char*, const char*>>;  // (key or role, value)

// Needs every slot, so each slot the loader fills or leaves shows.
class AllSlotsMaterial : public ShaderMaterial {
public:
    AllSlotsMaterial() : ShaderMaterial("AllSlotsLoaderTestMaterial") {
        for (ShaderMaterial::TextureType slot = 0; slot < kTextureSlots; ++slot) MarkNeeded(slot);
    }
};

// Writes a material's settings to a file and keeps the floats it saw.
class FloatRecorder : public BinXmlSerializerFromObject {
public:
    using BinXmlSerializerFromObject::BinXmlSerializerFromObject;
    using BinXmlSerializerFromObject::Update;
    bool Update(const char* name, float* data) override {
        floats[name] = *data;
        return BinXmlSerializerFromObject::Update(name, data);
    }
    std::map<std::string, float> floats;
};

// A 2 x 2 uncompressed 24-bit picture of one colour: 18 header bytes, then
// the pixels blue, green, red.
std::string Tga(unsigned char r, unsigned char g, unsigned char b) {
    std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
    for (int i = 0; i < 4; ++i) bytes += {char(b), char(g), char(r)};
    return bytes;
}

class MaterialLoaderTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        disc = tooltest::WorkFolder("material_loader");
        DVDSetRoot(disc.string().c_str());
        FileSystem::Instance()->Init();
        FileSystem::Instance()->SetShortcut("[TEXPATH]", "tex");
        CastManager::Instance()->Init();
        ShaderManager::Instance()->Init();
        MaterialDescriptionRegistry::Instance()->Exit();
        MaterialShaderAssembly::Init();
        TextureManager::Instance()->Init();
        MaterialLoader::SetPlainShaders(false);
        std::filesystem::create_directories(disc / "tex");
        unsigned char shade = 10;
        for (const char* name : {"a.tga", "b.tga", "c.tga", "d.tga", "e.tga", "f.tga", "g.tga", "default_litem.tga",
                                 "default_cubemap.tga"}) {
            tooltest::Spit(disc / "tex" / name, Tga(shade, shade, shade));
            shade = static_cast<unsigned char>(shade + 20);
        }
        tree = CastManager::Instance()->GetCastTree();
        cast = tree->CreateCast(String("Material_test"), CAST_TYPE_EXTERNAL);
    }
    void TearDown() override {
        MaterialLoader::SetPlainShaders(false);
        // The entries hold materials, which hold textures.
        CastManager::Instance()->Exit();
        TextureManager::Instance()->Exit();
        MaterialShaderAssembly::Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        ShaderManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        std::filesystem::remove_all(disc);
        DeviceTest::TearDown();
    }

    static MaterialShaderAssembly::Description Describe(const char* material, const Entries& entries,
                                                        const char* mesh = "mesh") {
        MaterialShaderAssembly::Description d;
        d.modelName = "model";
        d.meshName = mesh;
        d.materialName = material;
        for (const auto& [key, value] : entries) {
            if (std::string(key) == "HardwareShader") {
                d.entries.push_back({"HardwareShader", value, Variant(String(value))});
            } else {
                d.entries.push_back({"Texture", key, Variant(String(value))});
            }
        }
        return d;
    }

    // The shared instance of a shader class (the reference is given back).
    static Shader* Instance(const char* name) {
        Shader* shader = ShaderManager::Instance()->CreateShader(String(name));
        shader->RemoveReference();
        return shader;
    }

    // Puts an entry with a material needing every slot where a cast file
    // would, so the loader finds it instead of making one.
    ShaderInfo* PlantAllSlots(const char* material, const char* mesh = "mesh") {
        const std::string path = std::string("Material_test/model/") + mesh + "/" + material + "/";
        Cast* sub = tree->CreateCast(String(path.c_str()), CAST_TYPE_OWNED);
        ShaderInfo* info = new ShaderInfo(String("SimpleShader2"));
        info->material->RemoveReference();
        info->material = new AllSlotsMaterial();
        info->SetName(String(("model|" + std::string(mesh) + "|" + material + " ShaderInfo").c_str()));
        sub->AddMember(info, CAST_TYPE_OWNED);
        return info;
    }

    ShaderInfo* Entry(const char* material, const char* mesh = "mesh") {
        const std::string path = std::string("Material_test/model/") + mesh + "/" + material + "/";
        Cast* sub = tree->GetCast(String(path.c_str()));
        if (sub == nullptr) return nullptr;
        CastMember* member =
            sub->FindMember(String(("model|" + std::string(mesh) + "|" + material + " ShaderInfo").c_str()));
        return member != nullptr ? dynamic_cast<ShaderInfo*>(member->object) : nullptr;
    }

    TextureBase<TextureImpl>* Loaded(const char* file) {
        TextureBase<TextureImpl>* t =
            TextureManager::Instance()->LoadTexture(String("tex/") + String(file), TextureManager::MIPMAP_BUILD);
        t->RemoveReference();  // the cache keeps it
        return t;
    }

    void WriteFile(const std::string& relative, const std::string& bytes) {
        std::filesystem::create_directories((disc / relative).parent_path());
        tooltest::Spit(disc / relative, bytes);
    }

    std::filesystem::path disc;
    CastTree* tree = nullptr;
    Cast* cast = nullptr;
};

// One cast file entry: sub-cast MODEL/MESH/MATERIAL/ under Material_CAST with
// a member NAME of type "ShaderInfo".
std::string CastFile(const char* castName, const char* subPath, const char* memberName, int shaderType,
                     const char* material) {
    return std::string("<?xml version=\"1.0\"?><Casts><Section id=\"Cast\">") +
           "<Section id=\"Cast_0\"><V id=\"Name\" val=\"" + castName +
           "\"/><V id=\"CastType\" val=\"0\"/><Section id=\"Cast\"/></Section>"
           "<Section id=\"Cast_1\"><V id=\"Name\" val=\"" + castName + "/" + subPath +
           "\"/><V id=\"CastType\" val=\"1\"/><Section id=\"Cast\"><Section id=\"Member_0\">"
           "<V id=\"Name\" val=\"" + memberName + "\"/><V id=\"Type\" val=\"ShaderInfo\"/>"
           "<V id=\"MemberType\" val=\"1\"/><Section id=\"Object\"><V id=\"ShaderType\" val=\"" +
           std::to_string(shaderType) + "\"/><Section id=\"Material\">" + material +
           "</Section></Section></Section></Section></Section></Section></Casts>";
}

TEST_F(MaterialLoaderTest, NamePrefixesPickShaders) {
    const std::pair<const char*, const char*> rows[] = {
        {"s1_a", "SimpleShader1"},     {"s2_floor", "SimpleShader2"}, {"S2_floor", "SimpleShader2"},
        {"s3_a", "SimpleShader3"},     {"RML_body", "RimLightShader"}, {"skn_face", "SkinShader"},
        {"Wtr_sea", "WaterShader"},    {"tr_mix", "TerrainMixShader"}, {"CS_floor", "CausticShader"},
        {"gl_pane", "GlassShader"},    {"ME_rail", "MetalShader"},    {"Hr_hair", "HairShader"},
        {"tx_a", "TextureShader"},     {"WF_fall", "WaterfallShader"}, {"EYE_left", "EyeShader"},
        {"Tx_a_b", "TextureShader"},   {"floor", ""},                  {"xx_floor", ""},
        {"_s1", ""},                   {"s1x_a", ""},                  {"", ""},
    };
    for (const auto& [name, shader] : rows) {
        EXPECT_STREQ(shader, MaterialLoader::GetShaderFromPrefix(String(name)).c_str()) << name;
    }
    EXPECT_STREQ("Tx", MaterialLoader::GetPrefix(String("Tx_a_b")).c_str());
    EXPECT_STREQ("", MaterialLoader::GetPrefix(String("floor")).c_str());
}

// The entry made for a material: its type, its member name in its sub-cast,
// marked used, and the pair handed out with a reference each.
TEST_F(MaterialLoaderTest, TheEntryOfAMaterialChoosesItsShader) {
    struct Row {
        const char* material;
        Entries entries;
        int type;
    };
    const Row rows[] = {
        {"s2_floor", {}, 1},
        {"S2_floor", {}, 1},
        {"floor", {}, 7},
        {"xx_floor", {}, 7},
        {"default", {{"HardwareShader", "Wtr_sea"}}, 6},
        // The name's prefix comes first; a second hardware shader is not read.
        {"s1_rock", {{"HardwareShader", "Wtr_sea"}}, 0},
        {"plain", {{"HardwareShader", "Lit"}, {"HardwareShader", "Gl_pane"}}, 18},
    };
    MaterialLoader loader(cast, String("[TEXPATH]"), false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.material);
        ShaderMaterial* material = nullptr;
        Shader* shader = nullptr;
        ASSERT_TRUE(MaterialShaderAssembly::AssembleFromDescription(Describe(row.material, row.entries), material,
                                                                    shader));
        ShaderInfo* info = Entry(row.material);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(row.type, info->shaderType);
        EXPECT_TRUE(info->used);
        EXPECT_EQ(info->shader, shader);
        EXPECT_EQ(info->material, material);
        EXPECT_EQ(Instance(ShaderInfo::SHADER_NAME_LUT[row.type]), shader);
        EXPECT_EQ(2, material->GetReferenceCount());  // the entry's and ours
        material->RemoveReference();
        shader->RemoveReference();
    }
}

// Which texture entry lands in which slot; slots without one take their
// default. Loads go to "[TEXPATH]/" + the entry's file name.
TEST_F(MaterialLoaderTest, TextureEntriesFillTheirSlots) {
    struct Row {
        const char* name;
        Entries entries;
        bool specular;
        const char* slots[7];  // file per slot; "missing", or null for an empty slot
    };
    const Row rows[] = {
        {"m0",
         {{"diffusemap0", "a.tga"}, {"diffusemap1", "b.tga"}, {"diffusemap2", "c.tga"}, {"specularmap", "d.tga"},
          {"lightmap", "e.tga"}, {"cubemap0", "f.tga"}},
         true,
         {"a.tga", "b.tga", "c.tga", "d.tga", nullptr, "e.tga", "f.tga"}},
        // No entries: the defaults; slot 3 only with specular maps.
        {"m1", {}, false, {"missing", "missing", "missing", nullptr, nullptr, "default_litem.tga", "default_cubemap.tga"}},
        {"m2", {}, true, {"missing", "missing", "missing", "missing", nullptr, "default_litem.tga", "default_cubemap.tga"}},
        // Specular entries count only with specular maps.
        {"m3", {{"specularmap", "d.tga"}}, false, {"missing", "missing", "missing", nullptr, nullptr, "default_litem.tga", "default_cubemap.tga"}},
        // Every name of slot 0; the last entry wins.
        {"m4", {{"diffusemap0", "a.tga"}, {"diffusemap", "b.tga"}}, false, {"b.tga", "missing", "missing", nullptr, nullptr, "default_litem.tga", "default_cubemap.tga"}},
        {"m5", {{"color", "c.tga"}, {"normalmap", "g.tga"}}, false, {"c.tga", "missing", "missing", nullptr, nullptr, "default_litem.tga", "default_cubemap.tga"}},
        {"m6", {{"Diffuse Color", "d.tga"}}, false, {"d.tga", "missing", "missing", nullptr, nullptr, "default_litem.tga", "default_cubemap.tga"}},
        {"m7", {{"DIFFUSE COLOR", "a.tga"}, {"diffusemap0", "e.tga"}, {"Color", "c.tga"}}, false, {"e.tga", "missing", "missing", nullptr, nullptr, "default_litem.tga", "default_cubemap.tga"}},
        // Case counts everywhere else.
        {"m8", {{"Color", "c.tga"}, {"LightMap", "e.tga"}, {"Cubemap0", "f.tga"}, {"DiffuseMap1", "b.tga"}}, false, {"missing", "missing", "missing", nullptr, nullptr, "default_litem.tga", "default_cubemap.tga"}},
        // A missing file is the missing texture, not an error.
        {"m9", {{"lightmap", "nope.tga"}}, false, {"missing", "missing", "missing", nullptr, nullptr, "missing", "default_cubemap.tga"}},
    };
    TextureBase<TextureImpl>* missing = TextureManager::Instance()->GetMissingTexture();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PlantAllSlots(row.name);
        MaterialLoader loader(cast, String("[TEXPATH]"), row.specular);
        ShaderMaterial* material = nullptr;
        Shader* shader = nullptr;
        ASSERT_TRUE(MaterialShaderAssembly::AssembleFromDescription(Describe(row.name, row.entries), material, shader));
        for (ShaderMaterial::TextureType slot = 0; slot < 7; ++slot) {
            const char* want = row.slots[slot];
            TextureBase<TextureImpl>* expected =
                want == nullptr ? nullptr : std::string(want) == "missing" ? missing : Loaded(want);
            EXPECT_EQ(expected, material->GetTexture(slot)) << "slot " << slot << " " << (want ? want : "empty");
        }
        material->RemoveReference();
        shader->RemoveReference();
    }
}

TEST_F(MaterialLoaderTest, OnlyTheSlotsAMaterialNeedsAreFilled) {
    // The entry of a material name without a planted one is the texture
    // shader's, which needs slot 0 only.
    MaterialLoader loader(cast, String("[TEXPATH]"), true);
    ShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
    MaterialShaderAssembly::AssembleFromDescription(
        Describe("floor", {{"diffusemap0", "a.tga"}, {"lightmap", "e.tga"}, {"specularmap", "d.tga"}}), material,
        shader);
    EXPECT_EQ(Loaded("a.tga"), material->GetTexture(0));
    for (ShaderMaterial::TextureType slot = 1; slot < 7; ++slot) EXPECT_EQ(nullptr, material->GetTexture(slot)) << slot;
    material->RemoveReference();
    shader->RemoveReference();
}

// Textures named by the model for slots 0 and 1 sample trilinearly with
// anisotropy 2; the others, and the defaults, keep their settings.
TEST_F(MaterialLoaderTest, DiffuseTexturesGetTrilinearAnisotropicFiltering) {
    PlantAllSlots("m");
    MaterialLoader loader(cast, String("[TEXPATH]"), true);
    ShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
    MaterialShaderAssembly::AssembleFromDescription(
        Describe("m", {{"diffusemap0", "a.tga"}, {"diffusemap1", "b.tga"}, {"diffusemap2", "c.tga"},
                       {"specularmap", "d.tga"}, {"lightmap", "e.tga"}}),
        material, shader);
    for (ShaderMaterial::TextureType slot : {0u, 1u}) {
        const TextureImpl* impl = material->GetTexture(slot)->GetImpl();
        EXPECT_EQ(3u, u32(impl->minFilter)) << slot;
        EXPECT_EQ(2u, impl->anisotropy) << slot;
    }
    for (ShaderMaterial::TextureType slot : {2u, 3u, 5u, 6u}) {
        const TextureImpl* impl = material->GetTexture(slot)->GetImpl();
        EXPECT_EQ(TEXTURE_FILTER_LINEAR, impl->minFilter) << slot;
        EXPECT_EQ(0u, impl->anisotropy) << slot;
    }
    material->RemoveReference();
    shader->RemoveReference();
}

TEST_F(MaterialLoaderTest, TheSameMaterialTwiceSharesItsEntry) {
    MaterialLoader loader(cast, String("[TEXPATH]"), false);
    ShaderMaterial* m[3] = {};
    Shader* s[3] = {};
    MaterialShaderAssembly::AssembleFromDescription(Describe("s1_stone", {}, "mesh1"), m[0], s[0]);
    MaterialShaderAssembly::AssembleFromDescription(Describe("s1_stone", {}, "mesh1"), m[1], s[1]);
    MaterialShaderAssembly::AssembleFromDescription(Describe("s1_stone", {}, "mesh2"), m[2], s[2]);
    EXPECT_EQ(m[0], m[1]);
    EXPECT_NE(m[0], m[2]);
    EXPECT_EQ(s[0], s[2]);  // one shader per class
    EXPECT_EQ(3, m[0]->GetReferenceCount());
    EXPECT_EQ(1u, tree->GetCast(String("Material_test/model/mesh1/s1_stone"))->GetNumMembers());
    for (int i = 0; i < 3; ++i) {
        m[i]->RemoveReference();
        s[i]->RemoveReference();
    }
}

// A cast file's entry gives the shader and the tuning; here the glass shader
// with its transparency.
TEST_F(MaterialLoaderTest, ACastFileSuppliesTheShaderAndItsTuning) {
    WriteFile("lv/Material.xml", CastFile("Material_lv", "Scene/pane/floor", "Scene|pane|floor ShaderInfo", 18,
                                          "<V id=\"Transparency\" val=\"0.3\"/>"));
    MaterialCastUtil castUtil(String("lv/scene.gimg"));
    ASSERT_NE(castUtil.GetCast(), nullptr);
    MaterialLoader loader(castUtil.GetCast(), String("[TEXPATH]"), false);
    MaterialShaderAssembly::Description d = Describe("floor", {});
    d.modelName = "Scene";
    d.meshName = "pane";
    ShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
    MaterialShaderAssembly::AssembleFromDescription(d, material, shader);
    // Not the name's choice (texture shader): the file's.
    EXPECT_EQ(Instance("GlassShader"), shader);
    Cast* sub = tree->GetCast(String("Material_lv/Scene/pane/floor"));
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(1u, sub->GetNumMembers());
    EXPECT_EQ(18, static_cast<ShaderInfo*>(sub->GetMember(0)->object)->shaderType);

    StdFile out((disc / "written.bml").string().c_str(), File::FILE_ACCESS_WRITE);
    {
        FloatRecorder recorder(&out);
        material->Serialize(&recorder);
        ASSERT_EQ(1u, recorder.floats.count("Transparency"));
        EXPECT_FLOAT_EQ(0.3f, recorder.floats["Transparency"]);
    }
    out.Close();
    material->RemoveReference();
    shader->RemoveReference();
}

// A hand-edited cast file with the material's sub-cast but another member:
// the default entry is made there (and said so) rather than failing.
TEST_F(MaterialLoaderTest, ASubCastWithoutTheMemberGetsTheDefaultEntry) {
    WriteFile("lv/Material.xml", CastFile("Material_lv", "Scene/pane/s1_floor", "Scene|pane|other ShaderInfo", 18, ""));
    MaterialCastUtil castUtil(String("lv/scene.gimg"));
    MaterialLoader loader(castUtil.GetCast(), String("[TEXPATH]"), false);
    MaterialShaderAssembly::Description d = Describe("s1_floor", {{"diffusemap0", "a.tga"}});
    d.modelName = "Scene";
    d.meshName = "pane";
    ShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(MaterialShaderAssembly::AssembleFromDescription(d, material, shader));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Scene|pane|s1_floor ShaderInfo"), std::string::npos) << log;
    Cast* sub = tree->GetCast(String("Material_lv/Scene/pane/s1_floor"));
    ASSERT_EQ(2u, sub->GetNumMembers());
    ShaderInfo* made = static_cast<ShaderInfo*>(sub->FindMember(String("Scene|pane|s1_floor ShaderInfo"))->object);
    EXPECT_EQ(7, made->shaderType);
    EXPECT_TRUE(made->used);
    EXPECT_EQ(made->shader, shader);
    EXPECT_EQ(made->material, material);
    EXPECT_EQ(Loaded("a.tga"), material->GetTexture(0));
    material->RemoveReference();
    shader->RemoveReference();
}

TEST_F(MaterialLoaderTest, TheCastOfAModelFolderAndItsShortcut) {
    FileSystem* files = FileSystem::Instance();
    files->SetShortcut("[WO_ENV]", "wii/Environments");
    {
        MaterialCastUtil castUtil(String("[WO_ENV]/Beach/beach.gimg"));
        EXPECT_STREQ("Material_Beach", castUtil.GetCastName().c_str());
        EXPECT_STREQ("Beach", castUtil.GetModelName().c_str());
        const std::string folder = files->DecodePath(String("[MAT_CAST_P]")).c_str();
        EXPECT_EQ(castUtil.GetCastFolder().c_str(), folder);
        EXPECT_EQ(folder, std::string(files->DecodePath(String("wii/Environments/Beach/")).c_str()));
        EXPECT_EQ('/', folder.back());
        ASSERT_NE(nullptr, tree->GetCast(String("Material_Beach")));
    }
    // The shortcut goes with the utility; the cast stays.
    EXPECT_STREQ("[MAT_CAST_P]", files->DecodePath(String("[MAT_CAST_P]")).c_str());
    EXPECT_NE(nullptr, tree->GetCast(String("Material_Beach")));

    const std::pair<const char*, const char*> names[] = {
        {"lv\\sub\\scene.gimg", "Material_sub"},
        {"beach.gimg", "Material_beach"},
        {"a/b/", "Material_b"},
    };
    for (const auto& [path, name] : names) {
        MaterialCastUtil castUtil{String(path)};
        EXPECT_STREQ(name, castUtil.GetCastName().c_str()) << path;
    }
}

// The cast is made anew for each utility of a folder: a changed file is read
// again, and entries made meanwhile are gone.
TEST_F(MaterialLoaderTest, ASecondCastUtilOfAFolderReloadsItsCast) {
    WriteFile("lv/Material.xml", CastFile("Material_lv", "Scene/pane/floor", "Scene|pane|floor ShaderInfo", 18, ""));
    {
        MaterialCastUtil first(String("lv/scene.gimg"));
        Cast* sub = tree->GetCast(String("Material_lv/Scene/pane/floor"));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(18, static_cast<ShaderInfo*>(sub->GetMember(0)->object)->shaderType);
        tree->CreateCast(String("Material_lv/Scene/pane/extra"), CAST_TYPE_OWNED);
    }
    WriteFile("lv/Material.xml", CastFile("Material_lv", "Scene/pane/floor", "Scene|pane|floor ShaderInfo", 1, ""));
    MaterialCastUtil second(String("lv/other.gimg"));
    Cast* sub = tree->GetCast(String("Material_lv/Scene/pane/floor"));
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(1u, sub->GetNumMembers());
    EXPECT_EQ(1, static_cast<ShaderInfo*>(sub->GetMember(0)->object)->shaderType);
    EXPECT_EQ(nullptr, tree->GetCast(String("Material_lv/Scene/pane/extra")));
}

// Later loaders are asked first; one going away takes only its own callback
// with it, and the rest answer as before.
TEST_F(MaterialLoaderTest, ALoaderRemovesOnlyItsOwnCallback) {
    Cast* other = tree->CreateCast(String("Material_other"), CAST_TYPE_EXTERNAL);
    const size_t before = MaterialShaderAssembly::GetCallbackCount();
    MaterialLoader* outer = new MaterialLoader(cast, String("[TEXPATH]"), false);
    ShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
    {
        MaterialLoader inner(other, String("[TEXPATH]"), false);
        EXPECT_EQ(before + 2, MaterialShaderAssembly::GetCallbackCount());
        MaterialShaderAssembly::AssembleFromDescription(Describe("s1_a", {}), material, shader);
        EXPECT_NE(nullptr, tree->GetCast(String("Material_other/model/mesh/s1_a")));
        EXPECT_EQ(nullptr, tree->GetCast(String("Material_test/model/mesh/s1_a")));
        material->RemoveReference();
        shader->RemoveReference();
    }
    EXPECT_EQ(before + 1, MaterialShaderAssembly::GetCallbackCount());
    MaterialShaderAssembly::AssembleFromDescription(Describe("s1_a", {}), material, shader);
    EXPECT_NE(nullptr, tree->GetCast(String("Material_test/model/mesh/s1_a")));
    material->RemoveReference();
    shader->RemoveReference();
    delete outer;
    EXPECT_EQ(before, MaterialShaderAssembly::GetCallbackCount());
}

// The plain switch changes the shader handed out and nothing else.
TEST_F(MaterialLoaderTest, PlainShadersHandOutTheTextureShaderOnly) {
    MaterialLoader::SetPlainShaders(true);
    MaterialLoader loader(cast, String("[TEXPATH]"), false);
    ShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
    MaterialShaderAssembly::AssembleFromDescription(Describe("Gl_pane", {{"diffusemap0", "a.tga"}}), material, shader);
    EXPECT_EQ(Instance("TextureShader"), shader);
    ShaderInfo* info = Entry("Gl_pane");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(18, info->shaderType);
    EXPECT_EQ(Instance("GlassShader"), info->shader);
    EXPECT_EQ(info->material, material);
    EXPECT_EQ(Loaded("a.tga"), material->GetTexture(0));
    material->RemoveReference();
    shader->RemoveReference();
}

// Without a cast each request gets an entry of its own that nothing keeps.
TEST_F(MaterialLoaderTest, WithoutACastEachRequestGetsAFreshEntry) {
    MaterialLoader loader(nullptr, String("[TEXPATH]"), false);
    ShaderMaterial* m[2] = {};
    Shader* s[2] = {};
    for (int i = 0; i < 2; ++i) {
        MaterialShaderAssembly::AssembleFromDescription(Describe("s2_floor", {{"diffusemap0", "a.tga"}}), m[i], s[i]);
    }
    EXPECT_NE(m[0], m[1]);
    EXPECT_EQ(Instance("SimpleShader2"), s[0]);
    EXPECT_EQ(1, m[0]->GetReferenceCount());
    EXPECT_EQ(Loaded("a.tga"), m[0]->GetTexture(0));
    for (int i = 0; i < 2; ++i) {
        m[i]->RemoveReference();
        s[i]->RemoveReference();
    }
}

// A model written by the model writer: each batch gets the shader of its
// material, through the model's cast.
TEST_F(MaterialLoaderTest, AWrittenModelGetsItsShaderPerBatch) {
    const std::string tri = "<attribute usage=\"9\" type=\"0\" count=\"3\" values=\"0 0 0 1 0 0 0 1 0\"/>";
    const std::string xml =
        "<gimg><material name=\"s2_floor\" shader=\"Lit\"><texture channel=\"diffusemap0\" path=\"a.tga\"/></material>"
        "<material name=\"sea\" shader=\"Wtr_ocean\"/>"
        "<material name=\"rock\" shader=\"Lit\"/>"
        "<model name=\"Scene\"><mesh name=\"ground\">" + tri +
        "<batch material=\"s2_floor\" triangles=\"0 1 2\"/><batch material=\"sea\" triangles=\"0 1 2\"/></mesh>"
        "<mesh name=\"cliff\">" + tri + "<batch material=\"rock\" triangles=\"0 1 2\"/></mesh></model></gimg>";
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(GimgWriter::Build(xml, &bytes, &error)) << error;
    WriteFile("lv/scene.gimg", std::string(bytes.begin(), bytes.end()));
    MaterialCastUtil castUtil(String("lv/scene.gimg"));
    GimgModelGroup* group = nullptr;
    {
        MaterialLoader loader(castUtil.GetCast(), String("[TEXPATH]"), false);
        group = new GimgModelGroup("lv/scene.gimg");
    }
    ASSERT_EQ(1u, group->models.size());
    const GimgModel* model = group->models[0];
    ASSERT_EQ(2u, model->meshes.size());
    ASSERT_EQ(2u, model->meshes[0]->batches.size());
    ASSERT_EQ(1u, model->meshes[1]->batches.size());
    EXPECT_EQ(Instance("SimpleShader2"), model->meshes[0]->batches[0].shader);
    EXPECT_EQ(Instance("WaterShader"), model->meshes[0]->batches[1].shader);
    EXPECT_EQ(Instance("TextureShader"), model->meshes[1]->batches[0].shader);
    EXPECT_EQ(Loaded("a.tga"), model->meshes[0]->batches[0].material->GetTexture(0));
    for (const char* path : {"Material_lv/Scene/ground/s2_floor", "Material_lv/Scene/ground/sea",
                             "Material_lv/Scene/cliff/rock"}) {
        EXPECT_NE(nullptr, tree->GetCast(String(path))) << path;
    }
    delete group;
}

// Materials of many texture pairs named by many batches, in two meshes: each
// material's pairs are read once, and every batch gets what reading them per
// batch gave (the last diffuse pair; the shader of the material's entry).
// Before, every batch read its material's every pair: batches x pairs.
TEST_F(MaterialLoaderTest, AMaterialOfManyPairsIsReadOncePerLoad) {
    std::string floor = "<material name=\"s2_floor\" shader=\"Lit\">"
                        "<texture channel=\"diffusemap0\" path=\"b.tga\"/>";
    for (int i = 0; i < 38; ++i) floor += "<texture channel=\"normalmap\" path=\"g.tga\"/>";
    floor += "<texture channel=\"diffusemap0\" path=\"a.tga\"/></material>";
    std::string sea = "<material name=\"sea\" shader=\"Wtr_ocean\">";
    for (int i = 0; i < 20; ++i) sea += "<texture channel=\"\" path=\"\"/>";
    sea += "</material>";
    const std::string tri = "<attribute usage=\"9\" type=\"0\" count=\"3\" values=\"0 0 0 1 0 0 0 1 0\"/>";
    std::string batches;
    for (int i = 0; i < 10; ++i) {
        batches += std::string("<batch material=\"") + (i % 2 == 0 ? "s2_floor" : "sea") + "\" triangles=\"0 1 2\"/>";
    }
    const std::string xml = "<gimg>" + floor + sea + "<model name=\"Scene\"><mesh name=\"ground\">" + tri + batches +
                            "</mesh><mesh name=\"cliff\">" + tri + batches + "</mesh></model></gimg>";
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(GimgWriter::Build(xml, &bytes, &error)) << error;
    WriteFile("lv/many.gimg", std::string(bytes.begin(), bytes.end()));
    MaterialCastUtil castUtil(String("lv/many.gimg"));
    GimgModelGroup* group = nullptr;
    u64 read = 0;
    {
        MaterialLoader loader(castUtil.GetCast(), String("[TEXPATH]"), false);
        group = new GimgModelGroup("lv/many.gimg");
        read = loader.GetEntriesRead();
    }
    EXPECT_EQ(41u + 21u, read);  // each material's "HardwareShader" entry and its pairs, once
    ASSERT_EQ(1u, group->models.size());
    for (const GimgMesh* mesh : group->models[0]->meshes) {
        ASSERT_EQ(10u, mesh->batches.size());
        for (size_t i = 0; i < mesh->batches.size(); ++i) {
            const bool isFloor = i % 2 == 0;
            EXPECT_EQ(Instance(isFloor ? "SimpleShader2" : "WaterShader"), mesh->batches[i].shader) << i;
            if (isFloor) {
                EXPECT_EQ(Loaded("a.tga"), mesh->batches[i].material->GetTexture(0)) << i;
            }
        }
    }
    delete group;
}

// Assembles material "mN" of mesh `mesh` once: true when it got a material
// (both references given back), false when it was refused (none).
bool AssembleDistinct(const std::string& mesh, int n) {
    MaterialShaderAssembly::Description d;
    d.modelName = "model";
    d.meshName = mesh.c_str();
    d.materialName = ("m" + std::to_string(n)).c_str();
    ShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
    MaterialShaderAssembly::AssembleFromDescription(d, material, shader);
    EXPECT_EQ(material == nullptr, shader == nullptr) << n;
    if (material != nullptr) material->RemoveReference();
    if (shader != nullptr) shader->RemoveReference();
    return material != nullptr;
}

// A model file names any number of distinct materials: one load adds at most
// its share of entries, and the entries of all loads together stay within
// the live total until a cast holding them goes. A refused material is none
// (its batches are not drawn); later loads make entries again.
TEST_F(MaterialLoaderTest, TheEntriesALoadMakesAreBoundedPerLoadAndTogether) {
    ASSERT_EQ(0u, ShaderInfo::GetLiveMade());
    constexpr unsigned kPerLoad = MaterialLoader::kMaxEntriesPerLoad;
    static_assert(ShaderInfo::kMaxLiveMade == 4 * kPerLoad);
    for (int load = 0; load < 4; ++load) {
        MaterialLoader loader(cast, String("[TEXPATH]"), false);
        const std::string mesh = "mesh" + std::to_string(load);
        for (unsigned i = 0; i < kPerLoad; ++i) ASSERT_TRUE(AssembleDistinct(mesh, int(i))) << load << " " << i;
        EXPECT_FALSE(AssembleDistinct(mesh, int(kPerLoad)));
        EXPECT_TRUE(AssembleDistinct(mesh, 0));  // its entry is there already
        EXPECT_EQ(kPerLoad, loader.GetEntriesMade());
        EXPECT_EQ(1u, loader.GetMaterialsRefused());
    }
    EXPECT_EQ(4 * kPerLoad, ShaderInfo::GetLiveMade());
    const std::string last = "m" + std::to_string(kPerLoad - 1), past = "m" + std::to_string(kPerLoad);
    EXPECT_NE(nullptr, Entry(last.c_str(), "mesh3"));
    EXPECT_EQ(nullptr, tree->GetCast(String(("Material_test/model/mesh3/" + past).c_str())));
    {
        MaterialLoader loader(cast, String("[TEXPATH]"), false);
        EXPECT_FALSE(AssembleDistinct("mesh4", 0));
        EXPECT_TRUE(AssembleDistinct("mesh0", 7));  // made before: shared, nothing counted
        tree->DestroyCast(String("Material_test/model/mesh0"));
        EXPECT_EQ(3 * kPerLoad, ShaderInfo::GetLiveMade());
        EXPECT_TRUE(AssembleDistinct("mesh4", 0));
        EXPECT_EQ(1u, loader.GetEntriesMade());
    }
    // Names holding '/' make deeper sub-casts: within the bound they are cast
    // names as ever, past it the material is refused.
    MaterialLoader loader(cast, String("[TEXPATH]"), false);
    std::string deep = "d";
    for (unsigned i = 3; i < MaterialLoader::kMaxSubCastNames; ++i) deep += "/d";
    EXPECT_TRUE(AssembleDistinct(deep, 1));
    EXPECT_NE(nullptr, tree->GetCast(String(("Material_test/model/" + deep + "/m1").c_str())));
    EXPECT_FALSE(AssembleDistinct(deep + "/d", 1));
    tree->DestroyCast(String("Material_test/model"));
    EXPECT_EQ(0u, ShaderInfo::GetLiveMade());
}

// Each entry is made only while the default heap keeps its reserve beside it:
// on a small heap the first it cannot spare is refused without ending the
// program, and the heap keeps its reserve.
TEST_F(MaterialLoaderTest, AnEntryTheDefaultHeapCannotSpareIsRefused) {
    ASSERT_EQ(0u, ShaderInfo::GetLiveMade());
    std::string longName(2000, 'n');
    // What outlives the small heap is made before it: the material class's
    // shared description, the shader, the room of the list of assemblers.
    {
        MaterialLoader warm(cast, String("[TEXPATH]"), false);
        ASSERT_TRUE(AssembleDistinct("warm", 0));
    }
    tree->DestroyCast(String("Material_test/model"));
    ASSERT_EQ(0u, ShaderInfo::GetLiveMade());
    SmallDefaultHeap small(1u << 18);
    if (!small.Installed()) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
    const enginetest::OutOfMemoryCalls outOfMemory;
    unsigned made = 0;
    {
        MaterialLoader loader(cast, String("[TEXPATH]"), false);
        while (made < MaterialLoader::kMaxEntriesPerLoad && AssembleDistinct(longName, int(made))) ++made;
        EXPECT_EQ(1u, loader.GetMaterialsRefused());
    }
    EXPECT_GT(made, 0u);
    EXPECT_LT(made, MaterialLoader::kMaxEntriesPerLoad);
    EXPECT_GE(small.Get().GetTotalSize() - small.Get().GetUsedTreeBytes(), small.Get().GetTotalSize() / 8);
    EXPECT_EQ(0, outOfMemory.Calls());
    tree->DestroyCast(String("Material_test/model"));
    EXPECT_EQ(0u, ShaderInfo::GetLiveMade());
}

}  // namespace
