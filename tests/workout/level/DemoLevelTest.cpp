// The demo disc's level as the build writes it (datafiles/demo_level.dat),
// loaded with the game's shortcuts and path callbacks.
#include <gtest/gtest.h>

#include <map>

#include <memory>
#include <string>

#include "base/core/Delegate.h"
#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "base/files/PathUtil.h"
#include "base/image/Image.h"
#include "base/files/PlatformPath.h"
#include "base/math/Matrix4Util.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "effects/FastParticleSystem.h"
#include "effects/CloudSettings.h"
#include "effects/DirectionalLight.h"
#include "effects/FogParameters.h"
#include "effects/ShaderInfo.h"
#include "effects/SimpleShader2Material.h"
#include "engine/camera/FreeFlyController.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tests/workout/trainer/TrainerTestSupport.h"
#include "workout/level/AnimateTypeHandler.h"
#include "workout/level/TestLevel.h"
#include "workout/scene/FxManager.h"
#include "workout/scene/GeParticleSystem.h"
#include "workout/scene/GeneralGameElement.h"

namespace {

// Loads the demo level and the WorkoutState file from the disc folder in the build directory and
// checks the objects they produce. Both tests work on shared singletons, so the order matters:
// file systems and shortcuts come first, then the managers, then the content. The content is
// destroyed before the managers exit, and the file systems exit last. For the level, the texture
// manager turns paths into platform paths through the function below, which decodes the path and
// changes its extension to q5.
String TexturePath(const String& path) { return PathUtil::ChangeExtension(PlatformPath::Decode(path), String("q5")); }

TEST(DemoLevelTest, TheDiscsLevelLoadsEveryPart) {
    DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
    FileSystem::Instance()->Init();
    DataFileSystem::Instance()->Init();
    FileSystem::Instance()->AddFileDevice(new DataFileDevice(), 1);  // the archives, as the game mounts them
    {
        // Lives in the inner block, so its destructor runs while both file systems are still up.
        trainertest::GameFiles files;
        FileSystem::Instance()->SetShortcut("[WO_ENV]", "[PFP]/Environments");
        // The manager is given the address of this local, so the callback has to be cleared before
        // the block ends.
        Delegate<String, const String&> textures(&TexturePath);
        TextureManager* manager = TextureManager::Instance();
        manager->Init();
        manager->SetPlatformPathCallback(&textures);
        RenderEngine::Instance()->Init();

        // Held by pointer so that the level can be destroyed at a chosen point of the teardown,
        // not at the end of the block.
        auto owned = std::make_unique<TestLevel>();
        TestLevel& level = *owned;
        level.Init(String("demo_level"));
        const auto& groups = level.GetModelStore().GetModelGroups();
        // These two checks are ASSERTs because the lines below index element 0 of both lists.
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_EQ(groups[0]->models.size(), 1u);
        EXPECT_EQ(groups[0]->models[0]->meshes.size(), 17u);
        GimgRenderQueue* queue = GimgRenderQueue::Instance();
        // Handler index and the meshes the disc gives it.
        const std::pair<unsigned, size_t> filed[] = {{0, 3}, {3, 1}, {4, 4}, {5, 4}, {6, 1}, {7, 1}, {8, 1}, {9, 2}};
        // The counts add up to 3+1+4+4+1+1+1+2 = 17, the number of meshes in the model. A mesh
        // filed under another handler would change two of them.
        for (const auto& [index, count] : filed) {
            EXPECT_EQ(queue->GetEntries(level.GetTypeHandler(index))->size(), count) << index;
        }
        EXPECT_EQ(level.GetCloudMatrices().size(), 8u);
        EXPECT_EQ(level.GetWaterRequirement(), WATER_REQUIREMENT_WATER);
        // The cast is unchecked: index 9 has to be the animate handler. Its two entries match the
        // two meshes filed for index 9 above.
        auto* animate = static_cast<AnimateTypeHandler*>(level.GetTypeHandler(9));
        EXPECT_EQ(animate->GetEntries().size(), 2u);
        EXPECT_TRUE(animate->usesPerMesh);

        // The level's material cast lights the hedge; the other materials keep
        // the shader their names' prefixes choose (the texture shader without one).
        ShaderManager* shaders = ShaderManager::Instance();
        const std::map<std::string, const char*> chosen = {{"hedge", "DirectionalLightShader"},
                                                           {"ground", "SimpleShader2"},
                                                           {"water_surface", "WaterShader"},
                                                           {"glass_pane", "GlassShader"},
                                                           {"pool_basin", "CausticShader"}};
        for (const GimgMesh* mesh : groups[0]->models[0]->meshes) {
            const auto it = chosen.find(mesh->name.c_str());
            // A mesh that is not in the map is expected to have the texture shader, so a new mesh
            // with a special shader needs an entry.
            const char* name = it != chosen.end() ? it->second : "TextureShader";
            // Comparing pointers works because CreateShader hands out the same shader object for
            // the same name. It also takes a reference, which is given back at the end of each
            // pass.
            Shader* expected = shaders->CreateShader(String(name));
            ASSERT_EQ(mesh->batches.size(), 1u) << mesh->name.c_str();
            EXPECT_EQ(mesh->batches[0].shader, expected) << mesh->name.c_str();
            expected->RemoveReference();
        }
        // The path names the level's material cast, the model, the mesh and the material, in that
        // order.
        Cast* hedge = CastManager::Instance()->GetCastTree()->GetCast(
            String("Material_demo_level/DemoLevel/hedge/Hedge"));
        ASSERT_NE(hedge, nullptr);
        ASSERT_EQ(hedge->GetNumMembers(), 1u);
        EXPECT_EQ(static_cast<ShaderInfo*>(hedge->GetMember(0)->object)->shaderType, 8);
        // The ground's entry receives the trainer's shadow.
        Cast* ground = CastManager::Instance()->GetCastTree()->GetCast(
            String("Material_demo_level/DemoLevel/ground/s2_ground"));
        ASSERT_NE(ground, nullptr);
        ASSERT_EQ(ground->GetNumMembers(), 1u);
        const ShaderInfo* groundInfo = static_cast<ShaderInfo*>(ground->GetMember(0)->object);
        EXPECT_EQ(groundInfo->shaderType, 1);
        // dynamic_cast turns a missing or different material into null, which the ASSERT catches
        // before renderShadows is read.
        const auto* groundMaterial = dynamic_cast<const SimpleShader2Material*>(groundInfo->material);
        ASSERT_NE(groundMaterial, nullptr);
        EXPECT_TRUE(groundMaterial->renderShadows);
        // The defaults of materials without light or cube maps are in the
        // level's archive: the light map grey 128, the environment a gradient.
        {
            const char* archive = "[PP]/datafiles/demo_level.dat";
            // Opened by hand for the two loads below and closed again once the pixels have been
            // copied.
            DataFileSystem::Instance()->Open(archive, DataFileSystem::OPEN_MODE_FILE, 0, 0);
            const char* names[] = {"default_litem.tga", "default_cubemap.tga"};
            // Holds pixel values, not pointers, so the colours can be compared after the textures
            // are released and the archive is closed.
            ColorRGBA corners[2][2];
            for (int i = 0; i < 2; ++i) {
                TextureBase<TextureImpl>* t = manager->LoadTexture(
                    String("[WO_ENV]/demo_level/Textures/") + String(names[i]), TextureManager::MIPMAP_NONE);
                // A texture that can't be loaded shows up as the manager's missing texture, so
                // that is what the result is compared with.
                ASSERT_NE(t, manager->GetMissingTexture()) << names[i];
                // ToImage returns an image that the caller has to delete.
                std::unique_ptr<Image> image(t->ToImage(0));
                corners[i][0] = image->GetPixelRGBA(0, 0);
                corners[i][1] = image->GetPixelRGBA(image->width - 1, image->height - 1);
                t->RemoveReference();
            }
            DataFileSystem::Instance()->Close(archive, false);
            // 0x80 is 128 in each of the three colour bytes, and the last byte is an alpha of
            // 0xFF.
            for (const ColorRGBA& c : corners[0]) EXPECT_EQ(c.value, 0x808080FFu);
            // In a gradient the first and the last pixel differ; a plain fill would fail here.
            EXPECT_NE(corners[1][0].value, corners[1][1].value);
        }

        // The level file's settings over the defaults.
        EXPECT_FLOAT_EQ(FogParameters::Get()->start, 2000.0f);
        EXPECT_FLOAT_EQ(FogParameters::Get()->end, 7000.0f);
        EXPECT_EQ(FogParameters::Get()->GetFogMode(), 2);
        EXPECT_FLOAT_EQ(CloudSettings::GetSettings()->speed, 0.02f);
        EXPECT_TRUE(DirectionalLight::Get()->useUserDirection);

        // The maps are the disc's, not the missing texture; caustic frame 04 is absent.
        for (TestLevel::Texture* t : {level.GetWaterNormalTexture(), level.GetWaterReflectionTexture(),
                                      level.GetWaterFresnelTexture(), level.GetGlassFresnelTexture()}) {
            // Null needs its own check, as it would pass the comparison with the missing texture.
            ASSERT_NE(t, nullptr);
            EXPECT_NE(t, manager->GetMissingTexture());
        }
        // Both sides are false only for i = 4: an absent frame is null, not the missing texture,
        // so code that uses the frames has to expect null.
        for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(level.GetCausticTexture(i) != nullptr, i != 4) << i;

        ASSERT_EQ(level.GetProps().size(), 1u);
        ASSERT_NE(level.GetProps()[0]->GetModel(), nullptr);
        EXPECT_EQ(level.GetProps()[0]->GetModel()->GetModels().size(), 2u);
        EXPECT_EQ(level.GetProps()[0]->GetModel()->GetAnimations().size(), 2u);

        FreeFlyController controller;
        // The level gets a pointer to a local, which is still alive when the level is destroyed
        // below.
        level.SetCameraController(&controller);
        // Nothing is compared here; the frames only have to run through. More than one is drawn so
        // that the later ones start from the state an earlier frame left behind.
        for (int frame = 0; frame < 3; ++frame) {
            level.Update(1.0f / 60.0f);
            level.Render();
        }
        level.Exit();
        owned.reset();  // its model groups hold textures: gone before the texture manager
        GimgRenderQueue::AtExit();
        RenderEngine::Instance()->Exit();
        // Cleared while the delegate still exists, so the manager is not left with a pointer to a
        // dead local.
        manager->SetPlatformPathCallback(nullptr);
        manager->Exit();
        FileSystem::Instance()->RemoveShortcut("[WO_ENV]");
    }
    // The file systems exit in the reverse order of their Init calls.
    DataFileSystem::Instance()->Exit();
    FileSystem::Instance()->Exit();
}

}  // namespace

namespace {

TEST(DemoDiscElementsTest, TheWorkoutStatesFileMakesOneParticleElement) {
    DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
    FileSystem* files = FileSystem::Instance();
    files->Init();
    // Has to come before the load, because the file name below starts with a shortcut.
    GameShortcuts::SetAll(files);
    CastManager::Instance()->Init();
    TextureManager::Instance()->Init();  // the system loads its dot
    FxManager* fx = FxManager::Instance();
    // The manager is shared and may already hold systems, so the test compares with this count
    // instead of with 0 and 1.
    const size_t before = fx->GetParticleSystems().size();
    CastTree* tree = CastManager::Instance()->GetCastTree();
    Cast* cast = tree->CreateCast(String("WorkoutState"), CAST_TYPE_EXTERNAL);
    // The external cast is created empty; Load then fills it from the file named here, so the name
    // must be set first.
    cast->SetFilename(String("[CP]/TestData/WorkoutState"));
    EXPECT_TRUE(tree->Load(String("WorkoutState")));
    ASSERT_EQ(cast->GetNumMembers(), 1u);
    // The member is stored as a general object, and the cast yields null if the file made
    // something else.
    auto* element = dynamic_cast<GeParticleSystem*>(cast->GetMember(0)->object);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetName(), String("Sparkles"));
    EXPECT_EQ(element->transformation.GetTranslation(), Vector3(150.0f, 20.0f, -100.0f));
    const FastParticleSystem* system = element->GetParticleSystem();
    EXPECT_EQ(system->numParticles, 200u);
    // The system points back to its element, so the two must go together.
    EXPECT_EQ(system->owner, element);
    EXPECT_TRUE(system->HasRecords());
    EXPECT_EQ(VectorEmitter::GetEmitterType(system->positionEmitter.Get()), VectorEmitter::TYPE_CIRCLE);
    ASSERT_NE(system->GetTexture(), nullptr);
    EXPECT_NE(system->GetTexture(), TextureManager::Instance()->GetMissingTexture());
    // Loading the element is enough to enter its system in the manager; nothing here adds it by
    // hand.
    EXPECT_EQ(fx->GetParticleSystems().size(), before + 1);
    // Done before the managers exit, as the particle system still holds a texture. From here on
    // element and system dangle, and the count below shows that the system has left the manager's
    // list.
    tree->DestroyCast(cast);  // the cast owns the element
    EXPECT_EQ(fx->GetParticleSystems().size(), before);
    CastManager::Instance()->Exit();
    TextureManager::Instance()->Exit();
    files->Exit();
}

}  // namespace
