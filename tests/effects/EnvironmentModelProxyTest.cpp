// The environment model store over model images written here: what it tells
// the level, where the batches go, the light it takes, the paths it refuses,
// the handlers each pass queues, and the groups it takes along when it dies.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/core/Random.h"
#include "base/files/FileSystem.h"
#include "base/math/Matrix4Util.h"
#include "base/serialization/CastManager.h"
#include "effects/DirectionalLight.h"
#include "effects/EnvironmentLevel.h"
#include "effects/EnvironmentModelProxy.h"
#include "effects/MaterialCastUtil.h"
#include "engine/models/DefaultGimgBatchTypeHandler.h"
#include "engine/models/GimgBatchTypeHandler.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/models/Model.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/RenderStatesStack.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/Renderer.h"
#include "platform/dvd/DVD.h"
#include "tests/effects/EffectsMarrowFiles.h"
#include "tests/engine/device/QuietRenderer.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/gimgbuild/GimgWriter.h"

namespace {

// Takes the meshes named exactly "m" followed by its index.
class NamedHandler : public GimgBatchTypeHandler {
public:
    explicit NamedHandler(int i) : name("m" + std::to_string(i)) {}
    // The match is on the whole name, so a mesh such as "rock" or "grass_ANIMATE" belongs to none
    // of the named handlers, and the tests find it under the queue's default handler instead.
    bool IsType(GimgMesh* mesh) const override { return name == mesh->name.c_str(); }
    std::string name;
};

// A level that only records what the store tells it. The store's calls land in `water` and
// `vegetation` in call order, so a test can check both the arguments and how often the level was
// told.
class StoreLevel : public EnvironmentLevel {
public:
    void SetWaterRequired(WaterRequirement r) override { water.push_back(r); }
    void InitVegetationCount(const std::vector<String>& names) override { vegetation.push_back(names); }
    void AddCloudMatrix(Matrix4*) override {}
    // An index past the table gives null, the same answer as an entry nobody filled in, so callers
    // have a single "no handler" case to deal with.
    GimgBatchTypeHandler* GetTypeHandler(unsigned i) const override { return i < kTypeHandlerCount ? handlers[i] : nullptr; }
    std::vector<WaterRequirement> water;
    std::vector<std::vector<String>> vegetation;
    // Borrowed pointers: the fixture's `named` owns the handlers. A test may null an entry to play
    // a level that lacks that handler, without unregistering it from the queue.
    GimgBatchTypeHandler* handlers[kTypeHandlerCount] = {};
};

// Notes which type handler the render queue was working on each time an object reached the
// renderer, which turns a store pass into a comparable list of handlers.
class PassRecorder : public QuietRenderer {
public:
    using QuietRenderer::RenderPrimitives;
    void Queue(RenderObject* object) override {
        // The current handler has to be read here, during the call, because it describes the
        // queue's state at this moment and the object itself does not carry it.
        passes.push_back(GimgRenderQueue::Instance()->GetCurrentHandler());
        object->Render(this);
    }
    std::vector<GimgBatchTypeHandler*> passes;
};

// Describes a model image with one material and one model. Each mesh holds a single triangle and a
// single batch, so a handler's entry count can be compared directly with the number of meshes it
// took. `option` is pasted in after the model as it stands; an empty string adds nothing.
std::string Gimg(const std::string& model, const std::vector<std::string>& meshes, const std::string& option) {
    std::string xml = "<gimg><material name=\"M\" shader=\"ColorShader\"/><model name=\"" + model + "\">";
    for (const std::string& m : meshes) {
        xml += "<mesh name=\"" + m + "\"><attribute usage=\"9\" type=\"0\" count=\"3\" values=\"-1 -1 5 1 -1 5 0 1 5\"/>"
               "<batch material=\"M\" triangles=\"0 1 2\"/></mesh>";
    }
    return xml + "</model>" + option + "</gimg>";
}

class EnvironmentModelProxyTest : public ::testing::Test {
protected:
    // The order matters: the disc root is set before the file system starts, and the render engine
    // is started before matrices are pushed on it. Derived fixtures build on this state, so they
    // call this first.
    void SetUp() override {
        disc = tooltest::WorkFolder("store_disc");
        DVDSetRoot(disc.string().c_str());
        FileSystem::Instance()->Init();
        CastManager::Instance()->Init();
        RenderEngine::Instance()->Init();
        RenderEngine::Instance()->PushViewMatrix(Matrix4::IDENTITY);
        RenderEngine::Instance()->PushProjectionMatrix(
            Matrix4Util::CreatePerspectiveProjection(1.5707964f, 1.0f, 1.0f, 100.0f));
        // Kept so that TearDown can put it back: the recorder is a member of the fixture, and a
        // global pointer to it must not outlive the test.
        previous = Renderer::activeRenderer;
        Renderer::activeRenderer = &recorder;
        // Handler i takes the mesh "m<i>" and sits at index i of the level's table, so a mesh's
        // number, its handler and the level's index are the same throughout the tests. The level
        // and the queue both get the raw pointer.
        for (int i = 0; i < 10; ++i) {
            named.push_back(std::make_unique<NamedHandler>(i));
            level.handlers[i] = named.back().get();
            GimgRenderQueue::Instance()->RegisterTypeHandler(named.back().get());
        }
    }
    void TearDown() override {
        // The handlers leave the queue while `named` still owns them. For a test that has already
        // removed one itself, this is a second removal of the same handler.
        for (auto& h : named) GimgRenderQueue::Instance()->RemoveTypeHandler(h.get());
        Renderer::activeRenderer = previous;
        GimgRenderQueue::AtExit();
        // The matrices come off in the reverse order of SetUp, and before the engine that holds
        // their stacks is shut down.
        RenderEngine::Instance()->PopProjectionMatrix();
        RenderEngine::Instance()->PopViewMatrix();
        RenderEngine::Instance()->Exit();
        CastManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        std::filesystem::remove_all(disc);
    }
    void Write(const std::string& relative, const std::string& xml) {
        std::vector<u8> bytes;
        std::string error;
        // A failed ASSERT in a helper returns from the helper only. The test carries on without
        // the file, and its own AddModel check then fails as well.
        ASSERT_TRUE(GimgWriter::Build(xml, &bytes, &error)) << error;
        std::filesystem::create_directories((disc / relative).parent_path());
        tooltest::Spit(disc / relative, std::string(bytes.begin(), bytes.end()));
    }

    std::filesystem::path disc;
    StoreLevel level;
    std::vector<std::unique_ptr<NamedHandler>> named;
    PassRecorder recorder;
    RendererInterface* previous = nullptr;
};

TEST_F(EnvironmentModelProxyTest, AModelImageTellsTheLevelItsVegetationAndItsLight) {
    Write("lv/scene.gimg", Gimg("HillAnimate", {"m0", "grass_ANIMATE", "rock"}, "<option type=\"0\" value=\"0 -2 0\"/>"));
    DirectionalLight light;
    EnvironmentModelProxy store;
    store.Init(&light, &level);
    MaterialCastUtil cast(String("lv/scene.gimg"));
    ASSERT_TRUE(store.AddModel(String("lv/scene.gimg"), cast));
    ASSERT_EQ(level.vegetation.size(), 1u);
    // The model's name comes first, then the mesh's. "Animate" and "ANIMATE" both count, so case
    // does not matter, while "m0" and "rock" are left out.
    EXPECT_EQ(level.vegetation[0], (std::vector<String>{String("HillAnimate"), String("grass_ANIMATE")}));
    EXPECT_EQ(light.direction, Vector3(0, -2, 0));
    // The option's vector (0, -2, 0) is kept at its length of 2 in `direction`; only this second
    // field is scaled to unit length.
    EXPECT_EQ(light.normalizedDirection, Vector3(0, -1, 0));
    GimgRenderQueue* queue = GimgRenderQueue::Instance();
    EXPECT_EQ(queue->GetEntries(named[0].get())->size(), 1u);
    // "grass_ANIMATE" and "rock" match no named handler, which makes two entries here beside the
    // one for "m0".
    EXPECT_EQ(queue->GetEntries(queue->GetDefaultTypeHandler())->size(), 2u);
    // This asks about models from animation files. An "animate" name inside a model image does not
    // count.
    EXPECT_FALSE(store.HoldsAnimatedModels());
}

TEST_F(EnvironmentModelProxyTest, PropsPathsAndMissingFilesAreNotLoaded) {
    Write("lv/Props/a.gimg", Gimg("A", {"m0"}, ""));
    Write("Props/b.gimg", Gimg("B", {"m1"}, ""));
    EnvironmentModelProxy store;
    // A null light is accepted: a store may be set up without one.
    store.Init(nullptr, &level);
    MaterialCastUtil cast(String("lv/x.gimg"));
    EXPECT_FALSE(store.AddModel(String("lv/Props/a.gimg"), cast));
    EXPECT_FALSE(store.AddModel(String("lv/absent.gimg"), cast));
    // A match at the very first character does not count.
    EXPECT_TRUE(store.AddModel(String("Props/b.gimg"), cast));
    EXPECT_EQ(store.GetModelGroups().size(), 1u);
    // Zero entries for "m0" show that the refused file left no batches behind, not merely that
    // AddModel returned false.
    EXPECT_EQ(GimgRenderQueue::Instance()->GetEntries(named[0].get())->size(), 0u);
    EXPECT_EQ(GimgRenderQueue::Instance()->GetEntries(named[1].get())->size(), 1u);
}

TEST_F(EnvironmentModelProxyTest, EachPassQueuesItsHandlersInOrder) {
    Write("lv/all.gimg", Gimg("All", {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"}, ""));
    EnvironmentModelProxy store;
    store.Queue(0);  // before Init: nothing
    EXPECT_TRUE(recorder.passes.empty());
    store.Init(nullptr, &level);
    MaterialCastUtil cast(String("lv/all.gimg"));
    ASSERT_TRUE(store.AddModel(String("lv/all.gimg"), cast));
    // Cleared after loading, so the batch of "m2" is already filed under its handler. Only the
    // level's lookup fails now, and passes 0 and 6 go straight from handler 1 to handler 3.
    level.handlers[2] = nullptr;  // a missing handler is skipped
    // Each pair is a pass and its handlers in queue order. The order is part of the check: pass 1
    // takes 5 before 4. Pass 6 repeats the handlers of pass 0.
    const std::pair<int, std::vector<int>> passes[] = {{0, {0, 1, 3}}, {1, {5, 4}}, {2, {7}}, {3, {6}},
                                                       {4, {8}},       {5, {9}},    {6, {0, 1, 3}}};
    for (const auto& [pass, handlers] : passes) {
        recorder.passes.clear();
        store.Queue(pass);
        std::vector<GimgBatchTypeHandler*> expected;
        for (int h : handlers) expected.push_back(named[size_t(h)].get());
        EXPECT_EQ(recorder.passes, expected) << pass;
    }
}

// The inner scope ends the store's life while the queue lives on, so what remains in the queue
// afterwards is what the store's destructor left there.
TEST_F(EnvironmentModelProxyTest, ItsGroupsLeaveTheQueueWithIt) {
    Write("lv/scene.gimg", Gimg("A", {"m0", "rock"}, ""));
    GimgRenderQueue* queue = GimgRenderQueue::Instance();
    {
        EnvironmentModelProxy store;
        store.Init(nullptr, &level);
        MaterialCastUtil cast(String("lv/scene.gimg"));
        ASSERT_TRUE(store.AddModel(String("lv/scene.gimg"), cast));
        EXPECT_EQ(queue->GetEntries(named[0].get())->size(), 1u);
        // Its handlers may be gone before it dies.
        queue->RemoveTypeHandler(named[0].get());
    }
    EXPECT_EQ(queue->GetEntries(queue->GetDefaultTypeHandler())->size(), 0u);
    // Beyond the empty entry list, queueing the default handler must reach the renderer with
    // nothing, so no object of the dead store is drawn.
    queue->Queue(queue->GetDefaultTypeHandler());
    EXPECT_TRUE(recorder.passes.empty());
}

}  // namespace

// ---- Animation files: the store's own models -------------------------------

namespace {

// Each model over a one-bone skeleton of its own, with one triangle of the
// given material; `extraBone` adds a second bone to the first skeleton.
std::string ModelsXml(const std::vector<std::pair<std::string, std::string>>& models, const std::string& extraBone = "") {
    // Model i gets the skeleton "S<i>" and the mesh "Mesh<i>", so no two models share either. The
    // pair's first string is the model's name and its second the material's; these are the two
    // things the store sorts models by.
    std::string xml = "<marrow>";
    for (const auto& [name, material] : models) xml += "<material name=\"" + material + "\"/>";
    for (size_t i = 0; i < models.size(); ++i) {
        const std::string s = "S" + std::to_string(i), m = "Mesh" + std::to_string(i);
        xml += "<skeleton name=\"" + s + "\"><bone name=\"root\" position=\"0 0 0\"/>";
        // Added after "root", which therefore stays the first bone, the one the mesh is bound to,
        // and is already defined when the extra bone names it as parent.
        if (i == 0) xml += extraBone;
        xml += "</skeleton>" + effectstest::TriangleMesh(m, "root", models[i].second);
        xml += "<model name=\"" + models[i].first + "\" skeleton=\"" + s + "\"><mesh name=\"" + m + "\"/></model>";
    }
    return xml + "</marrow>";
}

// Adds the animation runtime to the fixture, for stores that load their models from an animation
// file rather than a model image.
class OwnModelsTest : public EnvironmentModelProxyTest {
protected:
    void SetUp() override {
        EnvironmentModelProxyTest::SetUp();
        // Comes after the base SetUp because the runtime relies on the file system and the casts
        // that are started there.
        runtime = std::make_unique<effectstest::MarrowRuntime>();
        before = Random::generator;
    }
    void TearDown() override {
        // Tests point the generator at a FixedRandom on their own stack, which is gone by now, so
        // the old one is put back before anything can draw from it.
        Random::generator = before;
        // The casts hold the materials' shader entries: they go first.
        EnvironmentModelProxyTest::TearDown();
        runtime.reset();
    }
    bool Add(EnvironmentModelProxy& store, const std::string& xml, DirectionalLight* light = nullptr) {
        // The file is written as "scene.mrw" while the store is asked for "scene.gimg". With no
        // usable model image at that path, the store turns to the animation file of the same name.
        effectstest::WriteMarrow(disc / "lv/scene.mrw", xml);
        store.Init(light, &level);
        MaterialCastUtil cast(String("lv/scene.gimg"));
        return store.AddModel(String("lv/scene.gimg"), cast);
    }
    std::unique_ptr<effectstest::MarrowRuntime> runtime;
    RandomGenerator* before = nullptr;
};

std::vector<std::string> Names(const std::vector<Model*>& models) {
    std::vector<std::string> names;
    for (const Model* m : models) names.push_back(m->GetName().c_str());
    return names;
}

TEST_F(OwnModelsTest, ModelsJoinTheListTheirNamesPickAndAskForWater) {
    EnvironmentModelProxy store;
    // The names overlap on purpose to show which word wins: "WaterfallAnimate" goes by "animate"
    // and not by water, "OceanSky" by ocean before sky, "SkyGlass" by sky before glass.
    // "glassPane" shows that case is ignored, "Rock" is water through its material "Wtr_d", and
    // "Tree" matches nothing and lands in the general list.
    ASSERT_TRUE(Add(store, ModelsXml({{"WaterfallAnimate", "Tx_a"}, {"OceanSky", "Tx_b"}, {"SkyGlass", "Tx_c"},
                                      {"Rock", "Wtr_d"}, {"CloudBank", "Tx_e"}, {"PoolEdge", "Tx_f"},
                                      {"glassPane", "Tx_g"}, {"Tree", "Tx_h"}})));
    EXPECT_TRUE(store.HoldsAnimatedModels());
    EXPECT_EQ(Names(store.GetAnimatedModels()), (std::vector<std::string>{"WaterfallAnimate"}));
    // The names ask before the shaders; a water shader alone asks for water.
    EXPECT_EQ(Names(store.GetWaterModels()), (std::vector<std::string>{"OceanSky", "Rock"}));
    // Exactly two requests, in model order: "OceanSky" asks for the ocean and "Rock" for plain
    // water. "WaterfallAnimate" asks for nothing despite its name.
    EXPECT_EQ(level.water, (std::vector<WaterRequirement>{WATER_REQUIREMENT_OCEAN, WATER_REQUIREMENT_WATER}));
    EXPECT_EQ(Names(store.GetSkyModels()), (std::vector<std::string>{"SkyGlass"}));
    EXPECT_EQ(Names(store.GetCloudModels()), (std::vector<std::string>{"CloudBank"}));
    EXPECT_EQ(Names(store.GetPoolModels()), (std::vector<std::string>{"PoolEdge"}));
    EXPECT_EQ(Names(store.GetGlassModels()), (std::vector<std::string>{"glassPane"}));
    EXPECT_EQ(Names(store.GetGeneralModels()), (std::vector<std::string>{"Tree"}));
}

TEST_F(OwnModelsTest, ABrokenOrMissingAnimationFileLoadsNothing) {
    EnvironmentModelProxy store;
    store.Init(nullptr, &level);
    MaterialCastUtil cast(String("lv/none.gimg"));
    EXPECT_FALSE(store.AddModel(String("lv/none.gimg"), cast));
    std::filesystem::create_directories(disc / "lv");
    tooltest::Spit(disc / "lv/bad.mrw", "not an animation file");
    // Here the animation file exists but cannot be read as one, unlike the first call, where
    // neither kind of file is there. Both fail alike and leave no models.
    EXPECT_FALSE(store.AddModel(String("lv/bad.gimg"), cast));
    EXPECT_FALSE(store.HoldsAnimatedModels());
}

TEST_F(OwnModelsTest, ALightDirectionBoneSetsTheLight) {
    // The bone's local Z turned a quarter about X points down the world's -Y.
    DirectionalLight light;
    EnvironmentModelProxy store;
    // The orientation is a quaternion in x, y, z, w order: 0.7071068 is the sine and cosine of 45
    // degrees, half the quarter turn. It takes (0, 0, 1) to (0, -2 x 0.7071 x 0.7071, 1 - 2 x 0.5)
    // = (0, -1, 0). The bone's height of 50 plays no part in the direction.
    ASSERT_TRUE(Add(store,
                    ModelsXml({{"Tree", "Tx_a"}},
                              "<bone name=\"sun_lightdirection\" parent=\"root\" position=\"0 50 0\" "
                              "orientation=\"0.7071068 0 0 0.7071068\"/>"),
                    &light));
    EXPECT_NEAR(light.direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(light.direction.y, -1.0f, 1e-5f);
    EXPECT_NEAR(light.direction.z, 0.0f, 1e-5f);
    EXPECT_NEAR(light.normalizedDirection.y, -1.0f, 1e-5f);
}

// What each own model was queued under: its name, the blend mode, fog, and
// the world matrix's (0, 1) element.
class StateRecorder : public QuietRenderer {
public:
    using QuietRenderer::RenderPrimitives;
    // The object is not rendered, only noted. The states and the world matrix are read during the
    // call because the store sets them around each model and takes them back afterwards.
    void Queue(RenderObject* object) override {
        if (dynamic_cast<Model*>(object) == nullptr) return;  // the handlers' batches
        const auto& states = RenderStatesCacheBase::states;
        seen.push_back(std::string(object->GetName().c_str()) + " blend " +
                       std::to_string(states[s32(RenderState::BlendMode)].value) + " fog " +
                       std::to_string(states[s32(RenderState::Fog)].value));
        // Row 0, column 1 adds a share of y to x, so a model leans sideways in proportion to
        // height; zero means it stands still.
        shear.push_back(RenderEngine::Instance()->GetWorldMatrix()(0, 1));
    }
    std::vector<std::string> seen;
    std::vector<float> shear;
};

TEST_F(OwnModelsTest, EachPassQueuesItsOwnModelsUnderItsStatesAndRestoresThem) {
    EnvironmentModelProxy store;
    // One model for each list the store keeps, so a pass that queued the wrong list would show a
    // wrong name.
    ASSERT_TRUE(Add(store, ModelsXml({{"GrassAnimate", "Tx_a"}, {"Sky", "Tx_b"}, {"Cloud", "Tx_c"},
                                      {"Lake_water", "Tx_d"}, {"Glass", "Tx_e"}, {"Pool", "Tx_f"}, {"Rock", "Tx_g"}})));
    StateRecorder states;
    Renderer::activeRenderer = &states;
    effectstest::FixedRandom fixed({0.5f});
    Random::generator = &fixed;
    const s32 depth = RenderStatesStack::GetDepth();
    // Sky, cloud and glass are queued with blend mode 1, the others with 0. Passes 5 and 6 queue
    // no models of the store's own, although both queue type handlers; pass 6 shares those of pass
    // 0 but not its models.
    const std::pair<int, std::vector<std::string>> passes[] = {
        {0, {"GrassAnimate blend 0 fog 0", "Rock blend 0 fog 0"}},
        {1, {"Sky blend 1 fog 0", "Cloud blend 1 fog 0"}},
        {2, {"Lake_water blend 0 fog 0"}},
        {3, {"Glass blend 1 fog 0"}},
        {4, {"Pool blend 0 fog 0"}},
        {5, {}},
        {6, {}}};
    for (const auto& [pass, expected] : passes) {
        // Only the names are cleared between passes. `shear` keeps growing, so its first two
        // entries are still those of "GrassAnimate" and "Rock" from pass 0.
        states.seen.clear();
        store.Queue(pass);
        EXPECT_EQ(states.seen, expected) << pass;
        EXPECT_EQ(RenderStatesStack::GetDepth(), depth) << pass;
    }
    // The sway: 0.025 x sin(0.025 x 0.5 + phase 0) in (0, 1) of the animated model's matrix only.
    ASSERT_GE(states.shear.size(), 2u);
    // With every draw 0.5 and no update yet, this is 0.025 x sin(0.0125), about 0.00031, hence the
    // tight tolerance.
    EXPECT_NEAR(states.shear[0], 0.025f * std::sin(0.0125f), 1e-7f);
    EXPECT_EQ(states.shear[1], 0.0f);
    EXPECT_EQ(RenderEngine::Instance()->GetWorldMatrix(), Matrix4::IDENTITY);
}

// The level's update: each frame's phase step is dt plus 0.15 x a random
// draw, and the next queue sways the "animate" model by the grown phase.
TEST_F(OwnModelsTest, UpdateAdvancesTheSwayOfAnimateModelsFrameByFrame) {
    EnvironmentModelProxy store;
    ASSERT_TRUE(Add(store, ModelsXml({{"GrassAnimate", "Tx_a"}, {"Rock", "Tx_b"}})));
    effectstest::FixedRandom fixed({0.5f});
    Random::generator = &fixed;
    // One phase for two models: only the animated one has a phase, and it starts at zero.
    ASSERT_EQ(store.GetAnimationPhases(), std::vector<float>{0.0f});
    store.Update(0.1f);
    store.Update(0.1f);
    ASSERT_EQ(1u, store.GetAnimationPhases().size());
    // Each update adds 0.1 + 0.15 x 0.5 = 0.175, so two make 0.35.
    EXPECT_NEAR(store.GetAnimationPhases()[0], 2 * (0.1f + 0.15f * 0.5f), 1e-6f);  // 0.35
    StateRecorder states;
    Renderer::activeRenderer = &states;
    store.Queue(0);
    ASSERT_EQ(2u, states.shear.size());
    // The sine's argument is 0.0125 + 0.35 = 0.3625, which gives a lean of about 0.00887. The
    // 0.0125 is drawn at queue time and is not part of the stored phase.
    EXPECT_NEAR(states.shear[0], 0.025f * std::sin(0.025f * 0.5f + 0.35f), 1e-6f);
    EXPECT_EQ(states.shear[1], 0.0f);
    // A store of model images has no models of its own: nothing moves.
    EnvironmentModelProxy images;
    images.Update(0.1f);
    EXPECT_TRUE(images.GetAnimationPhases().empty());
}

TEST_F(OwnModelsTest, ModelImagesQueueNoOwnModels) {
    Write("lv/scene.gimg", Gimg("A", {"m0"}, ""));
    EnvironmentModelProxy store;
    store.Init(nullptr, &level);
    MaterialCastUtil cast(String("lv/scene.gimg"));
    ASSERT_TRUE(store.AddModel(String("lv/scene.gimg"), cast));
    StateRecorder states;
    Renderer::activeRenderer = &states;
    // The recorder drops whatever is not a Model, so batches queued through the handlers do not
    // show; an empty list means no own models in these passes.
    for (int pass = 0; pass <= 5; ++pass) store.Queue(pass);
    EXPECT_TRUE(states.seen.empty());
}

TEST_F(OwnModelsTest, AModelImageWithoutModelsGivesWayToTheAnimationFile) {
    // A valid image that holds a material but no model. Add then puts "scene.mrw" beside it, so
    // both files exist and the store has to choose.
    Write("lv/scene.gimg", "<gimg><material name=\"M\" shader=\"ColorShader\"/></gimg>");
    EnvironmentModelProxy store;
    ASSERT_TRUE(Add(store, ModelsXml({{"Tree", "Tx_a"}})));
    EXPECT_TRUE(store.GetModelGroups().empty());
    // The level must not hear of vegetation from an image that was passed over.
    EXPECT_TRUE(level.vegetation.empty());
    EXPECT_EQ(Names(store.GetGeneralModels()), (std::vector<std::string>{"Tree"}));
}

TEST_F(OwnModelsTest, ModelsWithoutMeshesAreSkipped) {
    std::string xml = ModelsXml({{"Tree", "Tx_a"}});
    // "Bare" is put just before the closing tag and borrows the skeleton "S0", so the missing mesh
    // is all that sets it apart from "Tree". Its name matches no list, so if it were not skipped
    // it would turn up among the general models.
    xml.insert(xml.rfind("</marrow>"), "<model name=\"Bare\" skeleton=\"S0\"/>");
    EnvironmentModelProxy store;
    ASSERT_TRUE(Add(store, xml));
    EXPECT_EQ(Names(store.GetGeneralModels()), (std::vector<std::string>{"Tree"}));
}

}  // namespace
