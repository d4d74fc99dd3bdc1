// The level's props (general game elements over an animation file made
// here), the particle-system element's settings both ways, the effects
// manager's list, and the names both register under.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/core/GenericFactory.h"
#include "base/core/Random.h"
#include "base/math/Quaternion.h"
#include "base/serialization/Serializer.h"
#include "effects/FastParticleSystem.h"
#include "effects/MaterialCastUtil.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"
#include "engine/elements/GameElementBinBase.h"
#include "engine/device/RendererInterface.h"
#include "engine/render/Renderer.h"
#include "platform/dvd/DVD.h"
#include "tests/workout/level/LevelTestSupport.h"
#include "tests/workout/trainer/TrainerTestSupport.h"
#include "workout/scene/FxManager.h"
#include "workout/scene/GeParticleSystem.h"
#include "workout/scene/GeneralGameElement.h"

namespace {

// Models over one-bone skeletons and the given animations (name, seconds);
// each animation has a track group for the first `animated` models only (all
// of them when negative), the others are static.
std::string PropXml(int models, const std::vector<std::pair<std::string, float>>& animations, int animated = -1) {
    if (animated < 0) animated = models;
    std::string xml = "<marrow>";
    for (int m = 0; m < models; ++m) {
        // Each model gets a skeleton of its own, so S0 goes with Flag0 and S1 with Flag1, and no
        // two models share a pole bone.
        const std::string s = "S" + std::to_string(m);
        xml += "<skeleton name=\"" + s + "\"><bone name=\"pole\" position=\"0 0 0\"/></skeleton>";
        xml += "<model name=\"Flag" + std::to_string(m) + "\" skeleton=\"" + s + "\"/>";
    }
    for (const auto& [name, seconds] : animations) {
        // std::to_string gives six decimals, so 1.0f becomes "1.000000". The same text serves as
        // the duration and as the time of the last key, which keeps the track's end exactly on the
        // animation's end.
        const std::string d = std::to_string(seconds);
        xml += "<animation name=\"" + name + "\" duration=\"" + d + "\" timestep=\"0.1\">";
        for (int m = 0; m < animated; ++m) {
            // The group's name repeats the model's name, and nothing else in this XML ties an
            // animation to a model. With two models and animated = 1, only Flag0 gets a group and
            // Flag1 stays static.
            xml += "<group name=\"Flag" + std::to_string(m) + "\"><track bone=\"pole\"><key time=\"0\" position=\"0 0 0\"/>"
                   "<key time=\"" + d + "\" position=\"0 1 0\"/></track></group>";
        }
        xml += "</animation>";
    }
    return xml + "</marrow>";
}

// Gives each test a working folder as the disc root, a running file system over it and the random
// generator to return to. TearDown undoes these in reverse, and the folder goes last, after the
// file system has shut down.
class GeneralGameElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        disc = tooltest::WorkFolder("prop_disc");
        DVDSetRoot(disc.string().c_str());
        FileSystem::Instance()->Init();
        files = std::make_unique<trainertest::GameFiles>();
        before = Random::generator;
    }
    void TearDown() override {
        // A test that installs a FixedRandom keeps it as a local of its body, so it no longer
        // exists here. The global pointer has to go back to the saved generator before anything
        // draws from it again.
        Random::generator = before;
        files.reset();
        FileSystem::Instance()->Exit();
        std::filesystem::remove_all(disc);
    }
    // Loads a prop by its file name below /props, which is the props folder under the disc root.
    // The caller owns the result, and the tests hold it in a unique_ptr. The cast helper gets the
    // same path whatever the file is, and lives only for the call.
    GeneralGameElement* Load(const std::string& file) {
        MaterialCastUtil castUtil(String("/props/x.mrw"));
        return GeneralGameElement::Create(String(("/props/" + file).c_str()), castUtil);
    }

    std::filesystem::path disc;
    std::unique_ptr<trainertest::GameFiles> files;
    RandomGenerator* before = nullptr;
};

TEST_F(GeneralGameElementTest, TwoModelsChooseTheirAnimationsApart) {
    trainertest::Build(disc, "props/flags.mrw", PropXml(2, {{"wave", 1.0f}, {"flap", 1.0f}}));
    // One draw for each model: 0.0 has to lead to the first of the two animations and 0.6 to the
    // second. If both models shared one draw, the last check would fail. The generator is declared
    // before the prop, so it outlives it.
    leveltest::FixedRandom fixed({0.0f, 0.6f});
    Random::generator = &fixed;
    std::unique_ptr<GeneralGameElement> prop(Load("flags.mrw"));
    const GeneralGameElement::GameModel* model = prop->GetModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetModels().size(), 2u);
    ASSERT_EQ(model->GetAnimations().size(), 2u);
    ASSERT_NE(model->GetControls()[0], nullptr);
    ASSERT_NE(model->GetControls()[1], nullptr);
    EXPECT_EQ(model->GetControls()[0]->GetAnimation().GetItem(), model->GetAnimations()[0].GetItem());
    EXPECT_EQ(model->GetControls()[1]->GetAnimation().GetItem(), model->GetAnimations()[1].GetItem());
}

TEST_F(GeneralGameElementTest, AnAnimationThatRanOutIsStartedAgain) {
    trainertest::Build(disc, "props/one.mrw", PropXml(1, {{"wave", 1.0f}}));
    std::unique_ptr<GeneralGameElement> prop(Load("one.mrw"));
    const GeneralGameElement::GameModel* model = prop->GetModel();
    ASSERT_EQ(model->GetModels().size(), 1u);
    // Three steps of 0.25 s bring the clock to 0.75 s, still inside the 1 s animation, so nothing
    // has been restarted yet.
    for (int frame = 0; frame < 3; ++frame) prop->Update(0.25f);
    EXPECT_NEAR(model->GetControls()[0]->GetLocalClock(), 0.75f, 1e-4f);
    prop->Update(0.5f);  // past the end: stopped and started anew
    // The step above leads to 0.75 + 0.5 = 1.25 s, past the end. The restart may put a new control
    // in the slot, so the slot is read afresh through the model each time and no control pointer
    // is kept across Update.
    ASSERT_NE(model->GetControls()[0], nullptr);
    EXPECT_LT(model->GetControls()[0]->GetLocalClock(), 1.0f);
    EXPECT_EQ(model->GetControls()[0]->GetAnimation().GetItem(), model->GetAnimations()[0].GetItem());
    // Only the new control plays on the model.
    EXPECT_EQ(model->GetModels()[0]->GetFirstControl(), model->GetControls()[0]);
    // The controls on a model form a chain. An old control left attached would show up either as
    // the first one or behind the new one, so both ends are checked.
    EXPECT_EQ(model->GetControls()[0]->GetNext(), nullptr);
}

// The second model is static: no animation of the file has a track group for
// it. It gets no control and stands still, so nothing is started again on
// every frame (nor logged); the first model plays and loops as usual.
TEST_F(GeneralGameElementTest, AStaticModelBesideAnAnimatedOneIsNotRestartedEveryFrame) {
    trainertest::Build(disc, "props/half.mrw", PropXml(2, {{"wave", 1.0f}}, 1));
    leveltest::FixedRandom fixed({0.0f});
    Random::generator = &fixed;
    // The capture starts before loading, so a message written while the controls are first chosen
    // counts as well as one from a later frame.
    testing::internal::CaptureStderr();
    std::unique_ptr<GeneralGameElement> prop(Load("half.mrw"));
    const GeneralGameElement::GameModel* model = prop->GetModel();
    ASSERT_EQ(model->GetModels().size(), 2u);
    ASSERT_NE(model->GetControls()[0], nullptr);
    EXPECT_EQ(model->GetControls()[1], nullptr);
    EXPECT_EQ(model->GetModels()[1]->GetFirstControl(), nullptr);
    // Loading draws numbers too, so the count so far is taken as the base and only draws made
    // during the frames are compared.
    const size_t drawsAtLoad = fixed.next;
    for (int frame = 0; frame < 10; ++frame) prop->Update(0.25f);  // 2.5 s: the first model loops twice
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("no track group"), std::string::npos) << log;
    EXPECT_EQ(model->GetControls()[1], nullptr);
    EXPECT_EQ(model->GetModels()[1]->GetFirstControl(), nullptr);
    // Four steps of 0.25 s fill the 1 s animation, so restarts fall on frames 4 and 8. Frames 9
    // and 10 then leave the clock at 0.5 s. Any attempt to choose an animation for the static
    // model would add to the draws.
    EXPECT_EQ(fixed.next - drawsAtLoad, 2u);  // two restarts, both of the first model
    ASSERT_NE(model->GetControls()[0], nullptr);
    EXPECT_NEAR(model->GetControls()[0]->GetLocalClock(), 0.5f, 1e-4f);
}

TEST_F(GeneralGameElementTest, APropWithoutAnimationsPlaysNothing) {
    trainertest::Build(disc, "props/still.mrw", PropXml(2, {}));
    std::unique_ptr<GeneralGameElement> prop(Load("still.mrw"));
    const GeneralGameElement::GameModel* model = prop->GetModel();
    ASSERT_EQ(model->GetModels().size(), 2u);
    // The list of controls is as long as the list of models, with null for a model that plays
    // nothing. Code that walks it has to test each entry, as Update must do in the next step.
    EXPECT_EQ(model->GetControls(), (std::vector<AnimationControl*>{nullptr, nullptr}));
    prop->Update(0.5f);
    prop->Render(nullptr);
}

TEST_F(GeneralGameElementTest, AFileThatDoesNotLoadGivesNoModels) {
    std::filesystem::create_directories(disc / "props");
    tooltest::Spit(disc / "props/broken.mrw", "not an animation file");
    // One file exists but cannot be parsed, the other does not exist. Both give an element whose
    // model object is there but empty, unlike a clone, whose GetModel is null.
    for (const char* file : {"broken.mrw", "absent.mrw"}) {
        std::unique_ptr<GeneralGameElement> prop(Load(file));
        ASSERT_NE(prop->GetModel(), nullptr);
        EXPECT_TRUE(prop->GetModel()->GetModels().empty()) << file;
        prop->Update(0.1f);
        prop->Render(nullptr);
    }
}

TEST_F(GeneralGameElementTest, ACloneHasNoModelAndBothDieCleanly) {
    trainertest::Build(disc, "props/one.mrw", PropXml(1, {{"wave", 1.0f}}));
    std::unique_ptr<GeneralGameElement> prop(Load("one.mrw"));
    prop->SetName(String("flag"));
    // Despite its name, this is a fresh element that the factory makes from the registered name.
    // The copy of the prop is made by the Clone call below.
    std::unique_ptr<GameElement> clone(
        GenericFactory<GameElement, String>::Instance()->Create(String("GeneralGameElement"), true));
    ASSERT_NE(clone, nullptr);
    std::unique_ptr<GeneralGameElement> copy(static_cast<GeneralGameElement*>(
        FactoryRegister<GameElement, GeneralGameElement>::Clone(prop.get())));
    // Cloning carries the name over but not the model, so code that gets a clone must expect
    // GetModel to be null. Update has to accept that as well.
    EXPECT_EQ(copy->GetName(), String("flag"));
    EXPECT_EQ(copy->GetModel(), nullptr);
    copy->Update(0.1f);
    // The copy dies first on purpose: if it had shared the prop's model, the prop's next Update
    // would run on freed memory.
    copy.reset();
    prop->Update(0.1f);  // the original still has its model
    EXPECT_EQ(prop->GetModel()->GetModels().size(), 1u);
}

// A derived class: the bin takes only the exact class.
class SpecialElement : public GeneralGameElement {};

// Each class is registered under its plain name in the object and element factories, and under
// "GameElementBin" plus that name in the bin factory. A bin is therefore found from the class name
// alone, for example GameElementBinGeParticleSystem.
TEST(SceneElementNamesTest, FactoriesAndBinsTakeExactlyTheirClass) {
    auto* objects = GenericFactory<Object, String>::Instance();
    auto* elements = GenericFactory<GameElement, String>::Instance();
    auto* bins = GenericFactory<GameElementBinBase, String>::Instance();
    for (const char* name : {"GeneralGameElement", "GeParticleSystem"}) {
        std::unique_ptr<Object> object(objects->Create(String(name), false));
        EXPECT_NE(object, nullptr) << name;
        std::unique_ptr<GameElement> element(elements->Create(String(name), false));
        ASSERT_NE(element, nullptr) << name;
        std::unique_ptr<GameElementBinBase> bin(bins->Create(String("GameElementBin") + String(name), false));
        ASSERT_NE(bin, nullptr) << name;
        EXPECT_TRUE(bin->MatchesType(element.get()));
        // The bin only refers to the element, which stays owned by its unique_ptr. It is taken out
        // again below, so the bin is empty by the time both are destroyed.
        bin->Add(element.get());
        EXPECT_TRUE(bin->Contains(element.get()));
        bin->Update(0.1f);
        bin->Render(nullptr);
        bin->Remove(element.get());
        EXPECT_FALSE(bin->Contains(element.get()));
    }
    std::unique_ptr<GameElementBinBase> bin(bins->Create(String("GameElementBinGeneralGameElement"), false));
    SpecialElement special;
    GeParticleSystem particles;
    // SpecialElement is a GeneralGameElement by inheritance, so a test such as dynamic_cast would
    // accept it. The bin has to compare the exact type to refuse it.
    EXPECT_FALSE(bin->MatchesType(&special));
    EXPECT_FALSE(bin->MatchesType(&particles));
}

// Values by section path and name, written by the element and read back.
class MapSerializer : public Serializer {
public:
    explicit MapSerializer(Direction d) : Serializer(d, 0) {}
    // The path holds the open sections, each followed by a slash, and is empty at the top level.
    // The emitter inside "particle system" thus gets the key "particle system/emitter".
    void SectionBegin(const char* name) override { path += std::string(name) + "/"; }
    bool SectionEnd() override {
        // Cuts the last section off. The search starts at size - 2 to skip the closing slash:
        // "a/b/" finds the slash at index 1 and keeps "a/", while "a/" finds none and becomes
        // empty. Section names must not contain a slash themselves.
        path.erase(path.rfind('/', path.size() - 2) == std::string::npos ? 0 : path.rfind('/', path.size() - 2) + 1);
        return true;
    }
    // Both directions go through here, and the overloads of Text and Parse choose the format by
    // type. When writing, a value stored twice under one key keeps the later text.
    template <class T>
    bool Value(const char* name, T* data) {
        const std::string key = path + name;
        if (!IsReading()) {
            values[key] = Text(*data);
            return true;
        }
        auto it = values.find(key);
        // A missing key reports false and leaves the caller's value as it was, so a default set
        // beforehand survives.
        if (it == values.end()) return false;
        Parse(it->second, *data);
        return true;
    }
    static std::string Text(bool v) { return v ? "1" : "0"; }
    static std::string Text(int v) { return std::to_string(v); }
    // Six decimals are kept, so what is read back can differ slightly from what was written.
    // Checks on values that are not short decimals need a tolerance.
    static std::string Text(float v) { return std::to_string(v); }
    static std::string Text(const String& v) { return v.c_str(); }
    static std::string Text(const Vector3& v) { return Text(v.x) + " " + Text(v.y) + " " + Text(v.z); }
    // The order is w, x, y, z, and the matching Parse has to read the same order or the rotation
    // would come back wrong.
    static std::string Text(const Quaternion& q) { return Text(q.w) + " " + Text(q.x) + " " + Text(q.y) + " " + Text(q.z); }
    static std::string Text(const Color& c) { return Text(c.r) + " " + Text(c.g) + " " + Text(c.b) + " " + Text(c.a); }
    static void Parse(const std::string& s, bool& v) { v = s == "1"; }
    static void Parse(const std::string& s, int& v) { v = std::stoi(s); }
    static void Parse(const std::string& s, float& v) { v = std::stof(s); }
    static void Parse(const std::string& s, String& v) { v = String(s.c_str()); }
    static void Parse(const std::string& s, Vector3& v) { std::sscanf(s.c_str(), "%f %f %f", &v.x, &v.y, &v.z); }
    static void Parse(const std::string& s, Quaternion& q) { std::sscanf(s.c_str(), "%f %f %f %f", &q.w, &q.x, &q.y, &q.z); }
    static void Parse(const std::string& s, Color& c) { std::sscanf(s.c_str(), "%f %f %f %f", &c.r, &c.g, &c.b, &c.a); }

    // Types without a Text and Parse pair answer false and store nothing. An element that starts
    // to serialise one of them needs the pair added here, or its value is lost in the round trip.
    bool Update(const char*, char*&, unsigned long*) override { return false; }
    bool Update(const char* n, bool* d) override { return Value(n, d); }
    bool Update(const char*, unsigned char*) override { return false; }
    bool Update(const char*, signed char*) override { return false; }
    bool Update(const char*, unsigned short*) override { return false; }
    bool Update(const char*, short*) override { return false; }
    bool Update(const char*, unsigned int*) override { return false; }
    bool Update(const char* n, int* d) override { return Value(n, d); }
    bool Update(const char* n, float* d) override { return Value(n, d); }
    bool Update(const char* n, String* d) override { return Value(n, d); }
    bool Update(const char*, Vector2*) override { return false; }
    bool Update(const char* n, Vector3* d) override { return Value(n, d); }
    bool Update(const char*, Vector4*) override { return false; }
    bool Update(const char*, IVector2*) override { return false; }
    bool Update(const char*, IVector3*) override { return false; }
    bool Update(const char*, IVector4*) override { return false; }
    bool Update(const char* n, Quaternion* d) override { return Value(n, d); }
    bool Update(const char* n, Color* d) override { return Value(n, d); }
    bool Update(const char*, FRect*) override { return false; }
    bool Update(const char*, IRect*) override { return false; }
    unsigned int ContainerBegin(unsigned int count) override { return count; }
    void ContainerEnd() override {}

    std::string path;
    std::map<std::string, std::string> values;
};

TEST(GeParticleSystemTest, SerializingRebuildsThePlacementAtUnitScaleBothWays) {
    GeParticleSystem element;
    element.transformation.SetTranslation(Vector3(1, 2, 3));
    element.transformation.SetRotation(Quaternion(Vector3::Y_AXIS, 0.5f));
    // A scale other than 1 is set on purpose, so that the check after writing can tell a reset
    // scale from one that was never touched.
    element.transformation.SetScale(Vector3(4, 4, 4));
    element.rotateWithGameElement = true;
    element.GetParticleSystem()->emitter = 42.0f;
    MapSerializer out(Serializer::FROM_OBJECT);
    element.Serialize(&out);
    EXPECT_EQ(out.values.at("particle system/emitter"), "42.000000");
    EXPECT_EQ(out.values.at("rotate with gameelement"), "1");
    EXPECT_EQ(out.values.at("Position"), "1.000000 2.000000 3.000000");
    // Writing: the scale becomes 1, the flags are left alone, no owner is set.
    EXPECT_EQ(element.transformation.GetScale(), Vector3(1, 1, 1));
    EXPECT_EQ(element.transformation.GetTranslation(), Vector3(1, 2, 3));
    // 24 is 8 + 16. Both bits stay clear although rotateWithGameElement is true, because only
    // reading carries the setting over into the flags.
    EXPECT_EQ(element.GetParticleSystem()->flags & 24, 0);
    EXPECT_EQ(element.GetParticleSystem()->owner, nullptr);

    GeParticleSystem read;
    read.transformation.SetScale(Vector3(2, 2, 2));
    MapSerializer in(Serializer::TO_OBJECT);
    in.values = out.values;
    read.Serialize(&in);
    EXPECT_TRUE(read.rotateWithGameElement);
    EXPECT_FLOAT_EQ(read.GetParticleSystem()->emitter, 42.0f);
    EXPECT_EQ(read.transformation.GetScale(), Vector3(1, 1, 1));
    EXPECT_EQ(read.transformation.GetTranslation(), Vector3(1, 2, 3));
    // A turn of 0.5 about y has sin(0.25) = 0.2474040 as its y part. The map holds it as
    // "0.247404", which is off by about 4e-8 and well within the tolerance.
    EXPECT_NEAR(read.transformation.GetRotation().y, std::sin(0.25f), 1e-6f);
    // Reading: bits 8 and 16 follow the setting, the element owns the system.
    EXPECT_EQ(read.GetParticleSystem()->flags & 24, 24);
    EXPECT_EQ(read.GetParticleSystem()->owner, &read);
    EXPECT_EQ(read.GetParticleSystem()->flags & 7, 6);  // the others untouched

    // The same element is read a second time with the setting off, so bits 8 and 16 have to be
    // cleared and not just left unset. The low three bits stay at 6 through both reads.
    in.values["rotate with gameelement"] = "0";
    read.Serialize(&in);
    EXPECT_EQ(read.GetParticleSystem()->flags & 24, 0);
    EXPECT_EQ(read.GetParticleSystem()->flags & 7, 6);
}

// Counts what reaches the renderer.
class CountingRenderer : public RendererInterface {
public:
    // Renders the object at once instead of keeping it until Submit, so both counts are final as
    // soon as the caller's Queue returns.
    void Queue(RenderObject* object) override {
        ++queued;
        object->Render(this);
    }
    void Submit() override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const BufferDrawCall&) override { ++draws; }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const DrawCall&) override { ++draws; }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedBufferDrawCall&) override { ++draws; }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedDrawCall&) override { ++draws; }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const CommandBufferDrawCall&) override { ++draws; }
    int queued = 0;
    int draws = 0;
};

TEST(GeParticleSystemTest, UpdateMovesTheEmitterAndAnEmptySystemIsNotDrawn) {
    GeParticleSystem element;
    element.transformation.SetTranslation(Vector3(5, 6, 7));
    element.Update(1.0f / 60.0f);
    EXPECT_EQ(element.GetParticleSystem()->GetPosition(), Vector3(5, 6, 7));
    CountingRenderer renderer;
    RendererInterface* previous = Renderer::activeRenderer;
    // The active renderer is a global and this one is a local of the test, so the previous one is
    // put back right after the call.
    Renderer::activeRenderer = &renderer;
    element.Queue();
    Renderer::activeRenderer = previous;
    // The element does hand its object to the renderer. The second count shows that rendering it,
    // with no particles alive, issues no draw call.
    EXPECT_EQ(renderer.queued, 1);
    EXPECT_EQ(renderer.draws, 0);
}

TEST(FxManagerTest, ElementsAreKnownWhileTheyLiveAndClonesJoinWithTheirOwnSystem) {
    FxManager* fx = FxManager::Instance();
    // The manager is shared by the whole process, so the sizes and positions below are counted
    // from what it already held.
    const size_t before = fx->GetParticleSystems().size();
    auto* a = static_cast<GeParticleSystem*>(
        GenericFactory<GameElement, String>::Instance()->Create(String("GeParticleSystem"), true));
    GeParticleSystem* b = new GeParticleSystem();
    // Elements join the list on construction, whether the factory, a plain new or Clone makes
    // them, and they stand in the order they were made.
    EXPECT_TRUE(fx->Contains(a));
    EXPECT_TRUE(fx->Contains(b));
    auto* clone = static_cast<GeParticleSystem*>(FactoryRegister<GameElement, GeParticleSystem>::Clone(a));
    EXPECT_TRUE(fx->Contains(clone));
    EXPECT_NE(clone->GetParticleSystem(), a->GetParticleSystem());
    std::vector<GeParticleSystem*> order = fx->GetParticleSystems();
    ASSERT_EQ(order.size(), before + 3);
    EXPECT_EQ(order[before], a);
    EXPECT_EQ(order[before + 1], b);
    EXPECT_EQ(order[before + 2], clone);
    delete a;
    // The element is gone and its pointer is now just an address to look for; it must not be
    // dereferenced.
    EXPECT_FALSE(fx->Contains(a));
    EXPECT_TRUE(fx->Contains(clone));
    clone->Update(0.1f);  // its own system lives on
    delete clone;
    delete b;
    EXPECT_EQ(fx->GetParticleSystems().size(), before);
}

}  // namespace
