// The trainer's drawing wrapper sorts every batch once by its material's
// user flags: 1 alpha test, 2 double-sided, 3 both, anything else (or no
// flags at all) plain, each group in mesh and batch order.
#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/AnimatedModel.h"
#include "engine/animation/MarrowFile.h"
#include "engine/device/RenderState.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/RendererInterface.h"
#include "engine/models/Mesh.h"
#include "engine/models/Model.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderMaterial.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "workout/trainer/EnvironmentModel.h"

namespace {

const char* const kRig = R"(<marrow>
  <skeleton name="Rig"><bone name="root"/></skeleton>
  <model name="Rig" skeleton="Rig"/>
</marrow>)";

TEST(EnvironmentModelTest, BatchesAreSortedByTheirMaterialFlags) {
    MarrowFile* file = animationtest::LoadDescription(kRig);
    ASSERT_NE(nullptr, file);
    AnimatedModel* model = file->GetModelData(0).CreateAnimatedModel(nullptr, nullptr);
    file->RemoveReference();
    // Per mesh: the flags of its batches' materials (-1: no user flags).
    const std::vector<std::vector<int>> meshes = {{0, 1}, {2, -1}, {3, 5}, {1}};
    static unsigned words[6] = {0, 1, 2, 3, 4, 5};
    for (const std::vector<int>& flags : meshes) {
        auto* mesh = new Mesh;
        mesh->batchCount = u32(flags.size());
        mesh->batches = new Mesh::Batch[flags.size()];
        for (size_t i = 0; i < flags.size(); ++i) {
            mesh->batches[i].material = new ShaderMaterial("EnvironmentModelTestMaterial");
            if (flags[i] >= 0) mesh->batches[i].material->SetUserData(&words[flags[i]]);
        }
        model->meshes.push_back(mesh);
    }
    EnvironmentModel environment(model);  // owns the model from here
    environment.Init();
    struct where {
        size_t Mesh;
        unsigned Batch;
        unsigned Flags;
    };
    auto expect = [&](const std::vector<EnvironmentModel::Container>& got, const std::vector<where>& want,
                      const char* group) {
        ASSERT_EQ(want.size(), got.size()) << group;
        for (size_t i = 0; i < want.size(); ++i) {
            const Mesh* mesh = model->meshes[want[i].Mesh];
            EXPECT_EQ(mesh, got[i].mesh) << group << " " << i;
            EXPECT_EQ(&mesh->batches[want[i].Batch], got[i].batch) << group << " " << i;
            EXPECT_EQ(want[i].Batch, got[i].batchIndex) << group << " " << i;
            EXPECT_EQ(want[i].Flags, got[i].flags) << group << " " << i;
        }
    };
    expect(environment.GetPlainBatches(), {{0, 0, 0}, {1, 1, 0}, {2, 1, 5}}, "plain");
    expect(environment.GetAlphaTestBatches(), {{0, 1, 1}, {3, 0, 1}}, "alpha test");
    expect(environment.GetDoubleSidedBatches(), {{1, 0, 2}}, "double-sided");
    expect(environment.GetAlphaTestDoubleSidedBatches(), {{2, 0, 3}}, "both");
}

}  // namespace

namespace {

// Records the world matrix of every draw.
class WorldRecorder : public RendererInterface {
public:
    void Queue(RenderObject*) override {}
    void Submit() override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const BufferDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const DrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedBufferDrawCall&) override { Record(); }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const CommandBufferDrawCall&) override { Record(); }
    void Record() { worlds.push_back(RenderEngine::Instance()->GetWorldMatrix()); }
    std::vector<Matrix4> worlds;
};

// Under a world stack that is not the identity, the model is placed as every
// Model and Mesh places itself: its transformation first, then the world
// (world x local; points are column vectors, M p). The opposite product,
// local x world, would turn the model's own offset around the model's origin
// instead of the parent's: a model 10 units along x under a parent turned 90
// degrees about z would land at (10, 0, 0) instead of (0, 10, 0).
TEST(EnvironmentModelTest, UnderAParentTransformItIsPlacedAsAModelIs) {
    RenderEngine::Instance()->Init();
    MarrowFile* file = animationtest::LoadDescription(kRig);
    ASSERT_NE(nullptr, file);
    AnimatedModel* model = file->GetModelData(0).CreateAnimatedModel(nullptr, nullptr);
    file->RemoveReference();
    auto* mesh = new Mesh;
    mesh->batchCount = 1;
    mesh->batches = new Mesh::Batch[1];
    mesh->batches[0].material = new ShaderMaterial("EnvironmentModelTestMaterial");
    model->meshes.push_back(mesh);
    model->transformation.SetTranslation(Vector3(10, 0, 0));
    EnvironmentModel environment(model);
    environment.Init();

    const Matrix4 turned(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);  // 90 degrees about z
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushWorldMatrix(turned);
    WorldRecorder recorder;
    environment.Render(&recorder);
    Model plain;  // the same placement as a plain model, with the same mesh
    plain.transformation.SetTranslation(Vector3(10, 0, 0));
    plain.meshes.push_back(mesh);
    plain.Render(&recorder);
    plain.meshes.clear();
    engine->PopWorldMatrix();

    ASSERT_EQ(2u, recorder.worlds.size());
    EXPECT_EQ(recorder.worlds[1], recorder.worlds[0]);
    const Vector3 origin = recorder.worlds[0] * Vector3(0, 0, 0);
    EXPECT_NEAR(0.0f, origin.x, 1e-6f);
    EXPECT_NEAR(10.0f, origin.y, 1e-6f);
    EXPECT_NEAR(0.0f, origin.z, 1e-6f);
    const Vector3 literal = (model->transformation.GetMatrix() * turned) * Vector3(0, 0, 0);
    EXPECT_NEAR(10.0f, literal.x, 1e-6f);  // where local x world would put it
    EXPECT_NEAR(0.0f, literal.y, 1e-6f);
    RenderEngine::Instance()->Exit();
}

}  // namespace

namespace {

// The four states the flagged batches change, at every draw.
class StateRecorder : public RendererInterface {
public:
    struct States {
        s32 cull, alphaTest, alphaRef, alphaFunc;
        bool operator==(const States&) const = default;
    };
    void Queue(RenderObject*) override {}
    void Submit() override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const BufferDrawCall&) override { Record(); }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const DrawCall&) override { Record(); }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedBufferDrawCall&) override { Record(); }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedDrawCall&) override { Record(); }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const CommandBufferDrawCall&) override { Record(); }
    static States Now() {
        auto value = [](RenderState state) { return RenderStatesCacheBase::states[s32(state)].value; };
        return {value(RenderState::CullMode), value(RenderState::AlphaTest), value(RenderState::AlphaRef),
                value(RenderState::AlphaFunc)};
    }
    void Record() { draws.push_back(Now()); }
    std::vector<States> draws;
};

// Plain batches first with the states as they are, then double-sided ones
// with culling off, alpha-tested ones with the test on (greater or equal
// 128), and last those with both flags and all four states; every state is
// back afterwards.
TEST(EnvironmentModelTest, FlaggedBatchesAreDrawnWithTheirStatesAndPlainOnesAsTheyAre) {
    RenderEngine::Instance()->Init();
    MarrowFile* file = animationtest::LoadDescription(kRig);
    ASSERT_NE(nullptr, file);
    AnimatedModel* model = file->GetModelData(0).CreateAnimatedModel(nullptr, nullptr);
    file->RemoveReference();
    static unsigned words[4] = {0, 1, 2, 3};
    for (unsigned flags : {3u, 1u, 2u, 0u}) {
        auto* mesh = new Mesh;
        mesh->batchCount = 1;
        mesh->batches = new Mesh::Batch[1];
        mesh->batches[0].material = new ShaderMaterial("EnvironmentModelTestMaterial");
        mesh->batches[0].material->SetUserData(&words[flags]);
        model->meshes.push_back(mesh);
    }
    EnvironmentModel environment(model);
    environment.Init();
    RenderStatesBuffer outer;
    outer.Set(RenderState::CullMode, 2);
    outer.Set(RenderState::AlphaTest, 0);
    outer.Set(RenderState::AlphaRef, 10);
    outer.Set(RenderState::AlphaFunc, 7);
    const StateRecorder::States before = StateRecorder::Now();
    StateRecorder recorder;
    environment.Render(&recorder);
    const std::vector<StateRecorder::States> want = {
        {2, 0, 10, 7},   // plain
        {0, 0, 10, 7},   // double-sided
        {2, 1, 128, 6},  // alpha test
        {0, 1, 128, 6},  // both
    };
    ASSERT_EQ(want.size(), recorder.draws.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].cull, recorder.draws[i].cull) << i;
        EXPECT_EQ(want[i].alphaTest, recorder.draws[i].alphaTest) << i;
        EXPECT_EQ(want[i].alphaRef, recorder.draws[i].alphaRef) << i;
        EXPECT_EQ(want[i].alphaFunc, recorder.draws[i].alphaFunc) << i;
    }
    EXPECT_TRUE(before == StateRecorder::Now());
    outer.Reset();
    RenderEngine::Instance()->Exit();
}

}  // namespace
