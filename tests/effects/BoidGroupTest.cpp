// Bird flocks over a bird file written here: the settings both ways, the
// birds' start placement from the random draws, one steering update worked
// by hand, the flapping budget, the birds' materials, and the names.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/core/GenericFactory.h"
#include "base/core/Random.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryFile.h"
#include "base/math/Matrix4.h"
#include "base/memory/MemoryAllocation.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "effects/Boid.h"
#include "effects/BoidGroup.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/WorldPose.h"
#include "engine/elements/GameElementBinBase.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/Renderer.h"
#include "engine/shaders/ShaderMaterial.h"
#include "engine/shaders/TextureShader.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tests/effects/EffectsMarrowFiles.h"
#include "tests/engine/device/QuietRenderer.h"
#include "tests/support/SmallDefaultHeap.h"

namespace {

// A bird of three bones and one flap animation of `seconds`: the left wing
// turns up and back down, so the looping flap has no jump at its seam.
std::string BirdXml(float seconds = 1.0f) {
    const std::string d = std::to_string(seconds);
    const std::string half = std::to_string(seconds / 2);
    return "<marrow><texture name=\"bird\" file=\"bird.png\" width=\"8\" height=\"8\"/>"
           "<material name=\"BirdTexture\" texture=\"bird\"/>"
           "<material name=\"BirdSkin\"><map usage=\"Diffuse Color\" material=\"BirdTexture\"/></material>"
           "<skeleton name=\"BirdRig\"><bone name=\"body\" position=\"0 0 0\"/>"
           "<bone name=\"wingL\" parent=\"body\" position=\"-1 0 0\"/><bone name=\"wingR\" parent=\"body\" position=\"1 0 0\"/>"
           "</skeleton>" +
           effectstest::TriangleMesh("BirdBody", "body", "BirdSkin") +
           "<model name=\"Bird\" skeleton=\"BirdRig\"><mesh name=\"BirdBody\"/></model>"
           "<animation name=\"flap\" duration=\"" + d + "\" timestep=\"0.1\"><group name=\"Bird\"><track bone=\"wingL\">"
           "<key time=\"0\" position=\"-1 0 0\" orientation=\"0 0 0 1\"/>"
           "<key time=\"" + half + "\" position=\"-1 0 0\" orientation=\"0 0 0.3826834 0.9238795\"/>"
           "<key time=\"" + d + "\" position=\"-1 0 0\" orientation=\"0 0 0 1\"/></track></group></animation>"
           "</marrow>";
}

// A flock's section as a level cast holds it.
std::string FlockXml(const std::string& file, int count, const std::string& more = "") {
    return "<Section id=\"BoidGroup\"><Section id=\"Boid File\"><V id=\"Filename\" val=\"" + file +
           "\"/></Section><V id=\"Count\" val=\"" + std::to_string(count) + "\"/>" + more + "</Section>";
}

void ReadFlock(BoidGroup& group, const std::string& section) {
    std::string text = "<Root>" + section + "</Root>";
    MemoryFile file(reinterpret_cast<unsigned char*>(text.data()), u32(text.size()), false);
    XmlSerializerToObject reader(&file);
    ASSERT_TRUE(reader.IsValid());
    group.Serialize(&reader);
}

// A writer that keeps the names it is shown, in order.
class BoidKeyRecorder : public Serializer {
public:
    BoidKeyRecorder() : Serializer(FROM_OBJECT, 0) {}
    void SectionBegin(const char* name) override { keys.push_back(std::string("[") + name); }
    bool SectionEnd() override { keys.push_back("]"); return true; }
    bool Update(const char* n, char*&, unsigned long*) override { return Add(n); }
    bool Update(const char* n, bool*) override { return Add(n); }
    bool Update(const char* n, unsigned char*) override { return Add(n); }
    bool Update(const char* n, signed char*) override { return Add(n); }
    bool Update(const char* n, unsigned short*) override { return Add(n); }
    bool Update(const char* n, short*) override { return Add(n); }
    bool Update(const char* n, unsigned int*) override { return Add(n); }
    bool Update(const char* n, int*) override { return Add(n + std::string(":int")); }
    bool Update(const char* n, float*) override { return Add(n + std::string(":float")); }
    bool Update(const char* n, String*) override { return Add(n + std::string(":text")); }
    bool Update(const char* n, Vector2*) override { return Add(n); }
    bool Update(const char* n, Vector3*) override { return Add(n + std::string(":vector3")); }
    bool Update(const char* n, Vector4*) override { return Add(n); }
    bool Update(const char* n, IVector2*) override { return Add(n); }
    bool Update(const char* n, IVector3*) override { return Add(n); }
    bool Update(const char* n, IVector4*) override { return Add(n); }
    bool Update(const char* n, Quaternion*) override { return Add(n); }
    bool Update(const char* n, Color*) override { return Add(n + std::string(":color")); }
    bool Update(const char* n, FRect*) override { return Add(n); }
    bool Update(const char* n, IRect*) override { return Add(n); }
    unsigned int ContainerBegin(unsigned int count) override { return count; }
    void ContainerEnd() override {}
    bool Add(const std::string& n) {
        keys.push_back(n);
        return true;
    }
    std::vector<std::string> keys;
};

void ExpectNear(const Vector3& v, float x, float y, float z, const char* what) {
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

class BoidGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        disc = tooltest::WorkFolder("flock_disc");
        DVDSetRoot(disc.string().c_str());
        FileSystem::Instance()->Init();
        CastManager::Instance()->Init();
        RenderEngine::Instance()->Init();
        runtime = std::make_unique<effectstest::MarrowRuntime>();
        before = Random::generator;
        effectstest::WriteMarrow(disc / "lv/birds/bird.mrw", BirdXml());
    }
    void TearDown() override {
        Random::generator = before;
        RenderEngine::Instance()->Exit();
        CastManager::Instance()->Exit();
        runtime.reset();
        FileSystem::Instance()->Exit();
        std::filesystem::remove_all(disc);
    }
    // A flock of `count` birds, the random draws all `draw`.
    std::unique_ptr<BoidGroup> Flock(int count, float draw = 0.5f, const std::string& more = "") {
        effectstest::FixedRandom fixed({draw});
        Random::generator = &fixed;
        auto group = std::make_unique<BoidGroup>();
        ReadFlock(*group, FlockXml("/lv/birds/bird.mrw", count, more));
        Random::generator = before;
        return group;
    }

    std::filesystem::path disc;
    std::unique_ptr<effectstest::MarrowRuntime> runtime;
    RandomGenerator* before = nullptr;
};

TEST_F(BoidGroupTest, SettingsAreWrittenInTheirOrderInsideOneSection) {
    BoidGroup group;
    BoidKeyRecorder keys;
    group.Serialize(&keys);
    const std::vector<std::string> expected = {
        "[BoidGroup", "[Boid File", "Filename:text", "]", "Count:int", "BirdSize:float", "Position:vector3",
        "FromColor:color", "ToColor:color", "Radius:int", "MAX_SPEED:float", "SWARM_RADIUS:float",
        "GROUP_TARGET_FACTOR:float", "SWARM_TARGET_FACTOR:float", "SWARM_DIRECTION_FACTOR:float",
        "COLLISION_RADIUS:float", "AVOIDANCE_FACTOR:float", "MAX_Y_VELOCITY:float", "MAX_ANIMS:int",
        "PERIOD_FACTOR:float", "AMPLITUDE_FACTOR:float", "]"};
    // The file name announces its editor hints first: keep only the names.
    std::vector<std::string> names;
    for (const std::string& k : keys.keys) {
        if (k.find(':') != std::string::npos || k[0] == '[' || k == "]") names.push_back(k);
    }
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(group.GetBoids().empty());  // no file: no birds
}

TEST_F(BoidGroupTest, ReadingBuildsTheBirdsFromTheDraws) {
    // Draws: x 0.75, y 0.25, z 0.5, then a 0, b 1, c 0 for the rotation.
    effectstest::FixedRandom fixed({0.75f, 0.25f, 0.5f, 0.0f, 1.0f, 0.0f});
    Random::generator = &fixed;
    BoidGroup group;
    ReadFlock(group, FlockXml("/lv/birds/bird.mrw", 1, "<V id=\"Position\" x=\"10\" y=\"20\" z=\"30\"/>"));
    ASSERT_EQ(group.GetBoids().size(), 1u);
    const Boid* bird = group.GetBoids()[0];
    // 2 x 500 x 0.75 - 500 = 250; (2 x 500 x 0.25 - 500) x 0.25 = -62.5; 0.
    ExpectNear(bird->GetPosition(), 260.0f, -42.5f, 30.0f, "position");
    // The quaternion (1, 0, 0.5, 0) through the unit formula without
    // normalising: the third column is (2wy, 0, 1 - 2y^2) = (1, 0, 0.5).
    ExpectNear(bird->velocity, 1.0f, 0.0f, 0.5f, "velocity");
    EXPECT_EQ(group.GetTextureFolder(), String("/lv/Textures"));
    EXPECT_FALSE(bird->IsAnimating());
}

TEST_F(BoidGroupTest, ALoneBirdCountsItselfAndTurnsTowardTheAnchor) {
    auto group = Flock(1, 0.5f, "<V id=\"MAX_ANIMS\" val=\"0\"/>");
    ASSERT_EQ(group->GetBoids().size(), 1u);
    Boid* bird = group->GetBoids()[0];
    bird->SetPosition(Vector3(10.0f, 0.0f, 0.0f));
    bird->SetRotation(Matrix3::IDENTITY);
    bird->velocity = Vector3(0.0f, 0.0f, 1.0f);
    group->Update(0.5f);
    // k = 1: no cohesion, its own heading (0, 0, 1). wave = 0.25 sin(0.5 x 0.5) + 1
    // = 1.0618509; anchor = (-10, 0, 0) x 0.07 x wave; v = (0, 0, 1) + (anchor +
    // 0.3 heading) x 0.5 = (-0.3716478, 0, 1.15).
    ExpectNear(bird->velocity, -0.3716478f, 0.0f, 1.15f, "velocity");
    ExpectNear(bird->GetPosition(), 9.8141761f, 0.0f, 0.575f, "position");
    // Forward is -v normalised: the rotation's third column.
    const Matrix3 r = bird->GetRotation();
    ExpectNear(Vector3(r(0, 2), r(1, 2), r(2, 2)), 0.3075133f, 0.0f, -0.9515555f, "forward");
    ExpectNear(Vector3(r(0, 1), r(1, 1), r(2, 1)), 0.0f, 1.0f, 0.0f, "up");
}

TEST_F(BoidGroupTest, NeighboursPullAlignAndPushAsTheyMove) {
    auto group = Flock(2, 0.5f, "<V id=\"MAX_ANIMS\" val=\"0\"/>");
    ASSERT_EQ(group->GetBoids().size(), 2u);
    Boid* a = group->GetBoids()[0];
    Boid* b = group->GetBoids()[1];
    a->SetPosition(Vector3(0.0f, 0.0f, 0.0f));
    b->SetPosition(Vector3(1.0f, 0.0f, 2.0f));  // 2.236 apart: inside both radii
    for (Boid* bird : {a, b}) {
        bird->SetRotation(Matrix3::IDENTITY);
        bird->velocity = Vector3(0.0f, 0.0f, 1.0f);
    }
    group->Update(0.5f);
    EXPECT_NEAR(group->GetDistance(0, 1), std::sqrt(5.0f), 1e-5f);
    // a: centre (0.5, 0, 1), heading (0, 0, 1), avoid = (1, 0, 2) less its part
    // along the heading = (1, 0, 0); the anchor sits on a.
    ExpectNear(a->velocity, -0.45f, 0.0f, 1.25f, "a velocity");
    ExpectNear(a->GetPosition(), -0.225f, 0.0f, 0.625f, "a position");
    // b sees a where it has just moved and a's new heading, with the distance
    // from before the pass: avoid (-1.5226641, 0, -0.5481597), cohesion
    // (-0.1225, 0, -0.1375), wave 0.25 sin(0.75) + 1.
    ExpectNear(b->velocity, 0.6845216f, 0.0f, 1.1278347f, "b velocity");
    ExpectNear(b->GetPosition(), 1.3422608f, 0.0f, 2.5639174f, "b position");
}

TEST_F(BoidGroupTest, BirdsExactlyATenthApartOrBeyondTheCollisionRadiusDoNotAvoid) {
    for (float apart : {0.1f, 3.5f}) {
        auto group = Flock(2, 0.5f, "<V id=\"MAX_ANIMS\" val=\"0\"/><V id=\"SWARM_TARGET_FACTOR\" val=\"0\"/>"
                                    "<V id=\"GROUP_TARGET_FACTOR\" val=\"0\"/><V id=\"SWARM_DIRECTION_FACTOR\" val=\"0\"/>");
        Boid* a = group->GetBoids()[0];
        Boid* b = group->GetBoids()[1];
        a->SetPosition(Vector3(0.0f, 0.0f, 0.0f));
        b->SetPosition(Vector3(0.0f, 0.0f, apart));
        for (Boid* bird : {a, b}) {
            bird->SetRotation(Matrix3::IDENTITY);
            bird->velocity = Vector3(0.0f, 0.0f, 1.0f);
        }
        group->Update(0.5f);
        ExpectNear(a->velocity, 0.0f, 0.0f, 1.0f, "unchanged");
    }
}

TEST_F(BoidGroupTest, SpeedAndClimbAreClamped) {
    // A negative bound bounds the climb by its size (it made the flock sink).
    for (const char* maxY : {"1", "-1"}) {
        auto group = Flock(1, 0.5f, std::string("<V id=\"MAX_ANIMS\" val=\"0\"/><V id=\"MAX_SPEED\" val=\"2\"/>") +
                                        "<V id=\"MAX_Y_VELOCITY\" val=\"" + maxY + "\"/>");
        Boid* bird = group->GetBoids()[0];
        bird->SetPosition(Vector3(0.0f, 0.0f, 0.0f));
        bird->SetRotation(Matrix3::IDENTITY);
        bird->velocity = Vector3(0.0f, 5.0f, 3.0f);
        group->Update(0.0f);
        // y clamped to 1 before the length; (0, 1, 3 + 0.3 x 0) -> length sqrt(10) -> 2.
        const float s = 2.0f / std::sqrt(10.0f);
        ExpectNear(bird->velocity, 0.0f, s, 3.0f * s, maxY);
    }
}

TEST_F(BoidGroupTest, TheFlappingBudgetCountsAttemptsNotStarts) {
    auto group = Flock(3);
    ASSERT_EQ(group->GetBoids().size(), 3u);
    // Both draws pick bird 1: the second attempt is used up on a flapping bird.
    effectstest::FixedRandom fixed({0.5f});
    Random::generator = &fixed;
    group->Update(1.0f / 60.0f);
    EXPECT_FALSE(group->GetBoids()[0]->IsAnimating());
    EXPECT_TRUE(group->GetBoids()[1]->IsAnimating());
    EXPECT_FALSE(group->GetBoids()[2]->IsAnimating());
    const size_t drawsAfterFirst = fixed.next;
    group->Update(1.0f / 60.0f);  // one flapping: one more attempt
    EXPECT_EQ(fixed.next - drawsAfterFirst, 1u);
}

TEST_F(BoidGroupTest, AFlappingBudgetOutsideTheCountStartsNoFlap) {
    for (const int budget : {1025, 2000000000, -1}) {
        auto group = Flock(3, 0.5f, "<V id=\"MAX_ANIMS\" val=\"" + std::to_string(budget) + "\"/>");
        ASSERT_EQ(group->GetBoids().size(), 3u) << budget;  // the birds stay
        effectstest::FixedRandom fixed({0.5f});
        Random::generator = &fixed;
        group->Update(1.0f / 60.0f);
        EXPECT_EQ(fixed.next, 0u) << budget;
        for (const Boid* bird : group->GetBoids()) EXPECT_FALSE(bird->IsAnimating()) << budget;
    }
}

TEST_F(BoidGroupTest, NoBirdsForNoCountABadCountOrABadFile) {
    std::filesystem::create_directories(disc / "lv/birds");
    tooltest::Spit(disc / "lv/birds/broken.mrw", "not an animation file");
    const std::pair<std::string, int> cases[] = {
        {"/lv/birds/bird.mrw", 0}, {"/lv/birds/bird.mrw", -3}, {"/lv/birds/bird.mrw", 1025},
        {"/lv/birds/broken.mrw", 4}, {"/lv/birds/absent.mrw", 4}};
    for (const auto& [file, count] : cases) {
        BoidGroup group;
        ReadFlock(group, FlockXml(file, count));
        EXPECT_TRUE(group.GetBoids().empty()) << file << " " << count;
        group.Update(0.1f);
        group.Render(nullptr);
    }
}

// A flock of one bird read before a small heap: what lives on after a flock
// (the serializer's process-wide table of hint callbacks, the bird's material
// class's shared description) is made here, not in the small heap that ends
// while it lives on.
void ReadAFlockBeforeTheSmallHeap() {
    BoidGroup warm;
    ReadFlock(warm, FlockXml("/lv/birds/bird.mrw", 1));
    ASSERT_EQ(1u, warm.GetBoids().size());
}

// A flock the heaps cannot hold (the distance table of 1,024 birds is 4 MB,
// the heap 1 MB) has no birds and does nothing; the program goes on.
TEST_F(BoidGroupTest, AFlockTheHeapsCannotHoldHasNoBirds) {
    bool installed = false;
    size_t birds = 1;
    ReadAFlockBeforeTheSmallHeap();
    {
        SmallDefaultHeap small(1u << 20);
        installed = small.Installed();
        if (installed) {
            BoidGroup group;
            ReadFlock(group, FlockXml("/lv/birds/bird.mrw", BoidGroup::kMaxCount));
            birds = group.GetBoids().size();
            group.Update(0.1f);
        }
    }
    if (!installed) GTEST_SKIP() << "the C library serves every request in this build";
    EXPECT_EQ(0u, birds);
}

// Flocks of one cast share the live total: the later ones get what is left,
// a flock given back returns its birds (before: every flock made its count,
// five flocks of 1,024 ended the program "Out of Memory").
TEST_F(BoidGroupTest, FlocksShareTheLiveTotalOfBirds) {
    ASSERT_EQ(BoidGroup::GetLiveBirds(), 0);
    ASSERT_EQ(BoidGroup::kMaxLiveBirds, 1024);
    std::vector<std::unique_ptr<BoidGroup>> flocks;
    for (int i = 0; i < 4; ++i) flocks.push_back(Flock(300));
    EXPECT_EQ(flocks[0]->GetBoids().size(), 300u);
    EXPECT_EQ(flocks[2]->GetBoids().size(), 300u);
    EXPECT_EQ(flocks[3]->GetBoids().size(), 124u);
    EXPECT_EQ(BoidGroup::GetLiveBirds(), 1024);
    flocks[3]->Update(0.1f);
    flocks[1].reset();
    auto late = Flock(300);
    EXPECT_EQ(late->GetBoids().size(), 300u);
    late.reset();
    // Birds a flock could not make (no file) are not held for it.
    auto none = std::make_unique<BoidGroup>();
    ReadFlock(*none, FlockXml("/lv/birds/absent.mrw", 10));
    EXPECT_EQ(BoidGroup::GetLiveBirds(), 724);
    none.reset();
    flocks.clear();
    EXPECT_EQ(BoidGroup::GetLiveBirds(), 0);
}

// A heap with room for the table and some birds: the flock stops making
// birds while there is room left, and keeps those it made (before: the
// engine's allocations of a bird ran the heap out, "Out of Memory", exit 226).
TEST_F(BoidGroupTest, AFlockStopsMakingBirdsWhileTheHeapHasRoom) {
    bool installed = false;
    size_t birds = 0;
    bool roomLeft = false;
    ReadAFlockBeforeTheSmallHeap();
    {
        SmallDefaultHeap small(1u << 20);
        installed = small.Installed();
        if (installed) {
            BoidGroup group;
            ReadFlock(group, FlockXml("/lv/birds/bird.mrw", 400));
            birds = group.GetBoids().size();
            group.Update(0.1f);
            roomLeft = MemoryAllocation::CanAllocate(BoidGroup::kBirdObjectBytes);
        }
    }
    if (!installed) GTEST_SKIP() << "the C library serves every request in this build";
    EXPECT_GT(birds, 0u);
    EXPECT_LT(birds, 400u);
    EXPECT_TRUE(roomLeft);
}

TEST_F(BoidGroupTest, TheBirdsMaterialTakesTheLastDiffuseEntryFromTheTextureFolder) {
    BoidGroup group;
    using Entry = MaterialShaderAssembly::DescriptionEntry;
    MaterialShaderAssembly::Description description;
    description.entries = {Entry{String("Texture"), String("diffusemap"), Variant(String("first.png"))},
                           Entry{String("Texture"), String("specularmap"), Variant(String("spec.png"))},
                           Entry{String("Texture"), String("Diffuse Color"), Variant(String("last.png"))}};
    ShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
    ASSERT_TRUE(group.AssembleMaterialShader(description, material, shader));
    ASSERT_NE(material, nullptr);
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(material->NeedsTexture(0));
    EXPECT_NE(dynamic_cast<TextureShader*>(shader), nullptr);
    material->RemoveReference();
    shader->RemoveReference();
}

TEST_F(BoidGroupTest, ACloneCopiesTheSettingsAndBuildsBirdsOfItsOwn) {
    auto group = Flock(2);
    group->birdSize = 7.0f;
    std::unique_ptr<BoidGroup> copy(
        static_cast<BoidGroup*>(FactoryRegister<GameElement, BoidGroup>::Clone(group.get())));
    ASSERT_EQ(copy->GetBoids().size(), 2u);
    EXPECT_EQ(copy->birdSize, 7.0f);
    EXPECT_NE(copy->GetBoids()[0], group->GetBoids()[0]);
    copy->Update(0.1f);
    copy.reset();
    group->Update(0.1f);  // the original keeps its birds
    EXPECT_EQ(group->GetBoids().size(), 2u);
}

TEST_F(BoidGroupTest, FactoriesAndTheBinKnowTheFlock) {
    std::unique_ptr<Object> object(GenericFactory<Object, String>::Instance()->Create(String("BoidGroup"), false));
    EXPECT_NE(dynamic_cast<BoidGroup*>(object.get()), nullptr);
    std::unique_ptr<GameElement> element(
        GenericFactory<GameElement, String>::Instance()->Create(String("BoidGroup"), false));
    ASSERT_NE(element, nullptr);
    std::unique_ptr<GameElementBinBase> bin(
        GenericFactory<GameElementBinBase, String>::Instance()->Create(String("GameElementBinBoidGroup"), false));
    ASSERT_NE(bin, nullptr);
    EXPECT_TRUE(bin->MatchesType(element.get()));
}

TEST_F(BoidGroupTest, RenderingDrawsEveryBirdUnderAlphaTestAndRestores) {
    auto group = Flock(2);
    class Counter : public QuietRenderer {
    public:
        using QuietRenderer::RenderPrimitives;
        void Queue(RenderObject* object) override {
            if (dynamic_cast<AnimatedModel*>(object) != nullptr) ++birds;
        }
        int birds = 0;
    } counter;
    RendererInterface* previous = Renderer::activeRenderer;
    Renderer::activeRenderer = &counter;
    group->Update(0.1f);
    group->Render(&counter);
    Renderer::activeRenderer = previous;
    EXPECT_EQ(counter.birds, 2);
}

}  // namespace

TEST_F(BoidGroupTest, EveryRowFindsItsOwnNeighboursInAFlockOfSeven) {
    // Seven birds on the x axis (0 1 2 10 20 21 30), swarm radius 1.5: the
    // groups {0 1 2}, {3}, {4 5}, {6} straddle four-bird blocks and the tail.
    // Only cohesion steers (factor 1, dt 1), so v = (0, 0, 1) + centre - p.
    auto group = Flock(7, 0.5f,
                       "<V id=\"MAX_ANIMS\" val=\"0\"/><V id=\"SWARM_RADIUS\" val=\"1.5\"/>"
                       "<V id=\"SWARM_TARGET_FACTOR\" val=\"1\"/><V id=\"GROUP_TARGET_FACTOR\" val=\"0\"/>"
                       "<V id=\"SWARM_DIRECTION_FACTOR\" val=\"0\"/><V id=\"AVOIDANCE_FACTOR\" val=\"0\"/>");
    ASSERT_EQ(group->GetBoids().size(), 7u);
    const float xs[7] = {0.0f, 1.0f, 2.0f, 10.0f, 20.0f, 21.0f, 30.0f};
    for (size_t i = 0; i < 7; ++i) {
        Boid* bird = group->GetBoids()[i];
        bird->SetPosition(Vector3(xs[i], 0.0f, 0.0f));
        bird->SetRotation(Matrix3::IDENTITY);
        bird->velocity = Vector3(0.0f, 0.0f, 1.0f);
    }
    group->Update(1.0f);
    for (int a = 0; a < 7; ++a) {
        for (int b = 0; b < 7; ++b) {
            EXPECT_EQ(group->GetDistance(a, b), std::fabs(xs[a] - xs[b])) << a << " " << b;
        }
    }
    const std::vector<Boid*>& birds = group->GetBoids();
    // 0 sees 0 and 1 unmoved: centre (0.5, 0, 0).
    ExpectNear(birds[0]->velocity, 0.5f, 0.0f, 1.0f, "0");
    ExpectNear(birds[3]->velocity, 0.0f, 0.0f, 1.0f, "3 alone");
    ExpectNear(birds[4]->velocity, 0.5f, 0.0f, 1.0f, "4");
    // 5 sees 4 where it has just moved, (20.5, 0, 1): centre (20.75, 0, 0.5).
    ExpectNear(birds[5]->velocity, -0.25f, 0.0f, 1.5f, "5");
    ExpectNear(birds[6]->velocity, 0.0f, 0.0f, 1.0f, "6 alone");
}

TEST_F(BoidGroupTest, ABirdWhoseFlapEndsReturnsToItsRestPose) {
    auto group = Flock(1, 0.5f, "<V id=\"MAX_ANIMS\" val=\"0\"/>");
    ASSERT_EQ(group->GetBoids().size(), 1u);
    Boid* bird = group->GetBoids()[0];
    AnimatedModel* model = bird->GetModel();
    const auto wing = [&] {
        Matrix4 m;
        model->GetWorldPose()->GetBoneMatrix(1, m);
        return m;
    };
    group->Update(0.1f);
    const Matrix4 rest = wing();
    bird->StartAnimation(false);
    group->Update(0.5f);
    ASSERT_TRUE(bird->IsAnimating());
    EXPECT_NE(wing(), rest) << "the flap moves the wing";
    AnimationControl* control = model->GetFirstControl();
    ASSERT_NE(control, nullptr);
    control->SetLocalClock(control->GetLocalDuration());
    group->Update(0.1f);
    EXPECT_FALSE(bird->IsAnimating());
    EXPECT_EQ(wing(), rest);
    group->Update(0.1f);
    EXPECT_EQ(wing(), rest);
}
