// The static-model render queue: filing by handler and priority, culling,
// sorting, removal, and the handler table's limits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/core/FatalError.h"
#include "base/math/Matrix4Util.h"
#include "engine/device/RenderStatesStack.h"
#include "engine/models/DefaultGimgBatchTypeHandler.h"
#include "engine/models/GimgBatchTypeHandler.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderObject.h"
#include "engine/render/Renderer.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderMaterial.h"
#include "tests/engine/device/QuietRenderer.h"

namespace {

// Records each draw: the batch (by its material's name tag) and the world matrix.
class RecordingRenderer : public QuietRenderer {
public:
    using QuietRenderer::RenderPrimitives;
    struct Draw {
        const ShaderMaterial* material;
        Matrix4 world;
    };
    void Queue(RenderObject* object) override {
        ++queued;
        object->Render(this);
    }
    void Submit() override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const BufferDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const DrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedBufferDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial* material, const CommandBufferDrawCall&) override {
        draws.push_back({material, RenderEngine::Instance()->GetWorldMatrix()});
    }
    std::vector<Draw> draws;
    int queued = 0;
};

// Takes meshes whose name starts with its prefix.
class PrefixHandler : public GimgBatchTypeHandler {
public:
    PrefixHandler(std::string p, unsigned prio) : prefix(std::move(p)), priority(prio) {}
    bool IsType(GimgMesh* mesh) const override { return std::string(mesh->name.c_str()).rfind(prefix, 0) == 0; }
    void PreRender() override { ++pre; }
    void PostRender() override { ++post; }
    bool SortFrontToBack() override { return frontToBack; }
    bool RequiresSorting() override { return sorting; }
    unsigned GetPriority() const override { return priority; }
    void PerMesh(const GimgRenderQueue::RenderEntry& e, Matrix4& world) override {
        GimgBatchTypeHandler::PerMesh(e, world);
        world.SetTranslation(Vector3(0, 0, 7));
    }

    std::string prefix;
    unsigned priority;
    bool sorting = false, frontToBack = false;
    int pre = 0, post = 0;
};

class GimgRenderQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        RenderEngine::Instance()->Init();
        // Looking along +z from the origin, 90 degrees, depth 1 to 100.
        RenderEngine::Instance()->PushViewMatrix(Matrix4::IDENTITY);
        RenderEngine::Instance()->PushProjectionMatrix(
            Matrix4Util::CreatePerspectiveProjection(1.5707964f, 1.0f, 1.0f, 100.0f));
        previous = Renderer::activeRenderer;
        Renderer::activeRenderer = &renderer;
        queue = GimgRenderQueue::Instance();
    }
    void TearDown() override {
        for (GimgModelGroup* g : groups) delete g;
        GimgRenderQueue::AtExit();  // a fresh queue for the next test
        Renderer::activeRenderer = previous;
        RenderEngine::Instance()->PopProjectionMatrix();
        RenderEngine::Instance()->PopViewMatrix();
        RenderEngine::Instance()->Exit();
    }

    // A mesh with one batch per z in zs: boxes of size 2 around (0, 0, z).
    GimgMesh* Mesh(GimgModel* model, const char* name, std::vector<float> zs) {
        GimgMesh* mesh = new GimgMesh();
        mesh->name = name;
        mesh->boundingBox = AxisAlignedBox(Vector3(-1, -1, zs[0] - 1), Vector3(1, 1, zs[0] + 1));
        for (float z : zs) {
            (void)z;
            ShaderMaterial* m = new ShaderMaterial("QueueTestMaterial");
            mesh->AddBatch(m, new Shader(), nullptr, mesh->boundingBox);
            mesh->SetMaterial(m);
        }
        model->meshes.push_back(mesh);
        return mesh;
    }
    GimgModelGroup* Group() {
        GimgModelGroup* g = new GimgModelGroup(nullptr);
        g->models.push_back(new GimgModel());
        groups.push_back(g);
        return g;
    }
    std::vector<const ShaderMaterial*> Drawn() {
        std::vector<const ShaderMaterial*> out;
        for (const auto& d : renderer.draws) out.push_back(d.material);
        renderer.draws.clear();
        return out;
    }
    static const ShaderMaterial* B(const GimgMesh* mesh, size_t i) { return mesh->batches[i].material; }

    RecordingRenderer renderer;
    RendererInterface* previous = nullptr;
    GimgRenderQueue* queue = nullptr;
    std::vector<GimgModelGroup*> groups;
};

TEST_F(GimgRenderQueueTest, DefaultHandlerDrawsEveryVisibleBatchInFilingOrder) {
    GimgModelGroup* g = Group();
    GimgMesh* a = Mesh(g->models[0], "a", {10, 10});
    GimgMesh* b = Mesh(g->models[0], "b", {20});
    b->matrix.SetTranslation(Vector3(1, 2, 3));
    queue->Filter(*g, nullptr);
    DefaultGimgBatchTypeHandler* d = queue->GetDefaultTypeHandler();
    ASSERT_EQ(queue->GetEntries(d)->size(), 3u);
    queue->Queue(d);
    EXPECT_EQ(renderer.queued, 1);
    const Matrix4 bWorld = renderer.draws.at(2).world;
    EXPECT_EQ((std::vector<const ShaderMaterial*>{B(a, 0), B(a, 1), B(b, 0)}), Drawn());
    EXPECT_EQ(bWorld, b->matrix);  // the mesh's matrix on the world top
    EXPECT_EQ(RenderEngine::Instance()->GetWorldDepth(), 1u);
    // Blending is off while the default handler draws, and restored after.
    EXPECT_EQ(d->states.GetCount(), 0u);
}

// The mesh's matrix under a pushed world, composed as Mesh and Model do:
// the world top times the mesh's own matrix (the mesh's first).
TEST_F(GimgRenderQueueTest, TheMeshMatrixAppliesUnderThePushedWorld) {
    GimgModelGroup* g = Group();
    GimgMesh* a = Mesh(g->models[0], "a", {10});
    a->matrix = Matrix4Util::CreateTranslation(Vector3(1, 2, 3));
    const Matrix4 top = Matrix4Util::CreateScale(Vector3(2, 2, 2));
    queue->Filter(*g, nullptr);
    RenderEngine::Instance()->PushWorldMatrix(top);
    queue->Queue(queue->GetDefaultTypeHandler());
    RenderEngine::Instance()->PopWorldMatrix();
    ASSERT_EQ(renderer.draws.size(), 1u);
    const Matrix4 world = renderer.draws[0].world;
    EXPECT_EQ(world, top * a->matrix);
    // Worked by hand: the translation scaled by the world's 2, not added after it.
    EXPECT_FLOAT_EQ(world(0, 3), 2.0f);
    EXPECT_FLOAT_EQ(world(1, 3), 4.0f);
    EXPECT_FLOAT_EQ(world(2, 3), 6.0f);
    EXPECT_FLOAT_EQ(world(0, 0), 2.0f);
}

TEST_F(GimgRenderQueueTest, BatchWithoutMaterialOrShaderIsNeitherFiledNorDrawn) {
    GimgModelGroup* g = Group();
    GimgMesh* a = Mesh(g->models[0], "a", {10});
    a->AddBatch(nullptr, new Shader(), nullptr, a->boundingBox);
    a->AddBatch(new ShaderMaterial("QueueTestMaterial"), nullptr, nullptr, a->boundingBox);
    queue->Filter(*g, nullptr);
    EXPECT_EQ(queue->GetEntries(queue->GetDefaultTypeHandler())->size(), 1u);
    queue->Queue(queue->GetDefaultTypeHandler());
    EXPECT_EQ((std::vector<const ShaderMaterial*>{B(a, 0)}), Drawn());
}

TEST_F(GimgRenderQueueTest, MeshGoesToTheLowestPriorityValueThatClaimsIt) {
    PrefixHandler water("w", 5), wet("w", 2), wetToo("w", 2), sky("s", 1);
    for (GimgBatchTypeHandler* h : {static_cast<GimgBatchTypeHandler*>(&water), static_cast<GimgBatchTypeHandler*>(&wet),
                                    static_cast<GimgBatchTypeHandler*>(&wetToo), static_cast<GimgBatchTypeHandler*>(&sky)}) {
        queue->RegisterTypeHandler(h);
    }
    GimgModelGroup* g = Group();
    Mesh(g->models[0], "water", {10});
    Mesh(g->models[0], "sky", {10});
    Mesh(g->models[0], "rock", {10});
    queue->Filter(*g, nullptr);
    // Equal priorities keep registration order: wet before wetToo.
    EXPECT_EQ(queue->GetEntries(&wet)->size(), 1u);
    EXPECT_EQ(queue->GetEntries(&wetToo)->size(), 0u);
    EXPECT_EQ(queue->GetEntries(&water)->size(), 0u);
    EXPECT_EQ(queue->GetEntries(&sky)->size(), 1u);
    EXPECT_EQ(queue->GetEntries(queue->GetDefaultTypeHandler())->size(), 1u);
    // An explicit handler takes everything; an unregistered one nothing.
    queue->Filter(*g, &water);
    EXPECT_EQ(queue->GetEntries(&water)->size(), 3u);
    PrefixHandler stranger("", 0);
    queue->Filter(*g, &stranger);
    queue->Queue(&stranger);
    EXPECT_EQ(queue->GetCurrentHandler(), queue->GetDefaultTypeHandler());
    for (GimgBatchTypeHandler* h : {static_cast<GimgBatchTypeHandler*>(&water), static_cast<GimgBatchTypeHandler*>(&wet),
                                    static_cast<GimgBatchTypeHandler*>(&wetToo), static_cast<GimgBatchTypeHandler*>(&sky)}) {
        queue->RemoveTypeHandler(h);
    }
}

TEST_F(GimgRenderQueueTest, CullingAndSortingOrder) {
    PrefixHandler h("", 0);
    queue->RegisterTypeHandler(&h);
    GimgModelGroup* g = Group();
    GimgMesh* far = Mesh(g->models[0], "far", {50});
    GimgMesh* behind = Mesh(g->models[0], "behind", {-10});
    GimgMesh* near = Mesh(g->models[0], "near", {10});
    GimgMesh* nearToo = Mesh(g->models[0], "near2", {10});
    queue->Filter(*g, &h);
    (void)behind;
    queue->Queue(&h);
    EXPECT_EQ(queue->GetSortKeys().size(), 3u);  // the box behind the eye makes no key
    EXPECT_EQ((std::vector<const ShaderMaterial*>{B(far, 0), B(near, 0), B(nearToo, 0)}), Drawn());
    h.sorting = true;  // back to front: the nearest last; equal distances keep list order
    queue->Queue(&h);
    EXPECT_EQ((std::vector<const ShaderMaterial*>{B(far, 0), B(near, 0), B(nearToo, 0)}), Drawn());
    h.frontToBack = true;
    queue->Queue(&h);
    EXPECT_EQ((std::vector<const ShaderMaterial*>{B(near, 0), B(nearToo, 0), B(far, 0)}), Drawn());
    EXPECT_EQ(h.pre, 3);
    EXPECT_EQ(h.post, 3);
    EXPECT_FLOAT_EQ(queue->GetSortKeys()[0].distance, 100.0f);
    queue->RemoveTypeHandler(&h);
}

TEST_F(GimgRenderQueueTest, PerMeshHandlerGivesTheWorldMatrix) {
    PrefixHandler h("", 0);
    h.usesPerMesh = true;
    queue->RegisterTypeHandler(&h);
    GimgModelGroup* g = Group();
    GimgMesh* a = Mesh(g->models[0], "a", {10});
    a->matrix.SetTranslation(Vector3(5, 5, 5));
    queue->Filter(*g, nullptr);
    queue->Queue(&h);
    ASSERT_EQ(renderer.draws.size(), 1u);
    Matrix4 expected = Matrix4::IDENTITY;
    expected.SetTranslation(Vector3(0, 0, 7));
    EXPECT_EQ(renderer.draws[0].world, expected);
    queue->RemoveTypeHandler(&h);
}

TEST_F(GimgRenderQueueTest, RemovedGroupDrawsNothingAndOthersKeepTheirOrder) {
    GimgModelGroup* one = Group();
    GimgModelGroup* two = Group();
    GimgMesh* a = Mesh(one->models[0], "a", {10});
    GimgMesh* b = Mesh(two->models[0], "b", {10, 11});
    GimgMesh* c = Mesh(one->models[0], "c", {12});
    queue->Filter(*one, nullptr);
    queue->Filter(*two, nullptr);
    queue->Filter(*one, nullptr);  // twice: filed twice
    DefaultGimgBatchTypeHandler* d = queue->GetDefaultTypeHandler();
    queue->Queue(d);
    EXPECT_EQ((std::vector<const ShaderMaterial*>{B(a, 0), B(c, 0), B(b, 0), B(b, 1), B(a, 0), B(c, 0)}), Drawn());
    queue->Remove(*one);
    EXPECT_TRUE(queue->GetSortKeys().empty());
    queue->Queue(d);
    EXPECT_EQ((std::vector<const ShaderMaterial*>{B(b, 0), B(b, 1)}), Drawn());
    // A group leaves the queue when it dies: nothing of it is drawn after.
    groups.erase(groups.begin() + 1);
    delete two;
    queue->Queue(d);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(GimgRenderQueueTest, RemovingTheCurrentHandlerLeavesNone) {
    PrefixHandler h("", 0);
    queue->RegisterTypeHandler(&h);
    GimgModelGroup* g = Group();
    GimgMesh* a = Mesh(g->models[0], "a", {10});
    queue->Filter(*g, nullptr);
    queue->Queue(&h);
    EXPECT_EQ(Drawn().size(), 1u);
    queue->RemoveTypeHandler(&h);
    EXPECT_EQ(queue->GetCurrentHandler(), nullptr);
    queue->Queue();
    EXPECT_EQ(renderer.queued, 1);
    queue->RemoveTypeHandler(&h);  // not registered: only the order is refreshed
    queue->Queue(queue->GetDefaultTypeHandler());
    EXPECT_TRUE(Drawn().empty());  // the default list is empty
    queue->Filter(*g, nullptr);
    queue->Queue(queue->GetDefaultTypeHandler());
    EXPECT_EQ((std::vector<const ShaderMaterial*>{B(a, 0)}), Drawn());
}

std::vector<std::string> fatalMessages;
void RecordFatal(const char* message) { fatalMessages.push_back(message); }

TEST_F(GimgRenderQueueTest, SixtyFifthHandlerIsFatalAndTwiceIsIgnored) {
    std::vector<PrefixHandler*> hs;
    for (int i = 0; i < 64; ++i) hs.push_back(new PrefixHandler("", unsigned(i)));
    // The default handler holds one of the 64 slots.
    for (int i = 0; i < 63; ++i) queue->RegisterTypeHandler(hs[size_t(i)]);
    GimgModelGroup* g = Group();
    Mesh(g->models[0], "a", {10});
    queue->Filter(*g, hs[5]);
    queue->RegisterTypeHandler(hs[5]);  // again: ignored, its list is kept
    EXPECT_EQ(queue->GetEntries(hs[5])->size(), 1u);
    EXPECT_EQ(queue->GetPriorityOrder().size(), 64u);
    FatalError::Handler before = FatalError::SetFatalErrorHandler(&RecordFatal);
    fatalMessages.clear();
    queue->RegisterTypeHandler(hs[63]);
    FatalError::SetFatalErrorHandler(before);
    EXPECT_EQ(fatalMessages.size(), 1u);
    EXPECT_EQ(queue->GetEntries(hs[63]), nullptr);
    // Lookups of every registered handler still end.
    for (int i = 0; i < 63; ++i) EXPECT_NE(queue->GetEntries(hs[size_t(i)]), nullptr);
    for (PrefixHandler* h : hs) queue->RemoveTypeHandler(h);
    for (PrefixHandler* h : hs) delete h;
}

// A loader thread registers and files before the main thread ever draws:
// the drawing thread, not the first to file, may remove the group later.
TEST_F(GimgRenderQueueTest, FilingOnALoaderThreadLeavesTheDrawingThreadMain) {
    PrefixHandler handler("a", 3);
    GimgModelGroup* g = Group();
    Mesh(g->models[0], "a", {10});
    Mesh(g->models[0], "b", {10});
    std::thread([&] {
        queue->RegisterTypeHandler(&handler);
        queue->Filter(*g, nullptr);
    }).join();
    queue->Queue(&handler);
    EXPECT_EQ(Drawn().size(), 1u);
    queue->Remove(*g);
    EXPECT_EQ(queue->GetEntries(&handler)->size(), 0u);
    EXPECT_EQ(queue->GetEntries(queue->GetDefaultTypeHandler())->size(), 0u);
    queue->RemoveTypeHandler(&handler);
}

// A hold keeps filing on another thread out until it ends, while the
// holding thread's own passes run inside it (and draw inside the renderer's
// Queue without locking again).
TEST_F(GimgRenderQueueTest, AHoldKeepsOtherThreadsOutButNotItsOwnPasses) {
    GimgModelGroup* g = Group();
    GimgMesh* a = Mesh(g->models[0], "a", {10});
    std::atomic<bool> filed{false};
    std::thread loader;
    {
        GimgRenderQueue::Hold hold(queue);
        loader = std::thread([&] {
            queue->Filter(*g, nullptr);
            filed = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(filed);
        GimgRenderQueue::Hold nested(queue);
        queue->Queue(queue->GetDefaultTypeHandler());
        EXPECT_EQ(renderer.queued, 0);  // the default list is still empty
    }
    loader.join();
    EXPECT_TRUE(filed);
    queue->Queue(queue->GetDefaultTypeHandler());
    EXPECT_EQ((std::vector<const ShaderMaterial*>{B(a, 0)}), Drawn());
    {
        GimgRenderQueue::Hold hold(queue);
        queue->Queue(queue->GetDefaultTypeHandler());
        EXPECT_EQ((std::vector<const ShaderMaterial*>{B(a, 0)}), Drawn());
    }
}

#ifndef NDEBUG
using GimgRenderQueueDeathTest = GimgRenderQueueTest;

TEST_F(GimgRenderQueueDeathTest, RemovingOffTheMainThreadAsserts) {
    GimgModelGroup* g = Group();
    Mesh(g->models[0], "a", {10});
    queue->Filter(*g, nullptr);
    queue->Queue(queue->GetDefaultTypeHandler());  // the drawing thread is the main one
    EXPECT_DEATH(std::thread([&] { queue->Remove(*g); }).join(), "main thread");
    // A group that never loaded may die anywhere.
    std::thread([] { delete new GimgModelGroup(nullptr); }).join();
}
#endif

}  // namespace
