// The level's nine batch handlers through the real render queue: which mesh
// goes where, the side effects on the level, the render states each pushes,
// and the sway of the animated meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/core/Random.h"
#include "base/math/Matrix4Util.h"
#include "effects/WaterShader.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/RenderStatesStack.h"
#include "engine/models/DefaultGimgBatchTypeHandler.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/render/RenderEngine.h"
#include "tests/workout/level/LevelTestSupport.h"
#include "workout/level/AnimateTypeHandler.h"
#include "workout/level/CloudsTypeHandler.h"
#include "workout/level/GlassTypeHandler.h"
#include "workout/level/OpaqueDoubleSidedTypeHandler.h"
#include "workout/level/PoolTypeHandler.h"
#include "workout/level/SkyTypeHandler.h"
#include "workout/level/TransparentDoubleSidedTypeHandler.h"
#include "workout/level/TransparentTypeHandler.h"
#include "workout/level/WaterTypeHandler.h"

namespace {

using leveltest::FixedRandom;
using leveltest::Meshes;
using leveltest::RecordingLevel;

class LevelHandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        RenderEngine::Instance()->Init();
        // A fresh queue with its default handler: a level destroyed by an
        // earlier test takes the default handler out of the shared one.
        GimgRenderQueue::AtExit();
        // Fetched after AtExit on purpose: a pointer taken before it would belong to the queue
        // just dropped.
        queue = GimgRenderQueue::Instance();
        opaque = std::make_unique<OpaqueDoubleSidedTypeHandler>();
        transparent = std::make_unique<TransparentTypeHandler>();
        transparentDs = std::make_unique<TransparentDoubleSidedTypeHandler>();
        clouds = std::make_unique<CloudsTypeHandler>(&level);
        sky = std::make_unique<SkyTypeHandler>(&level);
        glass = std::make_unique<GlassTypeHandler>();
        water = std::make_unique<WaterTypeHandler>(&level);
        pool = std::make_unique<PoolTypeHandler>();
        animate = std::make_unique<AnimateTypeHandler>();
        // The level's registration order.
        for (GimgBatchTypeHandler* h : All()) queue->RegisterTypeHandler(h);
    }
    // The meshes go while the queue and handlers still exist. The handlers then leave the queue
    // before their unique_ptrs free them, which happens after TearDown, so the queue is not left
    // with dangling pointers.
    void TearDown() override {
        meshes.group.reset();
        for (GimgBatchTypeHandler* h : All()) queue->RemoveTypeHandler(h);
        GimgRenderQueue::AtExit();
        RenderEngine::Instance()->Exit();
    }
    // SetUp registers in exactly this order, so the list decides ties: pool, glass, sky and clouds
    // share priority 1000, and opaque, the two transparent handlers and animate share 0. Water, at
    // 10000, ties with none of them.
    std::vector<GimgBatchTypeHandler*> All() {
        return {pool.get(), glass.get(), sky.get(), clouds.get(), opaque.get(), transparent.get(), transparentDs.get(),
                water.get(), animate.get()};
    }
    // The handler whose list holds the mesh's batch (the default one included).
    GimgBatchTypeHandler* Holder(const GimgMesh* mesh) {
        // Searches the entry lists of all ten handlers and does not stop at the first hit, so a
        // batch filed under two handlers fails the test. Returns null when no list holds the mesh.
        // It relies on one batch per mesh, as Meshes::Add makes them; a second batch would count
        // as filed twice.
        std::vector<GimgBatchTypeHandler*> all = All();
        all.push_back(queue->GetDefaultTypeHandler());
        GimgBatchTypeHandler* found = nullptr;
        for (GimgBatchTypeHandler* h : all) {
            for (const auto& e : *queue->GetEntries(h)) {
                if (e.mesh == mesh) {
                    EXPECT_EQ(found, nullptr) << mesh->name.c_str() << " filed twice";
                    found = h;
                }
            }
        }
        return found;
    }

    // Declared ahead of the handlers and so destroyed after them, because clouds, sky and water
    // are given its address.
    RecordingLevel level;
    Meshes meshes;
    // Borrowed from the singleton, and valid from SetUp until TearDown calls AtExit.
    GimgRenderQueue* queue = nullptr;
    std::unique_ptr<OpaqueDoubleSidedTypeHandler> opaque;
    std::unique_ptr<TransparentTypeHandler> transparent;
    std::unique_ptr<TransparentDoubleSidedTypeHandler> transparentDs;
    std::unique_ptr<CloudsTypeHandler> clouds;
    std::unique_ptr<SkyTypeHandler> sky;
    std::unique_ptr<GlassTypeHandler> glass;
    std::unique_ptr<WaterTypeHandler> water;
    std::unique_ptr<PoolTypeHandler> pool;
    std::unique_ptr<AnimateTypeHandler> animate;
};

TEST_F(LevelHandlersTest, EachMeshGoesToTheHandlerItsNameAndClassChoose) {
    // Used by the "Rock" case alone. That name matches no handler and the material has no class,
    // so the shader is what sends the mesh to water.
    Shader* waterShader = new WaterShader();
    struct Case {
        const char* name;
        int materialClass;
        Shader* shader;
        GimgBatchTypeHandler* expected;
    };
    // The last two rows cover the fall-through: a name nobody claims, and a material class (7)
    // that no handler takes, both end in the default handler.
    const Case cases[] = {
        // Priority 1000 before 10000: clouds, not water, and no water asked for.
        {"water_cloud", -1, nullptr, clouds.get()},
        // Class 1 wins over the name: alpha-tested, not blended as glass.
        {"glass_pane", 1, nullptr, transparent.get()},
        {"Rock_02", 2, nullptr, opaque.get()},
        {"bush", 3, nullptr, transparentDs.get()},
        {"Flower_01", -1, nullptr, transparentDs.get()},
        {"palm_LEAVES", -1, nullptr, transparentDs.get()},
        // The name tests ignore case; animate comes before water.
        {"ANIMATE_water", -1, nullptr, animate.get()},
        {"ocean_water", -1, nullptr, water.get()},
        {"sky_dome", -1, nullptr, sky.get()},
        {"pool_basin", -1, nullptr, pool.get()},
        {"Rock", -1, waterShader, water.get()},
        {"ground", -1, nullptr, queue->GetDefaultTypeHandler()},
        {"ground_class_7", 7, nullptr, queue->GetDefaultTypeHandler()},
    };
    // Filled in step with cases, so made[i] belongs to cases[i]. The matrix check at the end
    // depends on this: index 0 is water_cloud and index 8 is sky_dome, and moving rows means
    // changing those indices.
    std::vector<GimgMesh*> made;
    for (const Case& c : cases) made.push_back(meshes.Add(c.name, c.materialClass, c.shader));
    queue->Filter(*meshes.group, nullptr);
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(Holder(made[i]), cases[i].expected) << cases[i].name;
    // Only the two meshes that reached the water handler asked for water: ocean first.
    EXPECT_EQ(level.water, (std::vector<WaterRequirement>{WATER_REQUIREMENT_OCEAN, WATER_REQUIREMENT_WATER}));
    // Only the cloud and sky meshes handed their matrices over.
    EXPECT_EQ(level.clouds, (std::vector<Matrix4*>{&made[0]->matrix, &made[8]->matrix}));
}

TEST_F(LevelHandlersTest, EqualPrioritiesAreTriedInRegistrationOrder) {
    // Class 3 and "animate": both priority 0; transparent double-sided came first.
    GimgMesh* both = meshes.Add("animate_bush", 3);
    queue->Filter(*meshes.group, nullptr);
    // All() lists transparentDs before animate; swapping the two there would send this mesh to
    // animate.
    EXPECT_EQ(Holder(both), transparentDs.get());
}

// The handler reports a mesh each time it accepts it and does not look for duplicates, so two
// Filter calls leave the same pointer in the level's list twice.
TEST_F(LevelHandlersTest, ASkyMeshAcceptedTwiceHandsItsMatrixTwice) {
    GimgMesh* mesh = meshes.Add("Sky");
    queue->Filter(*meshes.group, nullptr);
    queue->Filter(*meshes.group, nullptr);
    EXPECT_EQ(level.clouds, (std::vector<Matrix4*>{&mesh->matrix, &mesh->matrix}));
}

// Runs each handler over a base layer of 77s. The stack must grow by exactly the number of states
// listed, so a push missing from the table fails too, although its value is not compared.
// PostRender must bring back both the depth and the 77s.
TEST_F(LevelHandlersTest, PreRenderPushesItsStatesAndPostRenderRestoresThem) {
    using RS = RenderState;
    struct Case {
        GimgBatchTypeHandler* handler;
        std::vector<std::pair<RS, s32>> states;
        unsigned priority;
    };
    const Case cases[] = {
        {opaque.get(), {{RS::CullMode, 0}}, 0},
        {transparent.get(), {{RS::AlphaTest, 1}, {RS::AlphaRef, 128}, {RS::AlphaFunc, 6}}, 0},
        {transparentDs.get(), {{RS::CullMode, 0}, {RS::AlphaTest, 1}, {RS::AlphaRef, 128}, {RS::AlphaFunc, 6}}, 0},
        {animate.get(), {{RS::AlphaTest, 1}, {RS::AlphaRef, 128}, {RS::AlphaFunc, 6}}, 0},
        {clouds.get(), {{RS::AlphaTest, 0}, {RS::BlendMode, 1}, {RS::BlendSrc, 4}, {RS::BlendDst, 5}, {RS::Fog, 0}}, 1000},
        {sky.get(), {{RS::AlphaTest, 0}, {RS::BlendMode, 0}, {RS::Fog, 0}}, 1000},
        {glass.get(), {{RS::AlphaTest, 0}, {RS::BlendMode, 1}, {RS::BlendSrc, 4}, {RS::BlendDst, 5}}, 1000},
        {pool.get(), {{RS::AlphaTest, 0}, {RS::BlendMode, 0}}, 1000},
        {water.get(), {{RS::CullMode, 0}}, 10000},
    };
    // Reads the cache's current value, which is what a draw would see, and not the stack's record
    // of it.
    auto value = [](RS s) { return RenderStatesCacheBase::states[int(s)].value; };
    // Values none of the handlers sets, so every push shows.
    const RS all[] = {RS::CullMode, RS::AlphaTest, RS::AlphaRef, RS::AlphaFunc, RS::BlendMode, RS::BlendSrc,
                      RS::BlendDst, RS::Fog};
    RenderStatesBuffer outer;
    for (RS s : all) outer.Set(s, s32(77));
    for (const Case& c : cases) {
        EXPECT_EQ(c.handler->GetPriority(), c.priority);
        // Taken after outer has set its eight values, so the difference counts the handler's
        // pushes alone: 4 for transparentDs, 5 for clouds.
        const s32 depth = RenderStatesStack::GetDepth();
        c.handler->PreRender();
        EXPECT_EQ(RenderStatesStack::GetDepth(), depth + s32(c.states.size()));
        for (const auto& [state, v] : c.states) EXPECT_EQ(value(state), v) << int(state);
        c.handler->PostRender();
        EXPECT_EQ(RenderStatesStack::GetDepth(), depth);
        for (RS s : all) EXPECT_EQ(value(s), 77) << int(s);
    }
    // Lifts the 77s from the shared state cache before the next test uses it.
    outer.Reset();
}

TEST_F(LevelHandlersTest, AnimateInitWithNoNamesStillAsksForEveryMatrix) {
    // The flag starts off and Init turns it on, even for an empty list of names.
    EXPECT_FALSE(animate->usesPerMesh);
    animate->Init({});
    EXPECT_TRUE(animate->usesPerMesh);
    GimgMesh* mesh = meshes.Add("animate_grass");
    Matrix4 world = Matrix4Util::CreateTranslation(Vector3(1, 2, 3));
    GimgRenderQueue::RenderEntry entry;
    entry.mesh = mesh;
    entry.world = &world;
    // Starts as zeros, so a PerMesh that left the output untouched would fail the comparison.
    Matrix4 out = Matrix4::ZERO;
    animate->PerMesh(entry, out);
    EXPECT_EQ(out, world);
}

TEST_F(LevelHandlersTest, SwayFollowsTheRandomDrawsAndShearsRowZeroColumnOne) {
    // An Update takes two draws for the one entry, first for the phase and then for the offset,
    // hence the pairs of 0.5 and 0.25.
    FixedRandom fixed({0.5f, 0.25f, 0.5f, 0.25f});
    RandomGenerator* before = Random::generator;
    // The generator is global and fixed lives on this test's stack, so the old one has to be put
    // back before the test ends.
    Random::generator = &fixed;
    animate->Init({String("animate_grass")});
    animate->Update(0.1f);
    // phase = 0.1 + 0.15 x 0.5 = 0.175; offset = 0.003 sin(0.175 + 0.015 x 0.25).
    const AnimateTypeHandler::AnimInfo& info = animate->GetEntries().at(String("animate_grass"));
    EXPECT_FLOAT_EQ(info.phase, 0.175f);
    EXPECT_NEAR(info.offset, 0.00053339889f, 1e-9f);
    // info is a reference into the handler's entries and shows the new values without another
    // lookup. Phase = 0.175 + 0.2 + 0.15 x 0.5 = 0.45; offset = 0.003 sin(0.45 + 0.015 x 0.25).
    animate->Update(0.2f);
    EXPECT_FLOAT_EQ(info.phase, 0.45f);
    EXPECT_NEAR(info.offset, 0.0013150174f, 1e-9f);
    Random::generator = before;

    GimgMesh* grass = meshes.Add("animate_grass");
    GimgMesh* other = meshes.Add("animate_reed");
    Matrix4 world = Matrix4Util::CreateTranslation(Vector3(1, 2, 3));
    GimgRenderQueue::RenderEntry entry;
    entry.world = &world;
    entry.mesh = grass;
    Matrix4 out;
    animate->PerMesh(entry, out);
    EXPECT_EQ(out(0, 1), info.offset);
    // Row 0, column 1: x gains offset times y; the translation stays.
    const Vector3 moved = out * Vector3(0, 1, 0);
    // The point (0, 1, 0) gains the offset and the translation's 1 in x; y is 1 + 2 = 3 and z is 0
    // + 3 = 3.
    EXPECT_NEAR(moved.x, 1.0f + info.offset, 1e-6f);
    EXPECT_NEAR(moved.y, 3.0f, 1e-6f);
    EXPECT_NEAR(moved.z, 3.0f, 1e-6f);
    // A name not given to Init keeps its world matrix.
    entry.mesh = other;
    // out still holds the sheared matrix from the call before, so equality shows that PerMesh
    // overwrote it.
    animate->PerMesh(entry, out);
    EXPECT_EQ(out, world);
}


}  // namespace
