// The trainer on a generated trainer: what Initialize loads, the files it
// reads and leaves, the shared lightmaps' set-up, and a trainer without model.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "effects/CharacterShaderSettingsWii.h"
#include "effects/DirectionalLight.h"
#include "effects/DynamicLightmap.h"
#include "animation_format/MarrowExports.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/MeshData.h"
#include "engine/device/RenderTarget.h"
#include "engine/device/RendererInterface.h"
#include "engine/models/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureImpl.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/workout/trainer/TrainerTestSupport.h"
#include "workout/data/ClassInfo.h"
#include "workout/running/ExerciseStep.h"
#include "workout/trainer/EnvironmentModel.h"
#include "workout/trainer/Trainer.h"

namespace {

// Runs trainers against a generated disc folder and checks both what they load and what they leave
// behind in shared state. The fixture sets the disc root, starts the file system and then creates
// the game files; a test writes a trainer into the folder, constructs a Trainer by the same name
// and normally calls Initialize before looking at the result. Casts, path placeholders, shader
// settings and lightmaps are reached through globals, so several tests look at them again once the
// trainer is destroyed. The lightmap tests add a render device, and start the texture manager and
// render targets before the trainer and end them after it.
class TrainerTest : public ::testing::Test {
protected:
    // The root has to point at the work folder before the file system starts, and the game files
    // are created last, on top of both.
    void SetUp() override {
        disc = tooltest::WorkFolder("trainer_disc");
        DVDSetRoot(disc.string().c_str());
        FileSystem::Instance()->Init();
        files = std::make_unique<trainertest::GameFiles>();
        // The tests construct their trainers with this same name, which is also part of the folder
        // and file names.
        options.name = "tt_trainer";
        options.textured = false;
    }
    // Undoes SetUp backwards: the game files go while the file system still runs, and the folder
    // is deleted when nothing set up here uses it any more.
    void TearDown() override {
        files.reset();
        FileSystem::Instance()->Exit();
        std::filesystem::remove_all(disc);
    }
    std::filesystem::path disc;
    std::unique_ptr<trainertest::GameFiles> files;
    trainergen::Options options;
};

TEST_F(TrainerTest, InitializeLoadsTheBodyMeshesAndHidesShoesWhenAsked) {
    trainertest::WriteTrainer(disc, options);
    struct row {
        bool HideShoes;
        size_t Meshes;
    };
    // Hiding the shoes takes the model from four meshes to two. The trainer is local to the loop
    // body, so the first one is destroyed before the second loads under the same name and
    // registers the same casts.
    for (const row& r : {row{false, 4}, row{true, 2}}) {
        Trainer trainer(String("tt_trainer"));
        CData::ClassInfo info;
        info.hideShoes = r.HideShoes;
        ASSERT_TRUE(trainer.Initialize(info));
        AnimatedModel* model = trainer.GetModel();
        ASSERT_NE(nullptr, model);
        EXPECT_STREQ("tt_trainer", model->GetName().c_str());
        EXPECT_EQ(r.Meshes, model->meshes.size());
        EXPECT_EQ(19u, model->GetModel().GetBoneCount());
        ASSERT_NE(nullptr, trainer.GetEnvironmentModel());
        EXPECT_EQ(model, trainer.GetEnvironmentModel()->GetAnimatedModel());
        // No material sets user flags yet: every batch is plain.
        size_t batches = 0;
        // Adds up the batches of the loaded meshes, so the comparison holds for either row without
        // a fixed number.
        for (const Mesh* mesh : model->meshes) batches += mesh->batchCount;
        EXPECT_EQ(batches, trainer.GetEnvironmentModel()->GetPlainBatches().size());
        EXPECT_STREQ("Material_tt_trainer", trainer.GetMaterialCastName().c_str());
        // "[TEXPATH]" is gone again; the material cast stays until the trainer goes.
        EXPECT_STREQ("[TEXPATH]/x", FileSystem::Instance()->DecodePath(String("[TEXPATH]/x")).c_str());
        // A path whose placeholder is not set comes back unchanged, so getting the same text back
        // shows that this placeholder is no longer set either once Initialize has returned.
        EXPECT_STREQ("[MAT_CAST_P]/x", FileSystem::Instance()->DecodePath(String("[MAT_CAST_P]/x")).c_str());
        EXPECT_NE(nullptr, CastManager::Instance()->GetCastTree()->GetCast(String("Material_tt_trainer")));
        EXPECT_NE(nullptr, CharacterShaderSettingsWii::GetSettings());
    }
    // Both trainers are gone here. Their casts and the shader settings live in global places, so
    // anything still found would have outlived its trainer.
    EXPECT_EQ(nullptr, CastManager::Instance()->GetCastTree()->GetCast(String("Material_tt_trainer")));
    EXPECT_EQ(nullptr, CastManager::Instance()->GetCastTree()->GetCast(String("Trainer")));
    EXPECT_EQ(nullptr, CastManager::Instance()->GetCastTree()->GetCast(String("GlobalTrainerSettings")));
    EXPECT_EQ(nullptr, CharacterShaderSettingsWii::GetSettings());
}

TEST_F(TrainerTest, PrefixRunsToTheFirstUnderscore) {
    struct row {
        const char* Name;
        const char* Prefix;
    };
    // The underscore belongs to the prefix and only the first one counts: "ma_x_y" gives "ma_",
    // not "ma_x_". A name without one is its own prefix, and an empty name gives an empty prefix.
    // Construction alone is enough for this; nothing is loaded.
    for (const row& r : {row{"fe_trainer1", "fe_"}, row{"ma_x_y", "ma_"}, row{"plain", "plain"}, row{"", ""}}) {
        EXPECT_STREQ(r.Prefix, Trainer(String(r.Name)).GetPrefix().c_str()) << r.Name;
    }
}

TEST_F(TrainerTest, WithoutSkeletonNothingLoadsAndEveryCallIsHarmless) {
    trainertest::WriteTrainer(disc, options, false);
    // The trainer's archive, mounted while loading, shadows the disc: a
    // member only it holds must be gone again afterwards.
    std::filesystem::create_directories(disc / "pack/only");
    // On the disc this file lies below pack, so the path only/inside.txt can be found only through
    // an archive made from that folder.
    tooltest::Spit(disc / "pack/only/inside.txt", "x");
    std::filesystem::create_directories(disc / "datafiles");
    ASSERT_EQ(0, tooltest::RunHalctool("dat create pack datafiles/tt_trainer.dat", disc).Status);
    // Started after the archive has been written, so that it is already in the datafiles folder by
    // then.
    DataFileSystem::Instance()->Init();
    Trainer trainer(String("tt_trainer"));
    CData::ClassInfo info;
    EXPECT_FALSE(trainer.Initialize(info));
    EXPECT_EQ(nullptr, trainer.GetModel());
    EXPECT_EQ(nullptr, trainer.GetEnvironmentModel());
    // Initialize has failed by now, so this covers the mount being undone on the failing path as
    // well.
    EXPECT_FALSE(FileSystem::Instance()->FileExists("only/inside.txt"));
    ExerciseStep step;
    AnimationStub* stub = &step.animationStub;
    // From here on the calls follow the normal course of an exercise: load, start, play, move the
    // clock, place, update, draw and stop. Most have no result to compare; the test is that they
    // return without a model to work on.
    trainer.LoadExerciseAnimation(String("clip"), stub, true);
    trainer.Start();
    trainer.PlayExerciseStep(&step, 0.0f, 1.0f);
    // Neither loading the clip nor playing the step may leave an entry in the loader when there is
    // no model.
    EXPECT_TRUE(trainer.GetAnimationLoader().GetSteps().empty());
    trainer.SetClock(0.5f, 0, true);
    trainer.SetTransformation(Transformation());
    trainer.Update(0.1f);
    trainer.Render3d(true);
    trainer.Stop();
    DataFileSystem::Instance()->Exit();
}

// The body mesh file lists one big mesh nine times, each copy within the
// file's build limit but not two of them: the trainer builds what fits in the
// limit together (before: all nine, each checked alone).
TEST_F(TrainerTest, TheBodyMeshesTogetherStayWithinTheirFilesLimit) {
    const std::string folder = "wii/Characters/tt_trainer/";
    trainertest::Build(disc, folder + "tt_trainer_skeleton.mrw", trainergen::SkeletonXml(options));
    // The big mesh gets 900 vertices and 400 triangle groups. The first group lists the indices 0
    // to 899, which makes 300 triangles, and the other 399 groups have one triangle each. The file
    // stays small this way but has enough groups to be enlarged in memory later.
    std::string xml = "<marrow><material name=\"plain\"/><mesh name=\"Big\" members=\"Position\">";
    std::string all;
    for (int v = 0; v < 900; ++v) xml += "<vertex Position=\"" + std::to_string(v) + " 0 0\"/>";
    for (int v = 0; v < 900; v += 3) all += std::to_string(v) + " " + std::to_string(v + 1) + " " + std::to_string(v + 2) + " ";
    xml += "<triangles material=\"0\" indices=\"" + all + "\"/>";
    for (int g = 1; g < 400; ++g) xml += "<triangles material=\"0\" indices=\"0 1 2\"/>";
    xml += "<material name=\"plain\"/></mesh>";
    // Eight small meshes bring the file to nine entries. Their content does not matter, since each
    // entry is pointed at the big mesh after loading.
    for (int m = 1; m < 9; ++m) {
        xml += "<mesh name=\"m" + std::to_string(m) + "\" members=\"Position\"><vertex Position=\"0 0 0\"/>"
               "<vertex Position=\"1 0 0\"/><vertex Position=\"0 1 0\"/><triangles material=\"0\" indices=\"0 1 2\"/>"
               "<material name=\"plain\"/></mesh>";
    }
    trainertest::Build(disc, folder + "tt_trainer_body_mesh.mrw", xml + "</marrow>");

    // Held, under the name it is registered by, while the trainer loads it:
    // the trainer reads these very bytes.
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    // The same two strings go to LoadAnimatedModel below, so the trainer asks for the file under
    // the name it is already loaded by.
    const String skeletonFile = manager->GetFileToLoad(String("[WO_CHAR]\\tt_trainer\\tt_trainer_skeleton.mrw"));
    const String meshFile = manager->GetFileToLoad(String("[WO_CHAR]\\tt_trainer\\tt_trainer_body_mesh.mrw"));
    MarrowFile* meshes = manager->LoadFile(meshFile);
    ASSERT_NE(nullptr, meshes);
    // The entries 1 to 8 are overwritten further down, so the count must be right before that.
    ASSERT_EQ(9u, meshes->GetMeshDataCount());
    const MeshData big = meshes->GetMeshData(0);
    // The loaded data is read-only through this interface; the cast allows the groups to be
    // changed in place, where the trainer will read them.
    auto* groups = const_cast<marrow::tri_material_group*>(MarrowGetMeshTriangleGroups(big.GetItem()));
    // Each turn makes one more group cover all 300 triangles, which raises the bytes needed to
    // build the mesh without making the file larger. With all 400 groups changed that would be
    // 120000 triangles instead of 699. The loop stops as soon as one copy needs more than half the
    // limit.
    for (int g = 0; g < 400 && big.GetBuildBytes() <= meshes->GetBuildLimit() / 2; ++g) {
        groups[g].TriFirst = 0;
        groups[g].TriCount = 300;
    }
    // These two checks make the expected count certain: one copy fits, two do not. With a limit of
    // 100, a copy needing 51 to 100 passes, and two copies need at least 102.
    ASSERT_GT(big.GetBuildBytes(), meshes->GetBuildLimit() / 2);
    ASSERT_LE(big.GetBuildBytes(), meshes->GetBuildLimit());
    marrow_file_info* stored = meshes->GetFileInfo();
    // All nine entries now share the big mesh's object, so each passes the limit when looked at
    // alone.
    for (int m = 1; m < 9; ++m) stored->Meshes[m].Object = stored->Meshes[0].Object;

    Trainer trainer(String("tt_trainer"));
    // Called directly instead of through Initialize, so the model belongs to the test, which
    // deletes it below.
    AnimatedModel* model = trainer.LoadAnimatedModel(skeletonFile, meshFile, CData::ClassInfo());
    ASSERT_NE(nullptr, model);
    // The first copy uses more than half of the limit, so none of the other eight fits beside it.
    EXPECT_EQ(1u, model->meshes.size());
    delete model;
    // Let go only after the load, because the enlarged groups and redirected entries exist in this
    // loaded copy and not in the file on the disc.
    meshes->RemoveReference();
}

TEST_F(TrainerTest, BlendTimeComesFromTheSettingsFile) {
    trainertest::WriteTrainer(disc, options);
    {
        // The block ends this trainer before the settings file is written, so the second trainer
        // has to load its settings afresh.
        Trainer trainer(String("tt_trainer"));
        ASSERT_TRUE(trainer.Initialize(CData::ClassInfo()));
        EXPECT_FLOAT_EQ(0.015f, trainer.GetSettings().animationBlendTime);
    }
    std::filesystem::create_directories(disc / "common/Characters");
    // The cast carries the name GlobalTrainerSettings, the one the first test expects to be gone
    // after the trainer. The value sits in the Object section of its member and replaces the 0.015
    // seen above.
    tooltest::Spit(disc / "common/Characters/TrainerSettings.xml",
                   R"(<Casts><Section id="Cast"><Section id="Cast_0">
                        <V id="Name" val="GlobalTrainerSettings"/><V id="CastType" val="0"/>
                        <Section id="Cast"><Section id="Member_0">
                          <V id="Name" val="TrainerSettings"/><V id="Type" val="TrainerSettings"/><V id="MemberType" val="0"/>
                          <Section id="Object"><V id="Animation blend time" val="0.25"/></Section>
                        </Section></Section></Section></Section></Casts>)");
    Trainer trainer(String("tt_trainer"));
    ASSERT_TRUE(trainer.Initialize(CData::ClassInfo()));
    EXPECT_FLOAT_EQ(0.25f, trainer.GetSettings().animationBlendTime);
}

// The lightmaps' cameras and targets need a started render device.
class TrainerLightmapTest : public TrainerTest {
protected:
    // The base comes first, so the disc folder and the file system are there before the device
    // starts; TearDown goes the other way round.
    void SetUp() override {
        TrainerTest::SetUp();
        device.SetUp();
    }
    void TearDown() override {
        device.TearDown();
        TrainerTest::TearDown();
    }
    // Lets another fixture serve as a plain member. A test class cannot be instantiated without a
    // TestBody, so an empty one is supplied, and the using lines make SetUp and TearDown callable
    // from outside.
    struct Device : devicetest::DeviceTest {
        void TestBody() override {}
        using DeviceTest::SetUp;
        using DeviceTest::TearDown;
    } device;
};

// With the level's light the key light of the default and skin maps takes
// its direction (the user's while "Use User Direction" is on), its colour,
// and the maps clear to its ambient colour.
TEST_F(TrainerLightmapTest, TheSceneLightDrivesTheKeyLightUserDirectionFirst) {
    trainertest::WriteTrainer(disc, options);
    TextureManager::Instance()->Init();
    // The lightmaps are reached through static functions and belong to no single trainer, so their
    // targets are created before the trainer and released after its block.
    Trainer::InitRenderTargets();
    {
        Trainer trainer(String("tt_trainer"));
        ASSERT_TRUE(trainer.Initialize(CData::ClassInfo()));
        // The light is never passed to the trainer; that it exists while PrepareLightmaps runs is
        // enough for it to be used.
        DirectionalLight light;
        // Length 2 on purpose: the lightmap must end up with the unit vector (0, 0, -1), as
        // checked after the user direction is switched off.
        light.SetDirection(Vector3(0.0f, 0.0f, -2.0f));
        light.userDirection = Vector3(0.0f, 3.0f, 0.0f);
        // The user direction is written straight into its field, so its normalized form has to be
        // worked out here: (0, 3, 0) becomes (0, 1, 0).
        DirectionalLight::NormalizeDirection(light.userDirection, light.normalizedUserDirection);
        light.useUserDirection = true;
        light.color = Color(0.5f, 0.25f, 1.0f, 1.0f);
        light.ambientColor = Color(0.1f, 0.2f, 0.3f, 1.0f);
        trainer.PrepareLightmaps(0.0f);
        for (Trainer::Lightmap which : {Trainer::DEFAULT_LIGHTMAP, Trainer::SKIN_LIGHTMAP}) {
            const DynamicLightmap* map = Trainer::GetLightmap(which);
            ASSERT_NE(nullptr, map);
            EXPECT_EQ(Vector3(0, 1, 0), map->lights[0].direction) << which;
            EXPECT_EQ(light.color, map->lights[0].color) << which;
            EXPECT_TRUE(map->lights[0].active) << which;
            EXPECT_TRUE(map->clearWithAmbient) << which;
            EXPECT_EQ(light.ambientColor, map->ambientColor) << which;
        }
        // The rim maps keep their own set-up.
        EXPECT_EQ(Vector3(0, 0, 1), Trainer::GetLightmap(Trainer::RIM_LIGHTMAP)->lights[0].direction);
        // The switch takes effect with the next PrepareLightmaps, which reads the light again; no
        // new Initialize is needed.
        light.useUserDirection = false;
        trainer.PrepareLightmaps(0.0f);
        EXPECT_EQ(Vector3(0, 0, -1), Trainer::GetLightmap(Trainer::DEFAULT_LIGHTMAP)->lights[0].direction);
        EXPECT_EQ(Vector3(0, 0, -1), Trainer::GetLightmap(Trainer::SKIN_LIGHTMAP)->lights[0].direction);
    }
    Trainer::ExitRenderTargets();
    TextureManager::Instance()->Exit();
}

TEST_F(TrainerLightmapTest, InitializeSetsUpTheSharedLightmaps) {
    trainertest::WriteTrainer(disc, options);
    TextureManager::Instance()->Init();
    Trainer::InitRenderTargets();
    {
        Trainer trainer(String("tt_trainer"));
        ASSERT_TRUE(trainer.Initialize(CData::ClassInfo()));
        struct row {
            Trainer::Lightmap Map;
            unsigned Light;
            Vector3 Direction;
            Color Colour;
            bool Active;
        };
        // Each row names a map, the index of a light in it and the state expected after
        // Initialize. Light 0 is the active key light in all four maps. The skin map also has
        // light 1 active, while the higher indices sampled in the default and skin maps are black
        // and inactive.
        const row rows[] = {
            {Trainer::DEFAULT_LIGHTMAP, 0, {0, -1, 0}, Color(255, 255, 255, 255), true},
            {Trainer::DEFAULT_LIGHTMAP, 1, {0, 0, 0}, Color(0, 0, 0, 0), false},
            {Trainer::DEFAULT_LIGHTMAP, 15, {0, 0, 0}, Color(0, 0, 0, 0), false},
            {Trainer::SKIN_LIGHTMAP, 0, {0, -1, 0}, Color(255, 255, 255, 255), true},
            {Trainer::SKIN_LIGHTMAP, 1, {0, -1, 0}, Color(255, 255, 255, 0), true},
            {Trainer::SKIN_LIGHTMAP, 2, {0, 0, 0}, Color(0, 0, 0, 0), false},
            {Trainer::RIM_LIGHTMAP, 0, {0, 0, 1}, Color(128, 128, 128, 0), true},
            {Trainer::RIM_LIGHTMAP, 1, {0, 0, 1}, Color(74, 74, 74, 74), false},  // as constructed
            {Trainer::SKIN_RIM_LIGHTMAP, 0, {0, 0, 1}, Color(128, 128, 128, 0), true},
        };
        for (const row& r : rows) {
            const DynamicLightmap* map = Trainer::GetLightmap(r.Map);
            ASSERT_NE(nullptr, map);
            const DynamicLightmapLight& light = map->lights[r.Light];
            EXPECT_EQ(r.Direction, light.direction) << r.Map << " " << r.Light;
            EXPECT_EQ(r.Colour, light.color) << r.Map << " " << r.Light;
            EXPECT_EQ(r.Active, light.active) << r.Map << " " << r.Light;
            // In the default and skin maps even inactive lights have a ramp, while in the two rim
            // maps only light 0 does. Light 15 of the default map must therefore have one, and
            // light 1 of the rim map must not. The comparison relies on both rim maps coming after
            // the other two in the enumeration.
            EXPECT_EQ(r.Light == 0 || r.Map < Trainer::RIM_LIGHTMAP, light.GetLightRamp() != nullptr);
            EXPECT_EQ(Color(1.0f, 1.0f, 1.0f, 1.0f), map->color);
        }
        // No level: no scene light or ambient settings; the set-up stays.
        trainer.PrepareLightmaps(0.0f);
        // PrepareLightmaps has run without a light in the scene, so the key light must still point
        // down as Initialize left it.
        EXPECT_EQ(Vector3(0, -1, 0), Trainer::GetLightmap(Trainer::DEFAULT_LIGHTMAP)->lights[0].direction);
        EXPECT_FALSE(Trainer::GetLightmap(Trainer::DEFAULT_LIGHTMAP)->lights[1].active);
    }
    // The trainer released the ramps it loaded.
    EXPECT_EQ(nullptr, Trainer::GetLightmap(Trainer::DEFAULT_LIGHTMAP)->lights[0].GetLightRamp());
    // The maps are still there after the trainer, so their lights must no longer refer to ramps it
    // has let go.
    EXPECT_EQ(nullptr, Trainer::GetLightmap(Trainer::SKIN_RIM_LIGHTMAP)->lights[0].GetLightRamp());
    Trainer::ExitRenderTargets();
    TextureManager::Instance()->Exit();
}

// Takes what is queued and notes the texture units 3 to 6 at that moment:
// the trainer's draw happens inside its Queue.
class UnitRecorder : public RendererInterface {
public:
    void Queue(RenderObject*) override {
        std::vector<const GXTexObj*> units;
        // The units are read at once because the trainer unbinds them again after the draw;
        // looking after Render3d would come too late.
        for (unsigned stage = 3; stage <= 6; ++stage) units.push_back(TextureUnit::GetBound(stage));
        draws.push_back(units);
    }
    void Submit() override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const BufferDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const DrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedBufferDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const CommandBufferDrawCall&) override {}
    // One entry for each Queue call, holding four textures: index 0 is unit 3 and index 3 is unit
    // 6.
    std::vector<std::vector<const GXTexObj*>> draws;
};

// The trainer is drawn with the default, skin, rim and skin-rim lightmaps on
// units 3, 4, 5 and 6, which are let go afterwards; the shadow pass (without
// lightmaps) leaves the units as they were.
TEST_F(TrainerLightmapTest, Render3dBindsTheLightmapsToUnitsThreeToSixAroundTheDraw) {
    trainertest::WriteTrainer(disc, options);
    TextureManager::Instance()->Init();
    Trainer::InitRenderTargets();
    {
        Trainer trainer(String("tt_trainer"));
        ASSERT_TRUE(trainer.Initialize(CData::ClassInfo()));
        // Filled in the order of the units, so that it can be compared directly with what the
        // recorder notes.
        std::vector<const GXTexObj*> maps;
        for (Trainer::Lightmap which : {Trainer::DEFAULT_LIGHTMAP, Trainer::SKIN_LIGHTMAP, Trainer::RIM_LIGHTMAP,
                                        Trainer::SKIN_RIM_LIGHTMAP}) {
            const RenderTarget* target = Trainer::GetLightmap(which)->GetRenderTarget();
            ASSERT_NE(nullptr, target);
            ASSERT_NE(nullptr, target->GetTexture()->GetImpl());
            maps.push_back(target->GetTexture()->GetImpl()->GetTexObj());
        }
        // With two equal textures, a swapped pair of units could go unnoticed.
        ASSERT_EQ(4u, std::set<const GXTexObj*>(maps.begin(), maps.end()).size());
        // A unit with nothing bound reports this texture rather than null, so four of them stand
        // for all units being free.
        const GXTexObj* empty = TextureUnit::GetEmptyTexture();
        const std::vector<const GXTexObj*> none(4, empty);
        // Starts from free units, so the textures recorded during the draw must have been bound by
        // Render3d itself.
        for (unsigned stage = 3; stage <= 6; ++stage) TextureUnit::Unbind(stage, nullptr);

        UnitRecorder recorder;
        // Kept so that it can be put back before the block ends, since the recorder is a local
        // object.
        RendererInterface* before = Renderer::activeRenderer;
        Renderer::activeRenderer = &recorder;
        // False asks for the normal pass with lightmaps; the later call with true is the shadow
        // pass.
        trainer.Render3d(false);
        ASSERT_EQ(1u, recorder.draws.size());
        EXPECT_EQ(maps, recorder.draws[0]);
        std::vector<const GXTexObj*> after;
        for (unsigned stage = 3; stage <= 6; ++stage) after.push_back(TextureUnit::GetBound(stage));
        EXPECT_EQ(none, after) << "unbound after the draw";

        // Without lightmaps: the units keep what was bound.
        const std::vector<const GXTexObj*> other = {maps[3], maps[2], maps[1], maps[0]};
        for (unsigned i = 0; i < 4; ++i) TextureUnit::Bind(3 + i, other[i], nullptr);
        trainer.Render3d(true);
        ASSERT_EQ(2u, recorder.draws.size());
        EXPECT_EQ(other, recorder.draws[1]);
        after.clear();
        for (unsigned stage = 3; stage <= 6; ++stage) after.push_back(TextureUnit::GetBound(stage));
        // The check during the draw is not enough: the units must also still be bound once
        // Render3d has returned.
        EXPECT_EQ(other, after);
        // Frees the units before ExitRenderTargets, as they still hold textures of the lightmaps'
        // targets.
        for (unsigned stage = 3; stage <= 6; ++stage) TextureUnit::Unbind(stage, nullptr);
        Renderer::activeRenderer = before;
    }
    Trainer::ExitRenderTargets();
    TextureManager::Instance()->Exit();
}

}  // namespace
