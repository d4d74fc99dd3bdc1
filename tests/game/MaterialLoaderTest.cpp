// Materials of model images: a diffuse texture from the folder gives the
// texture pair, anything else the colour pair; one shared pair per
// (model, mesh, material), one reference per request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "engine/device/DeviceTestSupport.h"
#include "engine/shaders/ColorShader.h"
#include "engine/shaders/ColorShaderMaterial.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShader.h"
#include "engine/shaders/TextureShaderMaterial.h"
#include "engine/textures/TextureManager.h"
#include "effects/MaterialLoader.h"
#include "platform/dvd/DVD.h"

namespace {

// Drives MaterialShaderAssembly with hand-made descriptions while a MaterialLoader is alive and
// checks which material and shader come back. The tests never call the loader themselves:
// constructing it is enough for it to answer, and its destruction ends that. Texture requests are
// observed through a path callback that appends to this list, so a test must empty it before the
// request it wants to examine. Every successful assembly hands the caller a reference on both the
// material and the shader, which the test has to give back.
std::vector<std::string> requested;

// Returns the path unchanged, so listening in does not alter what the texture manager goes on to
// look up.
String Record(const String& path) {
    requested.push_back(path.c_str());
    return path;
}

class MaterialLoaderTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The root does not exist, so no texture file can be found on the disc; the tests depend
        // only on the requested path and on some texture being set.
        DVDSetRoot("/nonexistent-material-loader-root");
        FileSystem::Instance()->Init();
        ShaderManager::Instance()->Init();
        MaterialDescriptionRegistry::Instance()->Exit();
        MaterialShaderAssembly::Init();
        TextureManager::Instance()->Init();
        // The manager receives the address of a fixture member, so TearDown takes it back before
        // the fixture is destroyed.
        TextureManager::Instance()->SetPlatformPathCallback(&callback);
        requested.clear();
    }
    void TearDown() override {
        TextureManager::Instance()->SetPlatformPathCallback(nullptr);
        TextureManager::Instance()->Exit();
        MaterialShaderAssembly::Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        ShaderManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        DeviceTest::TearDown();
    }
    // Builds a description with a fixed model name, so only mesh and material tell two requests
    // apart. Texture entries keep the order of the argument, which lets a row put a less preferred
    // channel first.
    static MaterialShaderAssembly::Description Describe(const char* mesh, const char* material,
                                                        std::vector<std::pair<const char*, const char*>> textures) {
        MaterialShaderAssembly::Description d;
        d.modelName = "model";
        d.meshName = mesh;
        d.materialName = material;
        d.entries.push_back({"HardwareShader", "Lit", Variant(String("Lit"))});
        for (auto& [channel, path] : textures) d.entries.push_back({"Texture", channel, Variant(String(path))});
        return d;
    }

    TextureManager::PlatformPathCallback callback{&Record};
};

TEST_F(MaterialLoaderTest, DiffuseChannelsPickTheTexturePair) {
    struct Row {
        std::vector<std::pair<const char*, const char*>> textures;
        const char* path;  // null: the colour pair
    };
    // The fifth row lists normalmap, color and diffusemap0 in that order and still expects
    // env/a.q5: the choice goes by channel rank, not by position. A normalmap alone does not count
    // as diffuse, so that row expects the colour pair, like the empty one.
    const Row rows[] = {
        {{{"diffusemap0", "a.q5"}}, "env/a.q5"},
        {{{"diffusemap", "b.q5"}}, "env/b.q5"},
        {{{"color", "c.q5"}}, "env/c.q5"},
        {{{"diffuse color", "d.q5"}}, "env/d.q5"},
        {{{"normalmap", "n.q5"}, {"color", "c.q5"}, {"diffusemap0", "a.q5"}}, "env/a.q5"},
        {{{"normalmap", "n.q5"}}, nullptr},
        {{}, nullptr},
    };
    MaterialLoader loader(nullptr, "env", false);
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(index);
        requested.clear();
        ShaderMaterial* material = nullptr;
        Shader* shader = nullptr;
        // Each row gets its own material name, m0, m1 and so on. The loader shares pairs by model,
        // mesh and material, so a repeated name would return the previous row's pair whatever the
        // textures say.
        const std::string name = "m" + std::to_string(index++);
        ASSERT_TRUE(MaterialShaderAssembly::AssembleFromDescription(Describe("mesh", name.c_str(), row.textures),
                                                                    material, shader));
        ASSERT_NE(material, nullptr);
        ASSERT_NE(shader, nullptr);
        if (row.path) {
            EXPECT_NE(dynamic_cast<TextureShaderMaterial*>(material), nullptr);
            EXPECT_NE(dynamic_cast<TextureShader*>(shader), nullptr);
            EXPECT_NE(material->GetTexture(0), nullptr);
            ASSERT_FALSE(requested.empty());
            // Only the first request is compared, and as a substring, so extra text around the
            // folder and file name is tolerated.
            EXPECT_NE(requested[0].find(row.path), std::string::npos) << requested[0];
        } else {
            EXPECT_NE(dynamic_cast<ColorShaderMaterial*>(material), nullptr);
            EXPECT_NE(dynamic_cast<ColorShader*>(shader), nullptr);
            EXPECT_TRUE(requested.empty());
        }
        material->RemoveReference();
        shader->RemoveReference();
    }
}

TEST_F(MaterialLoaderTest, OnePairPerModelMeshAndMaterial) {
    ShaderMaterial* m[3] = {};
    Shader* s[3] = {};
    {
        MaterialLoader loader(nullptr, "env", false);
        // Two identical requests, then one that differs only in its mesh, to show that the mesh
        // name is part of the key.
        MaterialShaderAssembly::AssembleFromDescription(Describe("mesh1", "stone", {}), m[0], s[0]);
        MaterialShaderAssembly::AssembleFromDescription(Describe("mesh1", "stone", {}), m[1], s[1]);
        MaterialShaderAssembly::AssembleFromDescription(Describe("mesh2", "stone", {}), m[2], s[2]);
        EXPECT_EQ(m[0], m[1]);
        EXPECT_NE(m[0], m[2]);
        // The loader's own and one per request.
        EXPECT_EQ(m[0]->GetReferenceCount(), 3);
    }
    // Gone with the scope: only the requests' references remain, and the
    // default assembler answers again.
    EXPECT_EQ(m[0]->GetReferenceCount(), 2);
    EXPECT_EQ(MaterialShaderAssembly::GetCallbackCount(), 1u);
    // The first two entries are the same pair, so this loop releases it twice, once per request,
    // and the mesh2 pair once.
    for (int i = 0; i < 3; ++i) {
        m[i]->RemoveReference();
        s[i]->RemoveReference();
    }
}

}  // namespace
