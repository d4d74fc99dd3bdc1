// The environment level on test discs made here: which model files it takes,
// the caustic frames, the water branch and its controller, the cloud turn,
// the level file's settings, and what Exit and a second level leave.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/core/FatalError.h"
#include "base/core/Random.h"
#include "base/files/DataArchiveWriter.h"
#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/GameShortcuts.h"
#include "base/math/Matrix4Util.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "effects/AmbientCube.h"
#include "effects/CausticShader.h"
#include "effects/CloudSettings.h"
#include "effects/DirectionalLight.h"
#include "effects/FogParameters.h"
#include "effects/PostProcessParameters.h"
#include "effects/ScatteringParameters.h"
#include "engine/camera/FreeFlyController.h"
#include "engine/device/RenderState.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/models/DefaultGimgBatchTypeHandler.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/models/Model.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/Renderer.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tests/effects/EffectsMarrowFiles.h"
#include "tests/engine/device/QuietRenderer.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/gimgbuild/GimgWriter.h"
#include "workout/level/TestLevel.h"
#include "workout/scene/GeneralGameElement.h"

namespace {

// Records which handler the queue draws, pass by pass (a pass with nothing
// visible is never handed over).
class PassRecorder : public QuietRenderer {
public:
    using QuietRenderer::RenderPrimitives;
    // Notes the queue's current handler, then renders the object at once through this same
    // renderer, so its draws reach RenderPrimitives before Queue returns. Objects other than the
    // render queue are rendered but leave no entry in passes.
    void Queue(RenderObject* object) override {
        if (object == GimgRenderQueue::Instance()) passes.push_back(GimgRenderQueue::Instance()->GetCurrentHandler());
        object->Render(this);
    }
    // Samples the fog colour during the draw, because a state pushed for a frame can be popped
    // again before Render returns to the test. The using line above keeps the base class's other
    // overloads visible beside this override.
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const CommandBufferDrawCall&) override {
        ++draws;
        fogColor = RenderStatesCacheBase::states[s32(RenderState::FogColor)].value;
    }
    // Handlers in the order they were drawn, for comparison with the level's GetTypeHandler(i). It
    // grows across frames until a test clears it.
    std::vector<GimgBatchTypeHandler*> passes;
    // Counts across frames as well; tests that render more than once set it back to 0 or allow for
    // the sum.
    int draws = 0;
    s32 fogColor = 0;  // as the last draw saw it
};

// At namespace scope because the fatal handler is a plain function and cannot capture a test's
// locals. The test that uses it clears it first.
std::vector<std::string> fatalMessages;
// Returns to the caller, so code after a fatal error goes on running; the test with two live
// levels depends on that.
void RecordFatal(const char* message) { fatalMessages.push_back(message); }

// One triangle mesh in front of a camera at the origin looking along +z.
std::string MeshXml(const std::string& name, float z) {
    // The triangle is (-1, -1, z), (1, -1, z), (0, 1, z), flat and facing along the z axis. A
    // negative z puts it behind the camera.
    const std::string zs = std::to_string(z);
    return "<mesh name=\"" + name + "\"><attribute usage=\"9\" type=\"0\" count=\"3\" values=\"-1 -1 " + zs +
           " 1 -1 " + zs + " 0 1 " + zs + "\"/><batch material=\"M\" triangles=\"0 1 2\"/></mesh>";
}

// Builds one model that holds a mesh per name, all sharing a single material.
std::string GimgXml(const std::vector<std::string>& meshNames) {
    std::string xml = "<gimg><material name=\"M\" shader=\"ColorShader\"/><model name=\"Level\">";
    float z = 5.0f;
    // z is raised before it is used: the first mesh lies at 6, the second at 7 and so on, all in
    // front of the camera. With no names the model is empty.
    for (const std::string& name : meshNames) xml += MeshXml(name, z += 1.0f);
    return xml + "</model></gimg>";
}

// Gives each test an empty disc folder and brings up the file system, casts, textures and render
// engine over it, with the recorder as active renderer. A test writes its level's files first and
// then calls Init on a level, which finds them by the level's name.
class TestLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        disc = tooltest::WorkFolder("level_disc");
        DVDSetRoot(disc.string().c_str());
        FileSystem* files = FileSystem::Instance();
        files->Init();
        GameShortcuts::SetAll(files);
        // Has to lead to the folder that Level() writes to, wii/Environments on the test disc.
        files->SetShortcut("[WO_ENV]", "[PFP]/Environments");
        CastManager::Instance()->Init();
        TextureManager::Instance()->Init();
        RenderEngine::Instance()->Init();
        // An identity view puts the camera at the origin, which the depths given to MeshXml count
        // on.
        RenderEngine::Instance()->PushViewMatrix(Matrix4::IDENTITY);
        RenderEngine::Instance()->PushProjectionMatrix(
            Matrix4Util::CreatePerspectiveProjection(1.5707964f, 1.0f, 1.0f, 100.0f));
        // The recorder is a member of the fixture, so the former renderer is kept and put back in
        // TearDown before the recorder is destroyed.
        previous = Renderer::activeRenderer;
        Renderer::activeRenderer = &recorder;
    }
    // Undoes SetUp from the end backwards. The render queue is dropped as well, so handlers or
    // entries do not carry over to the next test, and the disc folder is deleted last, once the
    // file system has let go of it.
    void TearDown() override {
        Renderer::activeRenderer = previous;
        GimgRenderQueue::AtExit();
        RenderEngine::Instance()->PopProjectionMatrix();
        RenderEngine::Instance()->PopViewMatrix();
        RenderEngine::Instance()->Exit();
        TextureManager::Instance()->Exit();
        CastManager::Instance()->Exit();
        FileSystem::Instance()->RemoveShortcut("[WO_ENV]");
        FileSystem::Instance()->Exit();
        std::filesystem::remove_all(disc);
    }
    std::filesystem::path Level(const std::string& name) { return disc / "wii" / "Environments" / name; }
    // Can be called more than once for the same level, with another file name, to give it several
    // model files. A failed ASSERT leaves this helper but not the calling test, which then carries
    // on without the file.
    void WriteGimg(const std::string& level, const std::string& file, const std::vector<std::string>& meshes) {
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(GimgWriter::Build(GimgXml(meshes), &bytes, &error)) << error;
        std::filesystem::create_directories(Level(level));
        tooltest::Spit(Level(level) / file, std::string(bytes.begin(), bytes.end()));
    }
    // Writes a file whose content is no valid picture or animation. It serves tests in which the
    // presence of the name in the folder is what counts.
    void Touch(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        tooltest::Spit(path, "not a picture");
    }

    std::filesystem::path disc;
    PassRecorder recorder;
    RendererInterface* previous = nullptr;
};

// The .mrw lies in the same folder as the .gimg and is passed over. The three meshes show the
// filtering that Init does: ground goes to the default handler, the others to sky and pool.
TEST_F(TestLevelTest, ModelImagesWinOverAnimationFilesAndGoToTheHandlers) {
    WriteGimg("lv_gimg", "scene.gimg", {"ground", "sky_dome", "pool_basin"});
    Touch(Level("lv_gimg") / "ignored.mrw");
    TestLevel level;
    level.Init(String("lv_gimg"));
    ASSERT_EQ(level.GetModelStore().GetModelGroups().size(), 1u);
    EXPECT_EQ(level.GetModelStore().GetModelGroups()[0]->models.size(), 1u);
    EXPECT_EQ(level.GetCloudMatrices().size(), 1u);  // the sky dome
    // A shortcut that is not set decodes to itself, so getting the same text back shows that Init
    // left neither of these two behind.
    EXPECT_EQ(FileSystem::Instance()->DecodePath(String("[TEXPATH]")), String("[TEXPATH]"));
    EXPECT_EQ(FileSystem::Instance()->DecodePath(String("[MAT_CAST_P]")), String("[MAT_CAST_P]"));
    level.Render();
    // The scene's passes (default, sky) then the pool; no water in this level.
    EXPECT_EQ(recorder.passes, (std::vector<GimgBatchTypeHandler*>{level.GetTypeHandler(0), level.GetTypeHandler(5),
                                                                    level.GetTypeHandler(8)}));
    // One draw for each mesh, since MeshXml gives a mesh a single batch.
    EXPECT_EQ(recorder.draws, 3);
    EXPECT_EQ(level.GetWaterNormalTexture(), nullptr);
    EXPECT_EQ(level.GetWaterReflectionTexture(), nullptr);
    EXPECT_NE(level.GetGlassFresnelTexture(), nullptr);  // the missing texture stands in
    level.Exit();
}

TEST_F(TestLevelTest, AnimationFilesAreTakenWhenThereIsNoModelImage) {
    // The content is not animation data. The file's name is enough to make Init go on, where a
    // folder without model files makes it stop.
    Touch(Level("lv_mrw") / "scene.mrw");
    TestLevel level;
    level.Init(String("lv_mrw"));
    // Past the listing: the store was set up and the textures asked for.
    EXPECT_TRUE(level.GetModelStore().IsInitialised());
    EXPECT_NE(level.GetGlassFresnelTexture(), nullptr);
    level.Exit();
}

// A level made from an animation file of our writer: its update runs the
// store's own models, and the "animate" model's sway phase grows by dt plus
// 0.15 x a random draw each frame (0.5 here: 0.175 a frame of 0.1 s).
TEST_F(TestLevelTest, AnAnimationFileLevelSwaysItsAnimateModels) {
    // Shaders come up first, then the material assembly, then Marrow; the end of the test takes
    // them down in the opposite order. The description registry is emptied beforehand, so that an
    // earlier test's entries do not mix with the new ones.
    ShaderManager::Instance()->Init();
    MaterialDescriptionRegistry::Instance()->Exit();
    MaterialShaderAssembly::Init();
    Marrow::Init();
    MarrowUtil::Init();
    std::string xml = "<marrow><material name=\"Tx_a\"/><material name=\"Tx_b\"/>";
    // The first name has "Animate" at its end and with a capital, so the match is neither on the
    // start of the name nor case-sensitive. Rock is the counterpart that must stay out of the
    // animated list.
    const char* const names[] = {"GrassAnimate", "Rock"};
    // Gives each model its own skeleton, mesh and material: S0, Mesh0 and Tx_a for GrassAnimate,
    // S1, Mesh1 and Tx_b for Rock.
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        xml += "<skeleton name=\"S" + n + "\"><bone name=\"root\" position=\"0 0 0\"/></skeleton>" +
               effectstest::TriangleMesh("Mesh" + n, "root", i == 0 ? "Tx_a" : "Tx_b") + "<model name=\"" +
               names[i] + "\" skeleton=\"S" + n + "\"><mesh name=\"Mesh" + n + "\"/></model>";
    }
    effectstest::WriteMarrow(Level("lv_sway") / "scene.mrw", xml + "</marrow>");
    RandomGenerator* before = Random::generator;
    effectstest::FixedRandom fixed({0.5f});
    // Replaces the global generator until the level is gone; fixed is a local and must not stay
    // installed after the test.
    Random::generator = &fixed;
    {
        // The inner scope destroys the level before the generator is restored and Marrow and the
        // shaders are shut down.
        TestLevel level;
        level.Init(String("lv_sway"));
        const EnvironmentModelProxy& store = level.GetModelStore();
        ASSERT_TRUE(store.HoldsAnimatedModels());
        ASSERT_EQ(1u, store.GetAnimatedModels().size());
        EXPECT_STREQ("GrassAnimate", store.GetAnimatedModels()[0]->GetName().c_str());
        // One phase for the one animated model, starting at 0, so Rock has no entry here either.
        ASSERT_EQ(std::vector<float>{0.0f}, store.GetAnimationPhases());
        level.Update(0.1f);
        EXPECT_NEAR(0.175f, store.GetAnimationPhases()[0], 1e-6f);
        level.Update(0.1f);
        // The phase builds up from frame to frame: 0.175 + 0.1 + 0.15 x 0.5 = 0.35.
        EXPECT_NEAR(0.35f, store.GetAnimationPhases()[0], 1e-6f);
        level.Exit();
    }
    Random::generator = before;
    MarrowUtil::Exit();
    Marrow::Exit();
    MaterialShaderAssembly::Exit();
    MaterialDescriptionRegistry::Instance()->Exit();
    ShaderManager::Instance()->Exit();
}

// The caustic picture is there on purpose: frame 0 staying null shows that Init stops before it
// loads textures. The shared light and cloud settings exist all the same, so they are made ahead
// of that stop.
TEST_F(TestLevelTest, WithoutModelFilesInitStopsAndRenderDrawsNothing) {
    std::filesystem::create_directories(Level("lv_empty") / "Textures" / "caustic");
    Touch(Level("lv_empty") / "Textures" / "caustic" / "caustic00.tga");
    TestLevel level;
    level.Init(String("lv_empty"));
    EXPECT_FALSE(level.GetModelStore().IsInitialised());
    EXPECT_EQ(level.GetGlassFresnelTexture(), nullptr);
    EXPECT_EQ(level.GetCausticTexture(0), nullptr);
    EXPECT_TRUE(level.GetProps().empty());
    // The shared objects exist with their defaults.
    ASSERT_NE(DirectionalLight::Get(), nullptr);
    // The default direction has a squared length of 0.45 and an x of -0.5, so the normalized x is
    // about -0.745.
    EXPECT_NEAR(DirectionalLight::Get()->normalizedDirection.x, -0.5f / std::sqrt(0.45f), 1e-6f);
    EXPECT_FLOAT_EQ(CloudSettings::GetSettings()->speed, 0.01f);
    // Update and Render have to cope with a level whose store was not set up.
    level.Update(1.0f / 60.0f);
    level.Render();
    EXPECT_TRUE(recorder.passes.empty());
    level.Exit();
}

// The level's archive lists one prop file three times and once more in
// capitals, beside a second prop: each file makes one prop with its models
// (before: 5 props, the flag's model made four times).
TEST_F(TestLevelTest, APropFileListedAgainMakesOneProp) {
    // Same order as in the sway test: the props are animation files too and need the shaders,
    // materials and Marrow running before Init.
    ShaderManager::Instance()->Init();
    MaterialDescriptionRegistry::Instance()->Exit();
    MaterialShaderAssembly::Init();
    Marrow::Init();
    MarrowUtil::Init();
    DataArchiveWriter writer;
    std::vector<u8> scene;
    std::string error;
    ASSERT_TRUE(GimgWriter::Build(GimgXml({"ground"}), &scene, &error)) << error;
    // The scene goes into the archive as well, and no loose level folder is written, so everything
    // Init finds for this level comes from the archive.
    writer.AddMember("wii/Environments/lv_dup/scene.gimg", scene, false);
    const std::string prop = "<marrow><material name=\"Tx\"/><skeleton name=\"S\"><bone name=\"root\"/></skeleton>" +
                             effectstest::TriangleMesh("Cloth", "root", "Tx") +
                             "<model name=\"Flag\" skeleton=\"S\"><mesh name=\"Cloth\"/></model></marrow>";
    // Built as a loose file just to obtain its bytes. It lies at the disc's root, outside the
    // level's folder, so it is not itself one of the props.
    const std::filesystem::path built = disc / "prop.mrw";
    effectstest::WriteMarrow(built, prop);
    const std::string text = tooltest::Slurp(built);
    // Five members with the same bytes but two different names once case is ignored, flag and
    // pole; hence the two props expected below.
    for (const char* name : {"flag.mrw", "flag.mrw", "flag.mrw", "FLAG.MRW", "pole.mrw"}) {
        writer.AddMember(std::string("wii/Environments/lv_dup/props/") + name, std::vector<u8>(text.begin(), text.end()),
                         false);
    }
    std::vector<u8> archive;
    ASSERT_TRUE(writer.Build(archive));
    std::filesystem::create_directories(disc / "datafiles");
    // The archive bears the level's name, the same one that is passed to Init.
    tooltest::Spit(disc / "datafiles" / "lv_dup.dat", std::string(archive.begin(), archive.end()));

    DataFileSystem::Instance()->Init();
    FileSystem::Instance()->AddFileDevice(new DataFileDevice(), 1);  // the archives, as the game mounts them
    {
        TestLevel level;
        level.Init(String("lv_dup"));
        size_t models = 0;
        // Counts models over all props. The file holds one model, so two props must give 2; a
        // higher sum would mean a prop had loaded its file more than once.
        for (const GeneralGameElement* element : level.GetProps()) {
            ASSERT_NE(element->GetModel(), nullptr);
            models += element->GetModel()->GetModels().size();
        }
        EXPECT_EQ(level.GetProps().size(), 2u);
        EXPECT_EQ(models, 2u);
        level.Exit();
    }
    // The archives are closed after the scope above has destroyed the level that read from them.
    DataFileSystem::Instance()->Exit();
    MarrowUtil::Exit();
    Marrow::Exit();
    MaterialShaderAssembly::Exit();
    MaterialDescriptionRegistry::Instance()->Exit();
    ShaderManager::Instance()->Exit();
}

TEST_F(TestLevelTest, CausticFramesLoadWhereTheyExistAndLeaveGaps) {
    WriteGimg("lv_caustic", "scene.gimg", {"ground"});
    // Frame 4 is left out and frame 5 kept, to show that a gap does not end the loading.
    for (int i : {0, 1, 2, 3, 5}) {
        char name[32];
        std::snprintf(name, sizeof name, "caustic%02d.tga", i);
        Touch(Level("lv_caustic") / "Textures" / "caustic" / name);
    }
    TestLevel level;
    level.Init(String("lv_caustic"));
    // Walks every slot, so frames past 5 are checked to be null as well. The shader's slot must
    // hold the same pointer as the level's, null included.
    for (unsigned i = 0; i < TestLevel::kCausticFrames; ++i) {
        const bool present = i <= 3 || i == 5;
        EXPECT_EQ(level.GetCausticTexture(i) != nullptr, present) << i;
        EXPECT_EQ(CausticShader::GetCausticTexture(i), level.GetCausticTexture(i)) << i;
    }
    level.Exit();
    // The shader's slots are static and outlive the level, so Exit has to clear them or they would
    // refer to textures of a level that is gone.
    EXPECT_EQ(CausticShader::GetCausticTexture(0), nullptr);
}

// The same level is rendered twice, without and with a controller. Without one the water pass is
// left out although the water textures are loaded; with one it comes last, after the pool.
TEST_F(TestLevelTest, WaterIsDrawnOnlyWithACameraController) {
    WriteGimg("lv_water", "scene.gimg", {"ground", "water_surface", "pool"});
    TestLevel level;
    level.Init(String("lv_water"));
    // The requirement comes from the water_surface mesh: the water handler reports it while Init
    // filters the models.
    EXPECT_EQ(level.GetWaterRequirement(), WATER_REQUIREMENT_WATER);
    EXPECT_NE(level.GetWaterNormalTexture(), nullptr);
    EXPECT_NE(level.GetWaterReflectionTexture(), nullptr);
    EXPECT_NE(level.GetWaterFresnelTexture(), nullptr);
    level.Render();
    EXPECT_EQ(recorder.passes, (std::vector<GimgBatchTypeHandler*>{level.GetTypeHandler(0), level.GetTypeHandler(8)}));
    // Cleared so that the next comparison sees the second frame alone.
    recorder.passes.clear();
    FreeFlyController controller;
    level.SetCameraController(&controller);
    level.Render();
    EXPECT_EQ(recorder.passes, (std::vector<GimgBatchTypeHandler*>{level.GetTypeHandler(0), level.GetTypeHandler(8),
                                                                    level.GetTypeHandler(7)}));
    level.Exit();
}

TEST_F(TestLevelTest, CloudsTurnAndTheAngleWrapsOnce) {
    WriteGimg("lv_sky", "scene.gimg", {"sky", "clouds"});
    TestLevel level;
    level.Init(String("lv_sky"));
    ASSERT_EQ(level.GetCloudMatrices().size(), 2u);
    // Set after Init, which creates the settings object. At speed 1 the angle equals the seconds
    // passed.
    CloudSettings::GetSettings()->speed = 1.0f;
    level.Update(6.2f);
    EXPECT_FLOAT_EQ(level.GetCloudAngle(), 6.2f);
    level.Update(0.2f);
    // 6.2 + 0.2 = 6.4 > 2 pi: one subtraction.
    EXPECT_NEAR(level.GetCloudAngle(), 6.4f - 6.2831855f, 1e-5f);
    const float a = level.GetCloudAngle();
    for (Matrix4* m : level.GetCloudMatrices()) {
        // A turn about y through the origin.
        EXPECT_NEAR((*m)(0, 0), std::cos(a), 1e-5f);
        EXPECT_NEAR((*m)(2, 2), std::cos(a), 1e-5f);
        // Compared without its sign, so the test does not fix which way the clouds turn.
        EXPECT_NEAR(std::fabs((*m)(0, 2)), std::sin(a), 1e-5f);
        EXPECT_NEAR((*m)(1, 1), 1.0f, 1e-6f);
        // A turn about the origin adds no translation, so the matrix's x offset stays 0.
        EXPECT_NEAR((*m)(0, 3), 0.0f, 1e-6f);
    }
    level.Exit();
}

TEST_F(TestLevelTest, ASkyPanelTurnedIntoViewIsDrawn) {
    // Stored behind the camera: culled unturned, in front after half a turn.
    std::vector<u8> bytes;
    std::string error;
    // Calls MeshXml directly, since GimgXml can only place meshes in front of the camera.
    ASSERT_TRUE(GimgWriter::Build("<gimg><material name=\"M\" shader=\"ColorShader\"/><model name=\"Level\">" +
                                      MeshXml("sky", -6.0f) + "</model></gimg>",
                                  &bytes, &error))
        << error;
    std::filesystem::create_directories(Level("lv_turn"));
    tooltest::Spit(Level("lv_turn") / "scene.gimg", std::string(bytes.begin(), bytes.end()));
    TestLevel level;
    level.Init(String("lv_turn"));
    ASSERT_EQ(level.GetCloudMatrices().size(), 1u);
    level.Render();
    // The panel is culled at its stored place, which makes the single draw below the result of the
    // turn alone.
    EXPECT_EQ(recorder.draws, 0);
    // Half a turn per second for one second takes z = -6 to +6. Culling has to use the turned
    // matrix: tested against the stored position, the panel would stay hidden.
    CloudSettings::GetSettings()->speed = 3.1415927f;
    level.Update(1.0f);
    level.Render();
    EXPECT_EQ(recorder.draws, 1);
    level.Exit();
}

// The settings file is named after the level, level_lv_fog.xml. Its cast "Level" has one member
// for each shared object it fills, and the value ids such as "Fog start" pick the fields.
TEST_F(TestLevelTest, TheLevelFileFillsTheSharedObjects) {
    WriteGimg("lv_fog", "scene.gimg", {"ground"});
    tooltest::Spit(Level("lv_fog") / "level_lv_fog.xml",
                   "<Casts><Section id=\"Cast\"><Section id=\"Cast_0\">"
                   "<V id=\"Name\" val=\"Level\"/><V id=\"CastType\" val=\"0\"/><Section id=\"Cast\">"
                   "<Section id=\"Member_0\"><V id=\"Name\" val=\"FogParameters\"/><V id=\"Type\" val=\"FogParameters\"/>"
                   "<V id=\"MemberType\" val=\"0\"/><Section id=\"Object\"><V id=\"Fog enabled\" val=\"1\"/>"
                   "<V id=\"Fog start\" val=\"12.5\"/><V id=\"Fog end\" val=\"80\"/></Section></Section>"
                   "<Section id=\"Member_1\"><V id=\"Name\" val=\"CloudSettings\"/><V id=\"Type\" val=\"CloudSettings\"/>"
                   "<V id=\"MemberType\" val=\"0\"/><Section id=\"Object\"><V id=\"Cloud animation speed\" val=\"0.5\"/>"
                   "</Section></Section></Section></Section></Section></Casts>");
    TestLevel level;
    level.Init(String("lv_fog"));
    ASSERT_NE(FogParameters::Get(), nullptr);
    EXPECT_TRUE(FogParameters::Get()->enabled);
    EXPECT_FLOAT_EQ(FogParameters::Get()->start, 12.5f);
    EXPECT_FLOAT_EQ(FogParameters::Get()->end, 80.0f);
    // Differs from the default of 0.01, so the value must have come from the file.
    EXPECT_FLOAT_EQ(CloudSettings::GetSettings()->speed, 0.5f);
    level.Exit();
}

// Fog ranges and a cloud speed that are no numbers read as 0: no fog range,
// and the clouds' angle stays a number.
TEST_F(TestLevelTest, NonFiniteFogAndCloudValuesReadAsZero) {
    // The three texts go into the level file as they stand; the floats are what must be read back
    // from them.
    struct row {
        const char* start;
        const char* end;
        const char* speed;
        float startRead, endRead, speedRead;
    };
    // The bad values appear in different fields from row to row, beside good ones that must
    // survive: in the first row the end stays 80 while the start becomes 0. The last row is all
    // finite and shows that ordinary numbers pass unchanged.
    const row rows[] = {
        {"nan", "80", "inf", 0.0f, 80.0f, 0.0f},
        {"12.5", "-inf", "nan", 12.5f, 0.0f, 0.0f},
        {"inf", "nan", "-inf", 0.0f, 0.0f, 0.0f},
        {"1", "2", "0.5", 1.0f, 2.0f, 0.5f},
    };
    WriteGimg("lv_nanfog", "scene.gimg", {"ground"});
    // The model file is written once, while the settings file is overwritten for each row and read
    // by a new level.
    for (const row& r : rows) {
        tooltest::Spit(Level("lv_nanfog") / "level_lv_nanfog.xml",
                       std::string("<Casts><Section id=\"Cast\"><Section id=\"Cast_0\">"
                                   "<V id=\"Name\" val=\"Level\"/><V id=\"CastType\" val=\"0\"/><Section id=\"Cast\">"
                                   "<Section id=\"Member_0\"><V id=\"Name\" val=\"FogParameters\"/>"
                                   "<V id=\"Type\" val=\"FogParameters\"/><V id=\"MemberType\" val=\"0\"/>"
                                   "<Section id=\"Object\"><V id=\"Fog enabled\" val=\"1\"/><V id=\"Fog start\" val=\"") +
                           r.start + "\"/><V id=\"Fog end\" val=\"" + r.end +
                           "\"/></Section></Section><Section id=\"Member_1\"><V id=\"Name\" val=\"CloudSettings\"/>"
                           "<V id=\"Type\" val=\"CloudSettings\"/><V id=\"MemberType\" val=\"0\"/><Section id=\"Object\">"
                           "<V id=\"Cloud animation speed\" val=\"" +
                           r.speed + "\"/></Section></Section></Section></Section></Section></Casts>");
        TestLevel level;
        level.Init(String("lv_nanfog"));
        ASSERT_NE(FogParameters::Get(), nullptr);
        EXPECT_EQ(FogParameters::Get()->start, r.startRead) << r.start;
        EXPECT_EQ(FogParameters::Get()->end, r.endRead) << r.end;
        EXPECT_EQ(CloudSettings::GetSettings()->speed, r.speedRead) << r.speed;
        level.Update(1.0f);
        // One second at the speed read gives an angle equal to that speed: 0.5 in the last row and
        // 0 in the others.
        EXPECT_FLOAT_EQ(level.GetCloudAngle(), r.speedRead) << r.speed;
        // Set by hand past the reading: the angle still stays a number.
        CloudSettings::GetSettings()->speed = std::numeric_limits<float>::infinity();
        // With an infinite speed the update must leave the angle where it was, so the expected
        // value is the same as before the call.
        level.Update(1.0f);
        EXPECT_FLOAT_EQ(level.GetCloudAngle(), r.speedRead) << r.speed;
        level.Exit();
    }
}

// The fog colour's bytes, worked by hand: each channel clamped to 0..1 (a
// NaN to 0), times 255, rounded half away from zero.
TEST_F(TestLevelTest, TheFogColourIsPushedAsRoundedBytes) {
    WriteGimg("lv_fogcolour", "scene.gimg", {"ground"});
    TestLevel level;
    level.Init(String("lv_fogcolour"));
    ASSERT_NE(FogParameters::Get(), nullptr);
    // The bytes are packed with red highest and alpha lowest: (0.5, 0.25, 1, 0) gives 80, 40, FF,
    // 00 in hex.
    struct Case {
        Color colour;
        u32 bytes;
    };
    const Case cases[] = {
        {Color(0.5f, 0.25f, 1.0f, 0.0f), 0x8040FF00u},           // 127.5 up, 63.75 up
        {Color(-1.0f, 2.0f, std::nanf(""), 0.002f), 0x00FF0001u},  // clamped, NaN, 0.51 up
        {Color(0.001f, 0.998f, 0.9980392f, 1.0f), 0x00FEFFFFu},    // 0.255 down, 254.49 down, 254.5 up
    };
    for (const Case& c : cases) {
        // Changed on the shared object after Init, so Render has to read the colour anew for each
        // frame.
        FogParameters::Get()->color = c.colour;
        recorder.draws = 0;
        level.Render();
        // Needed before the colour is compared: without a draw, fogColor would still hold the
        // previous case's value.
        ASSERT_EQ(recorder.draws, 1);
        // The state is stored as a signed number, and 0x8040FF00 would be negative there, so it is
        // compared as unsigned.
        EXPECT_EQ(u32(recorder.fogColor), c.bytes) << std::hex << c.bytes;
    }
    level.Exit();
}

TEST_F(TestLevelTest, ExitLeavesNoHandlerAndNoSharedObject) {
    WriteGimg("lv_exit", "scene.gimg", {"ground", "sky", "animate_grass"});
    // The second round starts a new level after the first one's Exit and fails if Exit left
    // something that hinders another Init.
    for (int round = 0; round < 2; ++round) {
        TestLevel level;
        level.Init(String("lv_exit"));
        // The level's nine handlers and the default one.
        EXPECT_EQ(GimgRenderQueue::Instance()->GetPriorityOrder().size(), 10u);
        EXPECT_EQ(TestLevel::GetLiveLevel(), &level);
        level.Update(0.1f);
        level.Render();
        level.Exit();
        // The default handler goes too, so the shared queue is empty after Exit until something
        // registers again.
        EXPECT_TRUE(GimgRenderQueue::Instance()->GetPriorityOrder().empty());
        for (unsigned i = 0; i < EnvironmentLevel::kTypeHandlerCount; ++i) EXPECT_EQ(level.GetTypeHandler(i), nullptr);
        EXPECT_EQ(TestLevel::GetLiveLevel(), nullptr);
        EXPECT_EQ(DirectionalLight::Get(), nullptr);
        EXPECT_EQ(FogParameters::Get(), nullptr);
        EXPECT_EQ(CloudSettings::GetSettings(), nullptr);
        EXPECT_EQ(AmbientCube::Get(), nullptr);
        EXPECT_EQ(ScatteringParameters::Get(), nullptr);
        EXPECT_EQ(PostProcessParameters::Get(), nullptr);
        // Exit also removes the level's cast from the cast tree, so a later level can enter one
        // under the same name.
        EXPECT_EQ(CastManager::Instance()->GetCastTree()->GetCast(String("Level")), nullptr);
        // Drawing after Exit draws nothing; the store dies after the handlers.
        level.Render();
    }
}

// Exit frees the model groups: a level initialised again on the same object
// holds and draws one load's groups, not every earlier load's as well.
TEST_F(TestLevelTest, InitAgainAfterExitHoldsOneLoadsGroups) {
    // Two model files in one level folder make two groups, which hold three meshes in all.
    WriteGimg("lv_again", "scene.gimg", {"ground", "sky"});
    WriteGimg("lv_again", "trees.gimg", {"animate_tree"});
    TestLevel level;
    for (int round = 0; round < 3; ++round) {
        level.Init(String("lv_again"));
        EXPECT_EQ(level.GetModelStore().GetModelGroups().size(), 2u) << round;
        // One sky mesh, so one matrix in every round. More would mean the list still held pointers
        // into groups that Exit has freed.
        EXPECT_EQ(level.GetCloudMatrices().size(), 1u) << round;
        recorder.draws = 0;
        level.Render();
        // One draw for each of ground, sky and animate_tree; groups left from earlier rounds would
        // raise the count.
        EXPECT_EQ(recorder.draws, 3) << round;
        level.Exit();
        EXPECT_TRUE(level.GetModelStore().GetModelGroups().empty()) << round;
        EXPECT_FALSE(level.GetModelStore().IsInitialised()) << round;
    }
}

TEST_F(TestLevelTest, ASecondLiveLevelIsFatal) {
    WriteGimg("lv_one", "scene.gimg", {"ground"});
    TestLevel first;
    first.Init(String("lv_one"));
    // The recording handler lets the second Init return, so that its effects on the first level
    // can be examined.
    FatalError::Handler before = FatalError::SetFatalErrorHandler(&RecordFatal);
    fatalMessages.clear();
    {
        TestLevel second;
        second.Init(String("lv_one"));
        // Exit on the refused level must not take down the handlers and shared objects, which
        // belong to the first.
        second.Exit();
    }
    // Restored after the inner scope, so a fatal error raised by the second level's Exit or
    // destructor would be counted too; exactly one is expected.
    FatalError::SetFatalErrorHandler(before);
    EXPECT_EQ(fatalMessages.size(), 1u);
    // The first level is untouched.
    EXPECT_EQ(TestLevel::GetLiveLevel(), &first);
    EXPECT_NE(DirectionalLight::Get(), nullptr);
    // Still ten: the second level neither added its own handlers nor removed the first one's.
    EXPECT_EQ(GimgRenderQueue::Instance()->GetPriorityOrder().size(), 10u);
    first.Exit();
}

}  // namespace
