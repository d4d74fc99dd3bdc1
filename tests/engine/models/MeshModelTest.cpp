// Meshes and models draw through the renderer they are given: one world
// push around all batches of a mesh, the mesh's matrix under the model's.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Renderer.h"
#include "engine/device/RendererInterface.h"
#include "engine/models/Mesh.h"
#include "engine/models/Model.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderMaterial.h"

namespace {

// Records each draw with the world matrix and stack depth at that moment.
class MeshRecordingRenderer : public RendererInterface {
public:
    struct Draw {
        const Shader* shader;
        const ShaderMaterial* material;
        bool indexed;
        u32 first, count;
        const CommandBuffer* list;
        Matrix4 world;
        size_t depth;
    };
    void Queue(RenderObject* object) override { queued.push_back(object); }
    void Submit() override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const BufferDrawCall&) override {}
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const DrawCall&) override {}
    void RenderPrimitives(const Shader* s, const ShaderMaterial* m, const IndexedBufferDrawCall& c) override {
        Record(s, m, true, c.firstIndex, c.primitiveCount, nullptr);
    }
    void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedDrawCall&) override {}
    void RenderPrimitives(const Shader* s, const ShaderMaterial* m, const CommandBufferDrawCall& c) override {
        Record(s, m, false, 0, 0, c.commandBuffer);
    }
    void Record(const Shader* s, const ShaderMaterial* m, bool indexed, u32 first, u32 count, const CommandBuffer* l) {
        RenderEngine* e = RenderEngine::Instance();
        draws.push_back({s, m, indexed, first, count, l, e->GetWorldMatrix(), e->GetWorldDepth()});
    }
    std::vector<Draw> draws;
    std::vector<RenderObject*> queued;
};

class MeshModelTest : public ::testing::Test {
protected:
    void SetUp() override { RenderEngine::Instance()->Init(); }
    void TearDown() override { RenderEngine::Instance()->Exit(); }

    // Batches hold made-up pointers: nothing is released for a null shader and material.
    static Mesh* ThreeBatchMesh() {
        Mesh* mesh = new Mesh();
        mesh->batchCount = 3;
        mesh->batches = new Mesh::Batch[3];
        for (u32 i = 0; i < 3; ++i) mesh->batches[i].startIndex = 10 * i;
        return mesh;
    }
};

Matrix4 Translation(float x, float y, float z) { return Matrix4(1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1); }

}  // namespace

TEST_F(MeshModelTest, NewBatchAndMeshDefaults) {
    const Mesh::Batch b;
    EXPECT_EQ(b.primitiveType, 0x90u);
    EXPECT_EQ(b.material, nullptr);
    EXPECT_EQ(b.commandBuffer, nullptr);
    const Mesh m;
    EXPECT_EQ(m.matrix, Matrix4::IDENTITY);
    EXPECT_EQ(m.batchCount, 0u);
}

TEST_F(MeshModelTest, ThreeBatchesBetweenOnePushAndPop) {
    RenderEngine* engine = RenderEngine::Instance();
    const size_t depth = engine->GetWorldDepth();
    Mesh* mesh = ThreeBatchMesh();
    mesh->matrix = Translation(1, 2, 3);
    MeshRecordingRenderer r;
    mesh->Render(&r);
    ASSERT_EQ(r.draws.size(), 3u);
    for (const auto& d : r.draws) {
        EXPECT_EQ(d.depth, depth + 1);
        EXPECT_EQ(d.world, mesh->matrix);
        EXPECT_FALSE(d.indexed);  // no index buffer: the display list
    }
    EXPECT_EQ(engine->GetWorldDepth(), depth);
    mesh->RenderBatch(2, &r);
    mesh->RenderBatch(3, &r);  // no such batch
    ASSERT_EQ(r.draws.size(), 4u);
    EXPECT_EQ(engine->GetWorldDepth(), depth);
    delete mesh;
}

// The mesh's own matrix applies first, then the model's placement, then what
// was already on the stack.
TEST_F(MeshModelTest, ModelPlacesItsMeshesUnderTheCurrentWorld) {
    RenderEngine* engine = RenderEngine::Instance();
    Model model;
    model.meshes.push_back(ThreeBatchMesh());
    model.meshes.push_back(ThreeBatchMesh());
    model.meshes[1]->matrix = Matrix4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);  // 90 degrees about z
    const Matrix4 outer = Translation(0, 0, -5);
    engine->PushWorldMatrix(outer);
    MeshRecordingRenderer r;
    model.Render(&r);
    ASSERT_EQ(r.draws.size(), 6u);
    EXPECT_EQ(r.draws[0].world, outer);  // identity placement: the world as it was
    model.transformation.SetTranslation(Vector3(10, 0, 0));
    r.draws.clear();
    model.Render(&r);
    const Vector3 p = r.draws[3].world * Vector3(1, 0, 0);
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_FLOAT_EQ(p.z, -5.0f);
    engine->PopWorldMatrix();
}

TEST_F(MeshModelTest, QueueGoesToTheActiveRenderer) {
    Model model;
    model.Queue();  // none active: nothing happens
    MeshRecordingRenderer r;
    Renderer::activeRenderer = &r;
    model.Queue();
    Renderer::activeRenderer = nullptr;
    ASSERT_EQ(r.queued.size(), 1u);
    EXPECT_EQ(r.queued[0], &model);
}
